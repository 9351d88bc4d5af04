// The window «Замеры скорости» and the main window's ways to it, driven
// offscreen through the accessible names a screen reader finds: the log of
// timing runs, short sweeps, cancelling, the chart, CSV on the clipboard,
// «Очистить», «Случайное число…», and "выход" during a sweep.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtCharts/QChartView>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <QtTest>

#include <cstdio>
#include <memory>

#include "child_run.h"
#include "measurelog.h"
#include "measurewindow.h"
#include "obolochka.h"

using bigcalc::expected::kChildSceneVariable;
using bigcalc::expected::RunChildScene;
using bigcalc::expected::TChildRun;
using obolochka::TEntrySource;
using obolochka::TEntryState;
using obolochka::TLogEntry;

namespace {

// A control's accessible name. Qt on Linux names a combo box by its current
// text (screen readers take its name from its label); its accessibleName
// property is what the window sets.
QString NameOf(QObject* object) {
    if (auto* combo = qobject_cast<QComboBox*>(object)) return combo->accessibleName();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    // A null interface gives an empty name, so such an object simply matches none of the names the
    // tests look for.
    return node != nullptr ? node->text(QAccessible::Name) : QString();
}

// The widgets of a window with the given accessible name.
template <class T>
QList<T*> AllNamed(QWidget* window, const QString& name) {
    QList<T*> found;
    // The search covers all descendants and accepts subclasses of T. That lets a lookup for
    // QAbstractButton find push buttons and radio buttons alike.
    for (T* widget : window->findChildren<T*>())
        if (NameOf(widget) == name) found << widget;
    return found;
}

// Insists on exactly one match, so callers may use the result without a null check. qFatal ends
// the whole test program, because a helper that returns a value cannot use QVERIFY. A call whose
// result is ignored serves as a check that the control exists under its name and that the name is
// unique.
template <class T>
T* Named(QWidget* window, const QString& name) {
    const QList<T*> found = AllNamed<T>(window, name);
    if (found.size() != 1)
        qFatal("%lld controls named %s", static_cast<long long>(found.size()), qPrintable(name));
    return found.front();
}

// The top-level windows named «Замеры скорости».
QList<QWidget*> MeasureWindows() {
    // Hidden windows are included, since topLevelWidgets lists them too. A closed measurement
    // window is therefore still counted until it is destroyed, which is how the tests notice a
    // second one being created.
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (NameOf(w) == QStringLiteral("Замеры скорости")) windows << w;
    return windows;
}

// Answers the next modal dialog of type T with answer (run on it).
template <class T>
void WhenModal(std::function<void(T*)> answer) {
    // Must be set up before the action that opens the dialog: a modal dialog blocks the caller in
    // its own event loop, and this timer fires inside that loop. It polls until a dialog of type T
    // appears, so one that is never used stays armed and would answer a later dialog of that type.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Stopped before the dialog is answered, since the answer may itself process events and
        // another tick would answer twice. deleteLater keeps the timer and this lambda's captures
        // alive long enough for the call on the last line.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(5);
}

// Makes window the active one, as a click into it does. (A window whose
// child window is active counts as active too, so qWaitForWindowActive
// cannot tell.)
bool Activate(QWidget* window) {
    window->activateWindow();
    // windowHandle is null until the native window has been created, so the window must have been
    // shown before it is passed in.
    window->windowHandle()->requestActivate();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Shows a control's context menu as a right click does; returns the menu.
QMenu* ContextMenu(QWidget* control) {
    // The event is delivered synchronously, and the menu is expected to be open when sendEvent
    // returns. The result is null if no popup opened or if it is not a QMenu. The caller closes
    // the menu; left open, it would go on grabbing the input of later steps.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                            control->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(control, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Compares the full text, including the ellipsis, and returns null when no entry matches, so
// callers can check for absence.
QAction* MenuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

// Drives the real main window and its measurement window through user input, then reads the log
// behind them. Qt Test runs init and cleanup around each test slot, so a test starts with a new
// main window and cannot see the measurements of the one before it. Sweeps advance only while
// events are processed, hence the QTRY macros and qWait calls after a sweep is started.
class TestMeasure : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    QLineEdit* Field(const QString& name) const { return Named<QLineEdit>(form_.get(), name); }
    QAbstractButton* Button(const QString& name) const {
        return Named<QAbstractButton>(form_.get(), name);
    }

    // Opens «Замеры скорости» with Ctrl+L, as the user does.
    QWidget* OpenWindow() {
        // The shortcut acts in the active window, and after an earlier opening that may be the
        // measurement window. The main window is therefore activated before the key is sent.
        if (!Activate(form_.get())) qFatal("the main window is not active");
        QTest::keyClick(Field("Число A"), Qt::Key_L, Qt::ControlModifier);
        const QList<QWidget*> windows = MeasureWindows();
        if (windows.size() != 1)
            qFatal("%lld measurement windows", static_cast<long long>(windows.size()));
        return windows.front();
    }

    // Refers to the live log, which grows while a sweep runs and events are processed. A reference
    // to one of its entries must not be used after another entry is added, because the vector may
    // move its elements.
    const std::vector<TLogEntry>& Log() const { return form_->Measurements()->Log()->Entries(); }

    // A sweep set up through the window's controls.
    void SetUpSweep(QWidget* window, const QString& operation, int from, int to, int points,
                    double seconds, int measurements) {
        auto* op = Named<QComboBox>(window, "Операция");
        // An unknown operation gives index -1, which empties the selection and makes the next
        // comparison fail. That failure returns from this helper only; the calling test goes on,
        // already marked as failed.
        op->setCurrentIndex(op->findText(operation));
        QCOMPARE(op->currentText(), operation);
        // Spin boxes silently clamp values to their range, so a test must ask for values within
        // the limits checked in opensOnceFromEveryWay.
        Named<QSpinBox>(window, "Длина от")->setValue(from);
        Named<QSpinBox>(window, "Длина до")->setValue(to);
        Named<QSpinBox>(window, "Точек")->setValue(points);
        Named<QDoubleSpinBox>(window, "Время на точку")->setValue(seconds);
        Named<QSpinBox>(window, "Замеров на точку")->setValue(measurements);
    }

    // Enters the operands, chooses the operation and presses the timing button last, since the
    // press uses what the fields hold at that moment. Callers inspect the log straight afterwards,
    // so the click must not return before the run has ended.
    void RunTiming(const QString& a, const QString& b, const QString& c, const QString& operation,
                   const QString& repetitions) {
        Field("Число A")->setText(a);
        Field("Число B")->setText(b);
        Field("Число C")->setText(c);
        Named<QAbstractButton>(form_.get(), operation)->click();
        Field("Число повторений")->setText(repetitions);
        QTest::mouseClick(Button("Время выполнения"), Qt::LeftButton);
    }

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();
        // Shortcuts and activation checks depend on an active window, and showing one is
        // asynchronous, so the tests wait for it here.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The clipboard outlives the form. Clearing it keeps text copied by an earlier test from
        // passing for a new copy.
        QApplication::clipboard()->clear();
    }
    // Destroys the form before the next init. Without this, the assignment there would construct
    // the new form while the old one still existed, and two measurement windows could be found at
    // once.
    void cleanup() { form_.reset(); }

    // ---- Opening ---------------------------------------------------------------------------

    void opensOnceFromEveryWay() {
        QVERIFY(MeasureWindows().isEmpty());
        // Chosen before the window is first opened, so that the operation found there must come
        // from the main window and not from a default.
        Named<QAbstractButton>(form_.get(), "Возведение в степень")->click();
        QWidget* window = OpenWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Замеры скорости"));
        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        QCOMPARE(Named<QComboBox>(window, "Операция")->currentText(),
                 QStringLiteral("Возведение в степень"));
        // The controls by their names, with their defaults.
        QCOMPARE(Named<QComboBox>(window, "Операция")->count(), 7);
        QCOMPARE(Named<QSpinBox>(window, "Длина от")->value(), 10);
        QCOMPARE(Named<QSpinBox>(window, "Длина до")->value(), 620);
        // 626 is the largest length at which every number fits: 10^626 is below the 2^2080 limit,
        // while some numbers of 627 digits are above it.
        QCOMPARE(Named<QSpinBox>(window, "Длина до")->maximum(), 626);
        QCOMPARE(Named<QSpinBox>(window, "Длина от")->minimum(), 1);
        QCOMPARE(Named<QSpinBox>(window, "Точек")->value(), 16);
        QCOMPARE(Named<QDoubleSpinBox>(window, "Время на точку")->value(), 0.2);
        QCOMPARE(Named<QSpinBox>(window, "Замеров на точку")->value(), 3);
        QCOMPARE(Named<QSpinBox>(window, "Начальное число")->value(), 2080);
        // Named aborts unless exactly one such button exists, so the lookup alone is the check.
        // The two bare lookups further down work the same way.
        for (const char* name : {"Замерить по длинам", "Копировать CSV", "Сохранить CSV…",
                                 "Сохранить график…", "Очистить"})
            Named<QPushButton>(window, QString::fromUtf8(name));
        QVERIFY(Named<QCheckBox>(window, "Логарифмические оси")->isChecked());
        Named<QTableView>(window, "Журнал замеров");
        Named<QChartView>(window, "График");

        // The main window stays usable while it is open.
        window->close();
        QVERIFY(!window->isVisible());
        for (const char* control : {"Время выполнения", "Измеренное время"}) {
            QMenu* menu = ContextMenu(Named<QWidget>(form_.get(), QString::fromUtf8(control)));
            QVERIFY2(menu != nullptr, control);
            QAction* action = MenuAction(menu, QStringLiteral("Замеры скорости…"));
            QVERIFY2(action != nullptr, control);
            action->trigger();
            menu->close();
            QCOMPARE(MeasureWindows(), QList<QWidget*>{window});
            QVERIFY(window->isVisible());
        }
        // The time field keeps its standard menu above.
        QMenu* menu = ContextMenu(Field("Измеренное время"));
        QVERIFY(menu->actions().size() > 2);
        QVERIFY(menu->actions().front()->text() != QStringLiteral("Замеры скорости…"));
        menu->close();
        // Opening again only raises it; a sweep's operation follows the main window.
        Named<QAbstractButton>(form_.get(), "Сложить")->click();
        // The window is already visible at this point. The same object must come back, with its
        // operation switched to the one just chosen in the main window.
        QCOMPARE(OpenWindow(), window);
        QCOMPARE(Named<QComboBox>(window, "Операция")->currentText(), QStringLiteral("Сложить"));
    }

    // ---- The log of the main window's runs ---------------------------------------------------

    void timingRunsInTheLog() {
        // Before the window was ever opened.
        RunTiming("00123", "4567", "89", "Умножение по модулю", "100");
        // A run of zero repetitions is still recorded, but it has no time per operation, because
        // there is nothing to divide by.
        RunTiming("123", "4567", "89", "Умножить", "0");
        QCOMPARE(Log().size(), std::size_t{2});
        // This reference is last used before the third run is added; after that it could dangle.
        const TLogEntry& e = Log()[0];
        QCOMPARE(e.operation, obolochka::TOperation::MulMod);
        QCOMPARE(e.digitsA, 5);  // as the count field shows
        QCOMPARE(e.digitsB, 4);
        QCOMPARE(e.digitsC, std::optional<int>(2));
        QCOMPARE(e.repetitions, 100LL);
        QCOMPARE(e.repetitionsRun, 100LL);
        QVERIFY(e.seconds > 0);
        QVERIFY(e.perOperation && *e.perOperation > 0);
        QCOMPARE(e.state, TEntryState::Done);
        QCOMPARE(e.source, TEntrySource::Window);
        QCOMPARE(Log()[1].digitsC, std::nullopt);  // C is no input of the multiplication
        QCOMPARE(Log()[1].perOperation, std::nullopt);

        // A refused run adds nothing.
        WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        RunTiming("1", "2", "0", "Умножение по модулю", "10");
        QCOMPARE(Log().size(), std::size_t{2});

        QWidget* window = OpenWindow();
        auto* table = Named<QTableView>(window, "Журнал замеров");
        QCOMPARE(table->model()->rowCount(), 2);
        const auto shown = [table](int row, int column) {
            return table->model()->index(row, column).data().toString();
        };
        using L = obolochka::TMeasureLog;
        QCOMPARE(shown(0, L::Operation), QStringLiteral("Умножение по модулю"));
        QCOMPARE(shown(0, L::DigitsA), QStringLiteral("5"));
        QCOMPARE(shown(0, L::DigitsC), QStringLiteral("2"));
        QCOMPARE(shown(1, L::DigitsC), QString());
        QCOMPARE(shown(0, L::Repetitions), QStringLiteral("100"));
        // The measured time differs from run to run, so only the form is checked: digits with a
        // decimal comma, then one of the four units.
        QVERIFY2(QRegularExpression("^[0-9,]+ (нс|мкс|мс|с)$")
                     .match(shown(0, L::PerOperation))
                     .hasMatch(),
                 qPrintable(shown(0, L::PerOperation)));
        QCOMPARE(shown(0, L::State), QStringLiteral("завершено"));
        QCOMPARE(shown(0, L::Source), QStringLiteral("окно"));
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                    .match(shown(0, L::Time))
                    .hasMatch());
        // The number under the text keeps full precision.
        QCOMPARE(table->model()->index(0, L::PerOperation).data(Qt::UserRole).toDouble(),
                 *e.perOperation);

        // The run stands on the chart at its largest digit count, with its own marker.
        auto* chart = Named<QChartView>(window, "График")->chart();
        bool found = false;
        for (QAbstractSeries* s : chart->series())
            if (s->name() == QStringLiteral("Умножение по модулю, «Время выполнения»")) {
                found = true;
                // The operands have 5, 4 and 2 digits, so the point stands at x = 5. Leading zeros
                // count here as they do in the log.
                QCOMPARE(static_cast<QXYSeries*>(s)->points().front().x(), 5.0);
            }
        QVERIFY(found);

        // A run started while the window is open comes in at once.
        RunTiming("1", "1", "", "Сравнить числа", "5");
        QCOMPARE(table->model()->rowCount(), 3);
    }

    // ---- Sweeps ----------------------------------------------------------------------------

    void shortSweep() {
        QWidget* window = OpenWindow();
        // Three points from 10 to 40 are spaced by a constant factor, the square root of 40 / 10,
        // which is 2. That gives the lengths 10, 20 and 40 expected below, where even steps would
        // give 25 in the middle.
        SetUpSweep(window, "Умножение по модулю", 10, 40, 3, 0.005, 2);
        // The pointer is kept because the same button is renamed to «Отмена» while the sweep runs;
        // a lookup by the old name would abort then. The return of the old name is also how the
        // tests see that a sweep has ended.
        auto* start = Named<QPushButton>(window, "Замерить по длинам");
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(NameOf(start), QStringLiteral("Отмена"));
        QVERIFY(!Named<QComboBox>(window, "Операция")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 20000);

        QCOMPARE(Log().size(), std::size_t{3});
        const int lengths[] = {10, 20, 40};
        for (int i = 0; i < 3; ++i) {
            const TLogEntry& e = Log()[static_cast<std::size_t>(i)];
            QCOMPARE(e.source, TEntrySource::Sweep);
            QCOMPARE(e.digitsA, lengths[i]);
            QCOMPARE(e.digitsC, std::optional<int>(lengths[i]));
            QCOMPARE(e.measurements, std::optional<int>(2));
            QCOMPARE(e.seed, std::optional<std::uint64_t>(2080));
            QVERIFY(*e.perOperation > 0);
            // perOperationMax is the slowest of the measurements at a point, so it can equal the
            // reported time but not fall below it.
            QVERIFY(*e.perOperationMax >= *e.perOperation);
        }
        QVERIFY2(Named<QLabel>(window, "Ход замеров")->text().contains("3 из 3"),
                 qPrintable(Named<QLabel>(window, "Ход замеров")->text()));

        // The legend gives the growth exponent of the three points over a factor of four.
        auto* view = Named<QChartView>(window, "График");
        QStringList names;
        for (QAbstractSeries* s : view->chart()->series()) names << s->name();
        // One series is expected for the sweep. The exponent depends on the machine and on such
        // short measurements, so any value with one decimal is accepted, even a negative one.
        QVERIFY2(names.size() == 1 && QRegularExpression("^Умножение по модулю ≈ n\\^-?\\d+,\\d$")
                                          .match(names[0])
                                          .hasMatch(),
                 qPrintable(names.join(" | ")));
        QCOMPARE(static_cast<QXYSeries*>(view->chart()->series()[0])->count(), 3);
        // Logarithmic axes, and linear ones at the switch.
        QVERIFY(qobject_cast<QLogValueAxis*>(view->chart()->axes(Qt::Horizontal).front()));
        QVERIFY(qobject_cast<QLogValueAxis*>(view->chart()->axes(Qt::Vertical).front()));
        QTest::mouseClick(Named<QCheckBox>(window, "Логарифмические оси"), Qt::LeftButton);
        // The axes are fetched again because the switch changes their class. QLogValueAxis does
        // not derive from QValueAxis, so this cast would give null if the logarithmic axis were
        // still in place.
        QVERIFY(qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).front()));
        QVERIFY(qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).front()));
        QCOMPARE(static_cast<QXYSeries*>(view->chart()->series()[0])->count(), 3);

        // A second sweep of the same operation with the same seed: the same
        // operands, its own points; the line shows the latest sweep.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 20000);
        QCOMPARE(Log().size(), std::size_t{6});
        // Entries 0 to 2 belong to the first sweep and 3 to 5 to the second. SweepOf must tell the
        // two apart although operation, lengths and seed are the same, or the chart could not show
        // just the latest one.
        QCOMPARE(form_->Measurements()->Log()->SweepOf(5),
                 form_->Measurements()->Log()->SweepOf(3));
        QVERIFY(form_->Measurements()->Log()->SweepOf(3) !=
                form_->Measurements()->Log()->SweepOf(0));
    }

    void sweepLeavesOutLongProducts() {
        QWidget* window = OpenWindow();
        // The lengths come to 300, 315 and 330. Two numbers of 300 digits have a product of at
        // most 600 digits, which fits. Two of 315 digits give at least 629, beyond the 627 digits
        // of 2^2080, so one point is measured and the other two are listed as left out.
        SetUpSweep(window, "Умножить", 300, 330, 3, 0.002, 1);
        auto* start = Named<QPushButton>(window, "Замерить по длинам");
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 20000);
        QCOMPARE(Log().size(), std::size_t{1});
        QCOMPARE(Log()[0].digitsC, std::nullopt);
        auto* notes = Named<QLabel>(window, "Пропущенные длины");
        QVERIFY(notes->isVisibleTo(window));
        QVERIFY2(notes->text().contains("315 330"), qPrintable(notes->text()));
    }

    void cancelKeepsPointsDone() {
        QWidget* window = OpenWindow();
        // Forty points of 0.02 s take about 0.8 s at least, which leaves time to cancel after the
        // second point.
        SetUpSweep(window, "Сложить", 10, 600, 40, 0.02, 1);
        auto* start = Named<QPushButton>(window, "Замерить по длинам");
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Log().size() >= 2, 20000);
        QTest::mouseClick(start, Qt::LeftButton);  // «Отмена»
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 5000);
        const std::size_t kept = Log().size();
        QVERIFY(kept >= 2 && kept < 40);
        // Events are processed for a while longer to show that no late point arrives after the
        // cancellation.
        QTest::qWait(100);
        QCOMPARE(Log().size(), kept);
        QVERIFY2(Named<QLabel>(window, "Ход замеров")->text().contains("отменены"),
                 qPrintable(Named<QLabel>(window, "Ход замеров")->text()));

        // Closing the window cancels a running sweep too.
        QTest::mouseClick(start, Qt::LeftButton);
        // Waits for a point of the second sweep, so that closing is sure to interrupt a sweep with
        // work done and not one that has yet to begin.
        QTRY_VERIFY_WITH_TIMEOUT(Log().size() >= kept + 1, 20000);
        window->close();
        QVERIFY(!form_->Measurements()->Window()->SweepRunning());
        // Gives anything still queued at the moment of closing time to arrive before the count is
        // taken; from then on the count must not change.
        QTest::qWait(50);
        const std::size_t afterClose = Log().size();
        QVERIFY(afterClose < kept + 40);
        QTest::qWait(100);
        QCOMPARE(Log().size(), afterClose);
    }

    // A timing run of the main window pauses the sweep, which afterwards
    // measures the interrupted point again and ends with all its points.
    void timingRunDuringSweep() {
        QWidget* window = OpenWindow();
        // Points long enough that the sweep is still running when the
        // window's short run has ended, however loaded the machine.
        SetUpSweep(window, "Возведение в степень", 10, 80, 4, 0.4, 1);
        auto* start = Named<QPushButton>(window, "Замерить по длинам");
        QTest::mouseClick(start, Qt::LeftButton);
        // The first point must be in the log before the run is started. About 1.2 s of measuring
        // then remain, three points of 0.4 s, for the run to interrupt.
        QTRY_VERIFY_WITH_TIMEOUT(!Log().empty(), 20000);
        QVERIFY(Activate(form_.get()));
        RunTiming("12345", "678", "910", "Сложить", "20000");
        // A paused sweep still counts as running, even after the main window's run has ended.
        QVERIFY(form_->Measurements()->Window()->SweepRunning());
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 20000);
        // Counted by source, because the window's run lands somewhere among the sweep's points.
        // Exactly four points means that the interrupted one was neither lost nor recorded twice.
        int sweepPoints = 0, windowRuns = 0;
        for (const TLogEntry& e : Log())
            (e.source == TEntrySource::Sweep ? sweepPoints : windowRuns)++;
        QCOMPARE(sweepPoints, 4);
        QCOMPARE(windowRuns, 1);
    }

    // ---- Export and clearing ------------------------------------------------------------------

    void csvOnTheClipboard() {
        RunTiming("123", "45", "6789", "Вычесть", "1000");
        QWidget* window = OpenWindow();
        SetUpSweep(window, "Целочисленное деление", 20, 80, 3, 0.002, 2);
        auto* start = Named<QPushButton>(window, "Замерить по длинам");
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(NameOf(start), QStringLiteral("Замерить по длинам"), 20000);
        // One run from the main window and three sweep points at the lengths 20, 40 and 80, so
        // index 3 is the point of 80 digits.
        QCOMPARE(Log().size(), std::size_t{4});

        QTest::mouseClick(Named<QPushButton>(window, "Копировать CSV"), Qt::LeftButton);
        const std::string csv = QApplication::clipboard()->text().toStdString();
        QVERIFY(csv.starts_with(std::string(obolochka::kCsvHeader) + "\r\n"));
        const std::vector<TLogEntry> read = obolochka::ReadLogCsv(csv);
        // The whole log must survive being written and read back, which requires the measured
        // times to be exported without loss of precision.
        QVERIFY(read == Log());
        QCOMPARE(read[3].digitsB, 40);  // ⌈80/2⌉
        QCOMPARE(read[3].digitsC, std::nullopt);

        // Ctrl+C copies the selected rows.
        auto* table = Named<QTableView>(window, "Журнал замеров");
        table->setFocus();
        table->selectRow(2);
        // Without this, the full log copied above would still be on the clipboard and could hide a
        // Ctrl+C that does nothing.
        QApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const auto selected =
            obolochka::ReadLogCsv(QApplication::clipboard()->text().toStdString());
        QCOMPARE(selected.size(), std::size_t{1});
        QVERIFY(selected[0] == Log()[2]);
    }

    // «Сохранить CSV…» and «Сохранить график…» write where the file dialog says.
    void savedFiles() {
        RunTiming("123", "45", "6789", "Умножение по модулю", "1000");
        RunTiming("1234", "45", "", "Целочисленное деление", "1000");
        QWidget* window = OpenWindow();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Prepares the answer to the next file dialog, so it has to be called before the button is
        // clicked. The path is captured by value because the lambda runs later, from the timer.
        const auto saveAs = [](const QString& path) {
            WhenModal<QFileDialog>([path](QFileDialog* dialog) {
                dialog->selectFile(path);
                // QFileDialog declares accept as protected, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        saveAs(dir.filePath("log.csv"));
        QTest::mouseClick(Named<QPushButton>(window, "Сохранить CSV…"), Qt::LeftButton);
        QFile csv(dir.filePath("log.csv"));
        // Opened without the Text flag, so line endings reach the CSV reader exactly as they were
        // written.
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(obolochka::ReadLogCsv(csv.readAll().toStdString()) == Log());

        saveAs(dir.filePath("chart.png"));
        QTest::mouseClick(Named<QPushButton>(window, "Сохранить график…"), Qt::LeftButton);
        const QImage png(dir.filePath("chart.png"));
        // The image must be as large as the chart view on the screen, in pixels.
        QCOMPARE(png.size(), Named<QChartView>(window, "График")->grab().size());

        // The same button writes SVG when the name ends in .svg. Finding both the opening and the
        // closing tag shows that the document was written to its end.
        saveAs(dir.filePath("chart.svg"));
        QTest::mouseClick(Named<QPushButton>(window, "Сохранить график…"), Qt::LeftButton);
        QFile svg(dir.filePath("chart.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("</svg>"));
    }

    void clearAsksFirst() {
        // Two identical runs must give two entries, so the question has to mention 2.
        RunTiming("1", "2", "3", "Сложить", "10");
        RunTiming("1", "2", "3", "Сложить", "10");
        QWidget* window = OpenWindow();
        auto* clear = Named<QPushButton>(window, "Очистить");
        QString asked;
        WhenModal<QMessageBox>([&asked](QMessageBox* box) {
            asked = box->text();
            // Refusing must leave the log as it was. Only the second round, answered with Yes, may
            // empty the log, the table and the chart.
            box->button(QMessageBox::No)->click();
        });
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY2(asked.contains("(2)"), qPrintable(asked));
        QCOMPARE(Log().size(), std::size_t{2});
        WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(Log().size(), std::size_t{0});
        QCOMPARE(Named<QTableView>(window, "Журнал замеров")->model()->rowCount(), 0);
        QVERIFY(Named<QChartView>(window, "График")->chart()->series().isEmpty());
    }

    // ---- «Случайное число…» -------------------------------------------------------------------

    void randomNumber_data() {
        // The rows cover the shortest length, one in between and the longest allowed, each on a
        // different field. The count column names the field that shows the character count.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("length");
        QTest::newRow("A") << "Число A"
                           << "Число символов A" << 1;
        QTest::newRow("B") << "Число B"
                           << "Число символов B" << 57;
        QTest::newRow("C") << "Число C"
                           << "Число символов C" << 626;
    }

    void randomNumber() {
        QFETCH(QString, field);
        QFETCH(QString, count);
        QFETCH(int, length);
        QLineEdit* edit = Field(field);
        const QString before = edit->text();
        QMenu* menu = ContextMenu(edit);
        QVERIFY(menu != nullptr);
        QVERIFY(MenuAction(menu, QStringLiteral("Случайное число…")));
        QVERIFY(menu->actions().size() > 2);  // the field's standard actions stay
        int maximum = 0, offered = 0;
        // The locals are captured by reference, which works because trigger returns only after the
        // dialog has closed, while they are still in scope.
        WhenModal<QInputDialog>([length, &maximum, &offered](QInputDialog* dialog) {
            maximum = dialog->intMaximum();
            offered = dialog->intValue();
            dialog->setIntValue(length);
            dialog->accept();
        });
        MenuAction(menu, QStringLiteral("Случайное число…"))->trigger();
        menu->close();
        QCOMPARE(maximum, 626);
        QCOMPARE(offered, static_cast<int>(before.size()));  // the field's own length first
        QCOMPARE(edit->text().size(), length);
        // A leading zero would make the number shorter than the length asked for.
        QVERIFY(edit->text()[0] != u'0');
        QVERIFY(QRegularExpression("^\\d+$").match(edit->text()).hasMatch());
        QCOMPARE(Field(count)->text(), QString::number(length));
        // A single undo must bring back the previous number. The new one therefore has to be
        // entered as an edit, since QLineEdit::setText clears the undo history. The count field
        // must follow the undo as well.
        edit->undo();
        QCOMPARE(edit->text(), before);
        QCOMPARE(Field(count)->text(), QString::number(before.size()));

        // Cancelled, it changes nothing.
        WhenModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
        menu = ContextMenu(edit);
        MenuAction(menu, QStringLiteral("Случайное число…"))->trigger();
        menu->close();
        QCOMPARE(edit->text(), before);
    }

    // ---- "выход" during a sweep
    // ------------------------------------------------------------------

    void exitDuringSweep_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("выход") << "exit";
        QTest::newRow("Ctrl+Q") << "quit";
        QTest::newRow("Ctrl+Q in «Замеры скорости»") << "quit-here";
    }

    void exitDuringSweep() {
        QFETCH(QString, how);
        // Runs in a child process because leaving the program would end the test run too.
        // RunExitChild plays the scene there and reports through its output and exit code.
        const TChildRun run = RunChildScene(how);
        const QByteArray& out = run.out;
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);
        QVERIFY2(out.contains("sweeping"), out.constData());
        // "returned" is printed only if control came back from the click or key press. Its absence
        // together with code 0 shows that the program ended from within the handler, despite the
        // running sweep.
        QVERIFY2(!out.contains("returned"), out.constData());
    }
};

namespace {

// The child of exitDuringSweep: starts a long sweep, then ends the program
// with "выход" or Ctrl+Q while it runs.
int RunExitChild(const QString& how) {
    TForm1 form;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) return 4;
    form.OpenMeasurements();
    obolochka::TMeasureWindow* window = form.Measurements()->Window();
    if (!QTest::qWaitForWindowActive(window)) return 7;
    // Long numbers and 30 seconds a point keep the sweep from finishing by itself before the exit
    // command is given.
    Named<QSpinBox>(window, "Длина от")->setValue(600);
    Named<QDoubleSpinBox>(window, "Время на точку")->setValue(30);
    QTest::mouseClick(Named<QPushButton>(window, "Замерить по длинам"), Qt::LeftButton);
    QTest::qWait(50);
    if (!window->SweepRunning()) return 5;
    std::puts("sweeping");
    // Output to a pipe is buffered, and the program may end without flushing it; the parent would
    // then miss the line.
    std::fflush(stdout);
    if (how == QLatin1String("quit-here")) {
        QTest::keyClick(Named<QTableView>(window, "Журнал замеров"), Qt::Key_Q,
                        Qt::ControlModifier);
        std::puts("returned");
        return 3;
    }
    // Both remaining scenes act on the main window, which has to be active for its shortcut to
    // work while the measurement window is open.
    if (!Activate(&form)) return 6;
    if (how == QLatin1String("quit"))
        QTest::keyClick(form.findChild<QLineEdit*>("Edit1"), Qt::Key_Q, Qt::ControlModifier);
    else
        QTest::mouseClick(form.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    std::puts("returned");
    return 3;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString child = qEnvironmentVariable(kChildSceneVariable);
    // Checked before the tests are run. A child that went on to qExec would run the whole suite
    // and start children of its own.
    if (!child.isEmpty()) return RunExitChild(child);
    TestMeasure test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_measure.moc"
