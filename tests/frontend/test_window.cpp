// The window through its controls, found by name, as a user drives it:
// offscreen, with every error box read and closed by the test itself.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "application.h"
#include "child_run.h"
#include "errorbox.h"
#include "expected_qt.h"
#include "obolochka.h"
#include "pastenote.h"
#include "splitter.h"

namespace {

namespace expected = bigcalc::expected;
using expected::kChildSceneVariable;
using expected::Q;
using expected::RunChildScene;
using expected::TChildRun;

const QString kA = Q(expected::kStoredA);
const QString kB = Q(expected::kStoredB);
const QString kC = Q(expected::kStoredC);
const QString kSum = Q(expected::kStoredSum);
const QString kRemainder = Q(expected::kStoredRemainder);
const QString kQuotient = Q(expected::kStoredQuotient);

const QString kEmptyConversion = Q(expected::kEmptyConversion);

// What an error box showed.
struct TShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QStringList shownBeside;  // the watcher's fields' texts while the box showed
};

// Reads and closes, with its OK button, every message box that becomes the
// application's modal window while the watcher lives.
class TBoxWatcher : public QObject {
public:
    TBoxWatcher() {
        connect(&timer_, &QTimer::timeout, this, &TBoxWatcher::Poll);
        timer_.start(5);
    }

    QList<TShownBox> boxes;
    QList<const QLineEdit*> beside;  // fields whose texts each box records

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        QStringList texts;
        for (const QLineEdit* field : beside) texts << field->text();
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), texts});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer timer_;
};

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Types a text into a widget key by key; characters beyond ASCII come as
// keys that only carry their text, as an input method would send them.
void Type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A text's width in a widget's font.
int TextWidth(const QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text);
}

// The object behind the first node below an accessible node (itself
// included) with the given role and name, as a screen reader finds it.
QObject* FindAccessible(QAccessibleInterface* node, QAccessible::Role role, const QString& name) {
    if (node == nullptr) return nullptr;
    if (node->role() == role && node->text(QAccessible::Name) == name) return node->object();
    for (int i = 0; i < node->childCount(); ++i)
        if (QObject* found = FindAccessible(node->child(i), role, name)) return found;
    return nullptr;
}

// The control of a window with the given accessible role and name; the test
// stops when there is none.
template <class T>
T* Accessible(QWidget* window, QAccessible::Role role, const QString& name) {
    auto* control =
        qobject_cast<T*>(FindAccessible(QAccessible::queryAccessibleInterface(window), role, name));
    if (control == nullptr) qFatal("no accessible control '%s'", qPrintable(name));
    return control;
}

QString AccessibleText(QWidget* control, QAccessible::Text text) {
    return QAccessible::queryAccessibleInterface(control)->text(text);
}

// A palette as a dark desktop theme gives it: light text on dark grounds.
QPalette DarkPalette() {
    QPalette dark(QColor(53, 53, 53), QColor(42, 42, 42));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                      QPalette::BrightText, QPalette::ToolTipText})
        dark.setColor(role, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    return dark;
}

// Sets the application's palette for as long as it lives.
class TAppPalette {
public:
    explicit TAppPalette(const QPalette& palette) : saved_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~TAppPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Whether the pixels of a rectangle are drawn in a dark ink over a ground:
// none is lighter than the ground in any channel, and some are much darker.
bool DarkInkOn(const QImage& image, const QRect& rect, const QColor& ground) {
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > ground.red() || c.green() > ground.green() || c.blue() > ground.blue())
                return false;
            if (c.red() + c.green() + c.blue() < 200) ++dark;
        }
    return dark > 0;
}

const QString kTimeHint =
    QStringLiteral("Время выполнения действия с учетом количества повторений");

// Numbers of about 2048 bits (617 digits), with an odd modulus.
QString Digits617(const char* pattern) {
    return QString::fromLatin1(pattern).repeated(62).left(617);
}

// Watches a timing run from inside it (its timers fire in the run's local
// event loop): records the progress dialog and what it shows, tries to change
// the window, asks for a repaint, and cancels the run a while after the dialog
// appeared.
class TRunWatcher : public QObject {
public:
    TRunWatcher(QWidget* window, int cancelAfter) : window_(window), cancelAfter_(cancelAfter) {
        connect(&timer_, &QTimer::timeout, this, &TRunWatcher::Poll);
        timer_.start(10);
        window_->installEventFilter(this);
    }

    bool sawDialog = false;
    bool cancelled = false;
    QStringList progressTexts;                // the dialog's texts, as shown
    QList<QPair<qint64, QString>> estimates;  // ms into the run (about), time left shown
    int paintsAfterUpdate = 0;                // paint events of the window after update()
    int barMaximum = -1;                      // the range of the dialog's bar

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && updateRequested_) ++paintsAfterUpdate;
        return false;
    }

private:
    void Poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible() || cancelled ||
            AccessibleText(dialog, QAccessible::Name) != "Ход измерения времени")
            return;
        if (!sawDialog) {
            sawDialog = true;
            shown_.start();
            // Nothing in the window can be changed meanwhile.
            QTest::mouseClick(window_->findChild<QRadioButton*>("RadioButton1"), Qt::LeftButton);
            QTest::keyClicks(window_->findChild<QLineEdit*>("Edit1"), "5");
            updateRequested_ = true;
            window_->update();
        }
        QString texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) texts += label->text() + u'\n';
        progressTexts << texts;
        // What the estimate said, and how long the run had gone by then.
        estimates << qMakePair(
            shown_.elapsed() + 500,
            Accessible<QLabel>(dialog, QAccessible::StaticText, "Осталось времени")->text());
        barMaximum =
            Accessible<QProgressBar>(dialog, QAccessible::ProgressBar, "Выполнено повторений")
                ->maximum();
        if (shown_.elapsed() >= cancelAfter_) {
            cancelled = true;
            QTest::mouseClick(Accessible<QPushButton>(dialog, QAccessible::Button, "Отмена"),
                              Qt::LeftButton);
        }
    }

    QWidget* window_;
    int cancelAfter_;
    QTimer timer_;
    QElapsedTimer shown_;
    bool updateRequested_ = false;
};

// What a context menu offered: its entries' texts (without the "&" of their
// shortcut letters and the key after the tab) and whether each was enabled.
struct TMenuSeen {
    QStringList texts;
    QStringList enabled;
};

// Opens a widget's context menu as a right click does, reads it, and chooses
// the entry with the given text (when there is one, enabled) or closes it.
TMenuSeen ContextMenu(QWidget* widget, const QString& choose = {}) {
    TMenuSeen seen;
    bool handled = false;
    const auto handle = [&seen, &handled, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || handled) return;
        handled = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const QString text = action->text().remove(u'&').section(u'\t', 0, 0);
            seen.texts << text;
            if (action->isEnabled()) seen.enabled << text;
            if (text == choose && action->isEnabled()) chosen = action;
        }
        if (chosen != nullptr) menu->setActiveAction(chosen);
        QTest::keyClick(menu, chosen != nullptr ? Qt::Key_Return : Qt::Key_Escape);
    };
    // A menu that runs its own loop is read from inside it.
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, handle);
    inside.start(20);
    const QPoint at(10, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    handle();
    if (!QTest::qWaitFor([&handled] { return handled; }, 3000)) qWarning("no context menu");
    QTest::qWait(10);
    return seen;
}

// The shown top-level window with the given accessible name, if any.
QWidget* ShownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->accessibleName() == name) return w;
    return nullptr;
}

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    template <class T>
    T* Find(const QString& name) const {
        T* control = form_->findChild<T*>(name);
        if (control == nullptr) qFatal("no control %s", qPrintable(name));
        return control;
    }
    QLineEdit* Edit(const QString& name) const { return Find<QLineEdit>(name); }
    void Click(const QString& name) {
        QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton);
    }

    // Replaces a field's text as a program would, its change handler running.
    void SetField(const QString& name, const QString& text) { Edit(name)->setText(text); }

    // Controls as a screen reader finds them, by role and accessible name.
    QLineEdit* Field(const QString& name) const {
        return Accessible<QLineEdit>(form_.get(), QAccessible::EditableText, name);
    }
    QAbstractButton* Button(const QString& name) const {
        return Accessible<QAbstractButton>(form_.get(), QAccessible::Button, name);
    }
    QAbstractButton* Radio(const QString& name) const {
        return Accessible<QAbstractButton>(form_.get(), QAccessible::RadioButton, name);
    }

    // A new window, shown and exposed, in place of the test's.
    bool NewWindow() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        return QTest::qWaitForWindowExposed(form_.get());
    }

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QApplication::clipboard()->clear();
        QToolTip::hideText();
    }
    void cleanup() { form_.reset(); }

    // ---- The window as it starts ----------------------------------------------

    void startState() {
        QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form_->windowTitle(),
                 QStringLiteral("Выполнение арифметических операций с большими числами"));
        QCOMPARE(Edit("Edit1")->text(), kA);
        QCOMPARE(Edit("Edit2")->text(), kB);
        QCOMPARE(Edit("Edit3")->text(), kC);
        QCOMPARE(Edit("Edit10")->text(), QStringLiteral("1000"));
        QCOMPARE(Edit("Edit10")->maxLength(), 7);
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("90"));
        QCOMPARE(Edit("Edit7")->text(), QStringLiteral("70"));
        QCOMPARE(Edit("Edit8")->text(), QStringLiteral("90"));
        for (const char* empty : {"Edit4", "Edit5", "Edit9"})
            QVERIFY(Edit(empty)->text().isEmpty());
        for (const char* readOnly : {"Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
            QVERIFY2(Edit(readOnly)->isReadOnly(), readOnly);
        for (const char* editable : {"Edit1", "Edit2", "Edit3", "Edit10"})
            QVERIFY2(!Edit(editable)->isReadOnly(), editable);

        // The state of "Сложить", which is checked; no radio handler has run.
        QVERIFY(Find<QRadioButton>("RadioButton1")->isChecked());
        QVERIFY(Edit("Edit3")->isVisible());
        QVERIFY(Find<QLabel>("Label3")->isVisible());
        QVERIFY(!Edit("Edit5")->isVisible());
        QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("Ответ:"));

        // The focus is in A with its whole text selected, its first digits shown.
        QTRY_COMPARE(QApplication::focusWidget(), Edit("Edit1"));
        QCOMPARE(Edit("Edit1")->selectedText(), kA);
        QCOMPARE(Edit("Edit1")->cursorPosition(), 0);
    }

    void formReferenceSetOnCreation() {
        TForm1* reference = nullptr;
        TForm1 window(&reference);
        QCOMPARE(reference, &window);
        QCOMPARE(window.findChild<QLineEdit*>("Edit6")->text(), QStringLiteral("90"));
    }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        for (const expected::TPlace& c : expected::kLayout)
            QTest::newRow(c.name) << QString(c.name) << QString(c.parent)
                                  << QRect(c.x, c.y, c.width, c.height);
    }

    // Every control at its stored place in the stored window size. Labels are
    // as wide as their captions in the window's font, so only their left, top
    // and height are the stored ones.
    void geometry() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        QCOMPARE(form_->size(), QSize(expected::kWindowWidth, expected::kWindowHeight));
        auto* control = Find<QWidget>(name);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->pos(), rect.topLeft());
            QCOMPARE(label->height(), rect.height());
            QCOMPARE(label->width(), label->sizeHint().width());
        } else {
            QCOMPARE(control->geometry(), rect);
        }
    }

    // No caption is clipped in the window's font: labels, radio buttons,
    // buttons and group box titles all have room for their texts.
    void textsFit() {
        QCOMPARE(QFontInfo(form_->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(form_->font()).pixelSize(), 11);
        // The long caption of the division too.
        Click("RadioButton4");
        for (QLabel* label : form_->findChildren<QLabel*>()) {
            QVERIFY2(label->width() >= TextWidth(label, label->text()),
                     qPrintable(label->objectName()));
            QVERIFY2(label->height() >= label->fontMetrics().height(),
                     qPrintable(label->objectName()));
        }
        for (QRadioButton* radio : form_->findChildren<QRadioButton*>()) {
            QStyleOptionButton option;
            option.initFrom(radio);
            const QRect contents =
                radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            QVERIFY2(contents.width() >= TextWidth(radio, radio->text()),
                     qPrintable(radio->objectName()));
        }
        for (QPushButton* button : form_->findChildren<QPushButton*>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            QVERIFY2(contents.width() >= TextWidth(button, button->text()),
                     qPrintable(button->objectName()));
        }
        for (QGroupBox* box : form_->findChildren<QGroupBox*>())
            QVERIFY2(box->minimumSizeHint().width() <= box->width(), qPrintable(box->objectName()));
    }

    void tabOrder() {
        const QStringList expected = {
            "Edit1",        "Edit2",        "Edit3",        "Edit4",        "Edit5",
            "Edit6",        "Edit7",        "Edit8",        "Edit9",        "Edit10",
            "Button5",      "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton7",
            "RadioButton4", "RadioButton5", "RadioButton6", "Button1",      "Button2"};
        QStringList chain;
        QWidget* w = Edit("Edit1");
        do {
            if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Edit("Edit1"));
        QCOMPARE(chain, expected);
    }

    // ---- Look ---------------------------------------------------------------

    void palette_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("colour");
        const QColor sky(166, 202, 240), inactiveCaptionText(212, 208, 200);
        const QPalette desktop = QApplication::palette();
        const auto window = int(QPalette::Window), base = int(QPalette::Base),
                   buttonText = int(QPalette::ButtonText);
        for (const char* n : {"Form1", "GroupBox1", "GroupBox2", "Panel1", "Splitter1", "Label1",
                              "Label9", "RadioButton1"})
            QTest::addRow("%s window", n) << QString(n) << window << sky;
        for (const char* n : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"})
            QTest::addRow("%s base", n) << QString(n) << base << inactiveCaptionText;
        for (const char* n : {"Edit6", "Edit7", "Edit8", "Edit9", "Edit10"})
            QTest::addRow("%s base", n) << QString(n) << base << desktop.color(QPalette::Base);
        QTest::newRow("Button1 text") << "Button1" << buttonText << QColor(255, 0, 0);
        QTest::newRow("Button2 text")
            << "Button2" << buttonText << desktop.color(QPalette::ButtonText);
        QTest::newRow("Button5 button")
            << "Button5" << int(QPalette::Button) << desktop.color(QPalette::Button);
    }

    void palette() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QColor, colour);
        QWidget* control = name == "Form1" ? form_.get() : Find<QWidget>(name);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(control->palette().color(group, QPalette::ColorRole(role)), colour);
    }

    // The colours as drawn, at points of the window with nothing else on them.
    void renderedColours_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("group box") << QPoint(300, 30) << QColor(166, 202, 240);
        QTest::newRow("splitter") << QPoint(300, 189) << QColor(166, 202, 240);
        QTest::newRow("panel") << QPoint(300, 193 + 112) << QColor(166, 202, 240);
        QTest::newRow("radio group") << QPoint(8 + 200, 193 + 8 + 85) << QColor(166, 202, 240);
        QTest::newRow("empty result field") << QPoint(300, 132 + 10) << QColor(212, 208, 200);
        QTest::newRow("time field")
            << QPoint(272 + 80, 193 + 84 + 10) << QApplication::palette().color(QPalette::Base);
        // The panel's raised bevel: light above, dark below.
        QTest::newRow("bevel top")
            << QPoint(300, 193) << QApplication::palette().color(QPalette::Light);
        QTest::newRow("bevel bottom")
            << QPoint(300, 312) << QApplication::palette().color(QPalette::Dark);
    }

    void renderedColours() {
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        const QImage image = form_->grab().toImage();
        // In device pixels, which a scaled desktop multiplies.
        QCOMPARE(image.pixelColor(point * image.devicePixelRatio()).name(), colour.name());
    }

    // At a desktop scale (QT_SCALE_FACTOR) the window is drawn that many
    // times larger in device pixels, not enlarged from its stored size.
    void scaledWindow() {
        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        QCOMPARE(form_->devicePixelRatio(), scale);
        QCOMPARE(form_->size(), QSize(568, 313));
        const QImage image = form_->grab().toImage();
        QCOMPARE(image.size(), QSize(568, 313) * scale);
        QCOMPARE(image.devicePixelRatio(), scale);
    }

    void icon() {
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(form_->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        const QImage image = QImage(":/bigcalc.png");
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(!image.hasAlphaChannel());
        int black = 0, grey = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(0, 0, 0))
                    ++black;
                else if (c == QColor(192, 192, 192))
                    ++grey;
                else
                    QFAIL(qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(c.name())));
            }
        QVERIFY(black > 100 && grey > black);
    }

    void iconRenderings_data() {
        QTest::addColumn<int>("factor");
        for (int factor : {1, 2, 4, 8}) QTest::addRow("%d x", factor) << factor;
    }

    // The icon at two, four and eight times its size repeats each pixel of the
    // 32 x 32 picture as a square: sharp on a scaled desktop, never blurred.
    void iconRenderings() {
        QFETCH(int, factor);
        const QImage picture(":/bigcalc.png");
        const QImage drawn = QApplication::windowIcon()
                                 .pixmap(QSize(32, 32), factor)
                                 .toImage()
                                 .convertToFormat(picture.format());
        QCOMPARE(drawn.size(), picture.size() * factor);
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != picture.pixel(x / factor, y / factor)) ++differing;
        QCOMPARE(differing, 0);
    }

    // ---- Hints ----------------------------------------------------------------

    void hints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        const QString input = "Задание входных параметров", result = "Результат вычислений",
                      action = "Выбор выполняемого действия",
                      repetitions =
                          "Количество выполнения операции для нахождения времени выполнения",
                      time = "Время выполнения действия с учетом количества повторений",
                      digits = "Число десятичных разрядов соответствующего числа";
        const struct {
            const char* name;
            QString hint;
        } rows[] = {
            {"GroupBox1", input},
            {"Label4", input},
            {"Label1", input},
            {"Label2", input},
            {"Label3", input},
            {"Edit1", input},
            {"Edit2", input},
            {"Edit3", input},
            {"Label5", result},
            {"Edit4", result},
            {"Edit5", result},
            {"Splitter1", {}},
            {"Panel1", {}},
            {"GroupBox2", action},
            {"RadioButton1", action},
            {"RadioButton2", action},
            {"RadioButton3", action},
            {"RadioButton4", action},
            {"RadioButton5", action},
            {"RadioButton6", action},
            {"RadioButton7", action},
            {"Label9", repetitions},
            {"Edit10", repetitions},
            {"Label8", time},
            {"Edit9", time},
            {"Label7", digits},
            {"Label10", digits},
            {"Edit6", digits},
            {"Label6", digits},
            {"Edit7", digits},
            {"Label11", digits},
            {"Edit8", digits},
            {"Button5", "Измерение времени выполнения действия с учетом числа повторений"},
            {"Button1", "Выполнение действия"},
            {"Button2", "Завершение программы"},
        };
        for (const auto& row : rows) QTest::newRow(row.name) << QString(row.name) << row.hint;
    }

    // The hint a control shows when the mouse rests on it, as a tooltip.
    void hints() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        if (name == "Edit5") Click("RadioButton4");  // shown for the division only
        QWidget* control = Find<QWidget>(name);
        QVERIFY(control->isVisible());
        const QPoint pos(control->width() / 2, control->height() / 2);
        QHelpEvent event(QEvent::ToolTip, pos, control->mapToGlobal(pos));
        QApplication::sendEvent(control, &event);
        if (hint.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), hint);
        }
        QToolTip::hideText();
    }

    // A hint shows half a second after the mouse rests and stays 2.5 seconds.
    void hintTiming() {
        QCOMPARE(form_->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        QWidget* button = Find<QWidget>("Button1");
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QElapsedTimer shown;
        shown.start();
        QApplication::sendEvent(button, &event);
        QVERIFY(QToolTip::isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 8000);  // not the usual 10 s
        QVERIFY(shown.elapsed() >= 2000);  // a coarse timer may fire 5 % early
    }

    // ---- Choosing the operation ------------------------------------------------

    void radioHandlers_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("showsC");
        QTest::addColumn<bool>("showsSecondResult");
        QTest::addColumn<QString>("caption");
        const QString answer = "Ответ:", division = "Ответ:  остаток и частное";
        for (const char* b :
             {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton5", "RadioButton7"})
            QTest::addRow("%s after division", b) << "RadioButton4" << b << true << false << answer;
        QTest::newRow("RadioButton4 after compare") << "RadioButton6"
                                                    << "RadioButton4" << false << true << division;
        QTest::newRow("RadioButton4 after add") << "RadioButton1"
                                                << "RadioButton4" << false << true << division;
        QTest::newRow("RadioButton6 after division") << "RadioButton4"
                                                     << "RadioButton6" << false << false << answer;
    }

    void radioHandlers() {
        QFETCH(QString, from);
        QFETCH(QString, button);
        QFETCH(bool, showsC);
        QFETCH(bool, showsSecondResult);
        QFETCH(QString, caption);
        Click(from);
        Click(button);
        QVERIFY(Find<QRadioButton>(button)->isChecked());
        QCOMPARE(Edit("Edit3")->isVisible(), showsC);
        QCOMPARE(Find<QLabel>("Label3")->isVisible(), showsC);
        QCOMPARE(Edit("Edit5")->isVisible(), showsSecondResult);
        auto* label5 = Find<QLabel>("Label5");
        QCOMPARE(label5->text(), caption);
        QCOMPARE(label5->width(), label5->sizeHint().width());  // follows its caption
    }

    // A handler runs when its button becomes checked, from the keyboard too,
    // and not when the checked button is clicked again.
    void radioHandlerRunsOnCheckOnly() {
        auto* division = Find<QRadioButton>("RadioButton4");
        division->setFocus();
        QTest::keyClick(division, Qt::Key_Space);
        QVERIFY(division->isChecked());
        QVERIFY(Edit("Edit5")->isVisible());

        Edit("Edit5")->hide();  // a state no handler would leave
        Click("RadioButton4");
        QVERIFY(!Edit("Edit5")->isVisible());
    }

    // ---- The number fields -------------------------------------------------------

    void numberFilter_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        QTest::newRow("letter among digits") << "Edit1"
                                             << "Edit6"
                                             << "" << 0 << "12a3"
                                             << ""
                                             << "123" << 3;
        QTest::newRow("letter typed mid-text") << "Edit2"
                                               << "Edit7"
                                               << "1234" << 2 << "x"
                                               << ""
                                               << "1234" << 2;
        QTest::newRow("Arabic-Indic digit") << "Edit3"
                                            << "Edit8"
                                            << "" << 0 << "4\u06635"
                                            << ""
                                            << "45" << 2;
        QTest::newRow("fullwidth digit") << "Edit1"
                                         << "Edit6"
                                         << "7" << 1 << "\uff18"
                                         << ""
                                         << "7" << 1;
        QTest::newRow("paste with spaces") << "Edit2"
                                           << "Edit7"
                                           << "" << 0 << ""
                                           << " 1 000 000 "
                                           << "1000000" << 7;
        QTest::newRow("paste mid-text") << "Edit3"
                                        << "Edit8"
                                        << "19" << 1 << ""
                                        << "2-3 4"
                                        << "12349" << 4;
        QTest::newRow("paste of no digits") << "Edit1"
                                            << "Edit6"
                                            << "55" << 1 << ""
                                            << "abc"
                                            << "55" << 1;
        QTest::newRow("leading zeros kept") << "Edit2"
                                            << "Edit7"
                                            << "" << 0 << "007"
                                            << ""
                                            << "007" << 3;
    }

    void numberFilter() {
        QFETCH(QString, field);
        QFETCH(QString, count);
        QFETCH(QString, initial);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        TBoxWatcher watcher;
        QLineEdit* edit = Edit(field);
        SetField(field, initial);
        QCOMPARE(Edit(count)->text(), QString::number(initial.size()));
        edit->setFocus();
        edit->setCursorPosition(caret);
        Type(edit, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(edit, QKeySequence::Paste);
        }
        QCOMPARE(edit->text(), expected);
        QCOMPARE(Edit(count)->text(), QString::number(expected.size()));
        QCOMPARE(edit->cursorPosition(), expectedCaret);
        QVERIFY(watcher.boxes.isEmpty());
    }

    void dropNote_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("note");  // empty: none shows
        const auto row = [](const char* name, const char* field, const char* initial, int caret,
                            const QString& pasted, const QString& note) {
            QTest::newRow(name) << QString(field) << QString(initial) << caret << pasted << note;
        };
        row("minus", "Число A", "", 0, "-42", "Удалены символы «-»: число стало 42");
        row("decimal comma", "Число B", "", 0, "3,14", "Удалены символы «,»: число стало 314");
        row("exponent", "Число C", "", 0, "1.5e10", "Удалены символы «.», «e»: число стало 1510");
        row("hexadecimal", "Число A", "", 0, "0x1F", "Удалены символы «x», «F»: число стало 01");
        row("into digits", "Число A", "1000", 2, "-", "Удалены символы «-»: число стало 1000");
        row("nothing left", "Число B", "", 0, "abc",
            "Удалены символы «a», «b», «c»: число стало пустым");
        row("comma, four digits", "Число A", "", 0, "1,2345",
            "Удалены символы «,»: число стало 12345");
        row("comma before a point", "Число A", "", 0, "1,234.5",
            "Удалены символы «,», «.»: число стало 12345");
        row("invisible", "Число A", "", 0, QString::fromUtf8("12\u200b3"),
            "Удалены символы «U+200B»: число стало 123");
        row("long", "Число A", "", 0, "-" + QString(40, u'7'),
            "Удалены символы «-»: число стало 77777777777777777777… (40 цифр)");
        // The repetition count too (its length limit cuts what is pasted).
        row("repetitions", "Число повторений", "5", 1, "e3", "Удалены символы «e»: число стало 53");
        row("repetitions, cut", "Число повторений", "", 0, "1,000,000",
            "Удалены символы «,»: число стало 10000");
        // Spaces and separators of groups of three drop silently.
        row("spaces", "Число B", "", 0, " 1 000 000 ", QString());
        row("no-break spaces", "Число B", "", 0, QString::fromUtf8("1\u00a0000\u00a0000"),
            QString());
        row("commas", "Число C", "", 0, "1,234,567", QString());
        row("apostrophes", "Число A", "", 0, "1'234'567", QString());
        row("underscores", "Число A", "", 0, "1_234_567", QString());
        row("tabs and lines", "Число A", "", 0, "\t12\r\n34\n", QString());
        row("comma into digits", "Число A", "1234", 1, ",", QString());
        row("repetitions, grouped", "Число повторений", "", 0, "10 000", QString());
        // Half a flag, all of it the length limit lets in, is no character.
        row("repetitions, cut in a pair", "Число повторений", "123456", 6,
            QStringLiteral("\U0001F1F7\U0001F1FA"), QString());
    }

    // An edit that changes the number by dropping more than whitespace and
    // group separators shows a note over the field's lower edge for a few
    // seconds; the focus, the caret and the digits stay as without it.
    void dropNote() {
        QFETCH(QString, field);
        QFETCH(QString, initial);
        QFETCH(int, caret);
        QFETCH(QString, pasted);
        QFETCH(QString, note);
        TBoxWatcher watcher;
        QLineEdit* edit = Field(field);
        edit->setFocus();
        if (initial.isEmpty()) {
            edit->selectAll();  // pasted over (an emptied repetition count is an error of its own)
        } else {
            edit->setText(initial);
            edit->setCursorPosition(caret);
        }
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        // What the field's length limit lets in, digits only.
        QString digits = pasted.left(edit->maxLength() - initial.size());
        digits.removeIf([](QChar ch) { return ch < u'0' || ch > u'9'; });
        QCOMPARE(edit->text(), initial.left(caret) + digits + initial.mid(caret));
        QCOMPARE(edit->cursorPosition(), caret + digits.size());
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(watcher.boxes.isEmpty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        auto* shown = Accessible<QLabel>(form_.get(), QAccessible::StaticText, "Удалённые символы");
        QCOMPARE(shown->isVisible(), !note.isEmpty());
        if (note.isEmpty()) return;
        QCOMPARE(shown->text(), note);
        QVERIFY(shown->window() == form_.get());  // inside the window, not a tooltip
        // Over the field's lower edge, inside the window, all of it readable.
        const QRect at(shown->mapTo(form_.get(), QPoint(0, 0)), shown->size());
        const QRect fieldAt(edit->mapTo(form_.get(), QPoint(0, 0)), edit->size());
        QVERIFY(at.top() > fieldAt.top() && at.top() < fieldAt.bottom());
        QVERIFY(form_->rect().contains(at));
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // Typing goes on into the field, the note naming the number it
        // makes, and the note goes after a while.
        QTest::keyClick(edit, '5');
        const QString typed = initial.left(caret) + digits + u'5' + initial.mid(caret);
        QCOMPARE(edit->text(), typed);
        if (typed.size() <= 30)
            QCOMPARE(shown->text(), note.left(note.lastIndexOf(u' ') + 1) + typed);
        if (QByteArray(QTest::currentDataTag()) != "minus") return;
        QTest::qWait(obolochka::kDropNoteShowTime - 500);
        QVERIFY(shown->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), 2000);
    }

    // Typed key by key, the note gathers what was dropped and follows the
    // number; another field's edit starts a note of its own.
    void dropNoteWhileTyping() {
        QLineEdit* a = Field("Число A");
        a->setFocus();
        a->selectAll();
        Type(a, "1.5e10");
        QCOMPARE(a->text(), QStringLiteral("1510"));
        QCOMPARE(a->cursorPosition(), 4);
        auto* note = Accessible<QLabel>(form_.get(), QAccessible::StaticText, "Удалённые символы");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Удалены символы «.», «e»: число стало 1510"));
        QLineEdit* b = Field("Число B");
        b->setFocus();
        b->selectAll();
        Type(b, "-7");
        QCOMPARE(note->text(), QStringLiteral("Удалены символы «-»: число стало 7"));
        QVERIFY(note->y() > b->mapTo(form_.get(), QPoint(0, 0)).y());
        Type(a, "2");  // A's edits no longer change B's note
        QCOMPARE(note->text(), QStringLiteral("Удалены символы «-»: число стало 7"));
    }

    void programWrittenTextIsFiltered() {
        SetField("Edit1", "12a3");
        QCOMPARE(Edit("Edit1")->text(), QStringLiteral("123"));
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("3"));
    }

    void emptiedFieldCountsZero() {
        QLineEdit* c = Edit("Edit3");
        c->setFocus();
        c->selectAll();
        QTest::keyClick(c, Qt::Key_Backspace);
        QCOMPARE(c->text(), QString());
        QCOMPARE(Edit("Edit8")->text(), QStringLiteral("0"));
    }

    // Dropped characters leave no trace in the undo history: undo and redo
    // step through digit texts only.
    void undoAfterDroppedCharacters() {
        QLineEdit* a = Edit("Edit1");
        a->setFocus();
        a->selectAll();
        QTest::keyClicks(a, "12x3");
        QCOMPARE(a->text(), QStringLiteral("123"));
        QTest::keySequence(a, QKeySequence::Undo);
        QCOMPARE(a->text(), kA);
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("90"));
        QTest::keySequence(a, QKeySequence::Redo);
        QCOMPARE(a->text(), QStringLiteral("123"));
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("3"));

        QLineEdit* b = Edit("Edit2");
        b->setFocus();
        b->setCursorPosition(0);
        QApplication::clipboard()->setText("4 4");
        QTest::keySequence(b, QKeySequence::Paste);
        QCOMPARE(b->text(), "44" + kB);
        QTest::keySequence(b, QKeySequence::Undo);
        QCOMPARE(b->text(), kB);
        QCOMPARE(Edit("Edit7")->text(), QStringLiteral("70"));
    }

    // ---- The repetition count ------------------------------------------------------

    void repetitionCount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("above the cap") << "9999999"
                                       << "1000000";
        QTest::newRow("just above the cap") << "1000001"
                                            << "1000000";
        QTest::newRow("the cap itself") << "1000000"
                                        << "1000000";
        QTest::newRow("leading zeros stay") << "0000005"
                                            << "0000005";
        QTest::newRow("letter dropped") << "12a"
                                        << "12";
        QTest::newRow("eighth character") << "12345678"
                                          << "1000000";
    }

    void repetitionCount() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TBoxWatcher watcher;
        QLineEdit* field = Edit("Edit10");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), expected);
        QVERIFY(watcher.boxes.isEmpty());
    }

    // Deleting the last digit is a conversion error: the box shows it and the
    // field keeps what it has; so does a letter typed into the empty field.
    // The timing command then reports the field's text.
    void emptiedRepetitionCount() {
        TBoxWatcher watcher;
        QLineEdit* field = Edit("Edit10");
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].title, obolochka::ApplicationTitle());
        QCOMPARE(watcher.boxes[0].text, kEmptyConversion);
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("x"));
        QCOMPARE(watcher.boxes.size(), 2);
        QCOMPARE(watcher.boxes[1].text, kEmptyConversion);

        // The counts are written before the conversion fails; nothing else is.
        SetField("Edit1", "12");
        Edit("Edit6")->setText("?");
        Click("Button5");
        QCOMPARE(watcher.boxes.size(), 3);
        QCOMPARE(watcher.boxes[2].text, QStringLiteral("'x' is not a valid integer value."));
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("2"));
        QVERIFY(Edit("Edit4")->text().isEmpty());
        QVERIFY(Edit("Edit9")->text().isEmpty());
    }

    // Edits from the states Qt's line edit can reach on its own: a redo that
    // leaves the caret past the end of the text (from where a paste padded
    // the text with a space, past the length limit), and pastes cut by the
    // length limit between the halves of a character. The fields keep their
    // limit, whole characters and their caret inside the text after every
    // step; a repetition count without digits shows one box per change.
    void editsAtTheLimits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("steps");  // keys, or "paste:" and the clipboard's text
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        QTest::addColumn<int>("boxes");
        const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD\U0001F1F7\U0001F1FAabc");
        const QString cutEmoji = QStringLiteral("\U0001F44D\U0001F3FD\U0001F1F7");  // 6 units
        const QStringList redoPastTheEnd = {"Ctrl+A", "Backspace", "paste:^xyz;Vzabc",
                                            "Ctrl+Z", "Ctrl+Z",    "Ctrl+Shift+Z"};
        QTest::newRow("repetitions: redo past the end, paste cut in a pair")
            << "Число повторений"
            << "9" << (redoPastTheEnd + QStringList{"paste:" + emoji}) << cutEmoji << 6 << 5;
        QTest::newRow("repetitions: redo past the end, paste of digits")
            << "Число повторений"
            << "9" << (redoPastTheEnd + QStringList{"paste:1234567"}) << "1000000" << 7 << 4;
        QTest::newRow("A: redo past the end, paste")
            << "Число A"
            << "9" << (redoPastTheEnd + QStringList{"paste:5"}) << "5" << 1 << 0;
        QTest::newRow("repetitions: paste over digits cut in a pair")
            << "Число повторений"
            << "5" << QStringList{"Ctrl+A", "paste:" + emoji} << cutEmoji << 6 << 1;
        QTest::newRow("repetitions: the cut paste undone and redone")
            << "Число повторений"
            << "5" << QStringList{"Ctrl+A", "paste:" + emoji, "Ctrl+Z", "Ctrl+Shift+Z"} << cutEmoji
            << 6 << 2;
        QTest::newRow("repetitions: the pair cut after a digit")
            << "Число повторений"
            << "123456" << QStringList{"End", "paste:" + emoji} << "123456" << 6 << 0;
        QTest::newRow("repetitions: paste cut between whole characters")
            << "Число повторений"
            << "5" << QStringList{"Ctrl+A", "paste:abcdefghij"} << "abcdefg" << 7 << 1;
    }

    void editsAtTheLimits() {
        QFETCH(QString, field);
        QFETCH(QString, initial);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        QFETCH(int, boxes);
        const QMap<QString, QKeyCombination> keys = {
            {"Ctrl+A", Qt::CTRL | Qt::Key_A},
            {"Ctrl+Z", Qt::CTRL | Qt::Key_Z},
            {"Ctrl+Shift+Z", Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
            {"Backspace", QKeyCombination(Qt::Key_Backspace)},
            {"End", QKeyCombination(Qt::Key_End)}};
        QLineEdit* edit = Field(field);
        edit->setText(initial);
        edit->setFocus();
        TBoxWatcher watcher;
        for (const QString& step : steps) {
            if (step.startsWith("paste:")) {
                QApplication::clipboard()->setText(step.mid(6));
                QTest::keySequence(edit, QKeySequence::Paste);
            } else {
                QVERIFY2(keys.contains(step), qPrintable(step));
                QTest::keyClick(edit, keys[step].key(), keys[step].keyboardModifiers());
            }
            const QString text = edit->text();
            const auto units = QStringLiteral(" after %1: %2 units, caret %3")
                                   .arg(step)
                                   .arg(text.size())
                                   .arg(edit->cursorPosition());
            QVERIFY2(text.size() <= edit->maxLength(), qPrintable("too long" + units));
            QVERIFY2(text.isValidUtf16(), qPrintable("half a character" + units));
            QVERIFY2(edit->cursorPosition() <= text.size(),
                     qPrintable("caret past the end" + units));
            QVERIFY2(!edit->hasSelectedText() ||
                         (edit->selectionStart() >= 0 && edit->selectionEnd() <= text.size()),
                     qPrintable("selection outside the text" + units));
        }
        QCOMPARE(edit->text(), expected);
        QCOMPARE(edit->cursorPosition(), expectedCaret);
        QCOMPARE(watcher.boxes.size(), boxes);
        for (const TShownBox& box : watcher.boxes) QCOMPARE(box.text, kEmptyConversion);
    }

    // ---- The commands from their buttons -------------------------------------------

    void commands_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("calculate sum") << "RadioButton1"
                                       << "Button1" << kSum << kC;
        QTest::newRow("time sum") << "RadioButton1"
                                  << "Button5" << kSum << kC;
        QTest::newRow("calculate division") << "RadioButton4"
                                            << "Button1" << kRemainder << kQuotient;
        QTest::newRow("time division") << "RadioButton4"
                                       << "Button5" << kRemainder << kQuotient;
        // The comparison reads C although its field is hidden.
        QTest::newRow("calculate comparison") << "RadioButton6"
                                              << "Button1"
                                              << "a больше b" << kC;
        QTest::newRow("time comparison") << "RadioButton6"
                                         << "Button5" << kA << kC;
    }

    void commands() {
        QFETCH(QString, operation);
        QFETCH(QString, button);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TBoxWatcher watcher;
        Click(operation);
        Click(button);
        QVERIFY(watcher.boxes.isEmpty());
        QCOMPARE(Edit("Edit4")->text(), first);
        QCOMPARE(Edit("Edit5")->text(), second);
        QCOMPARE(Edit("Edit6")->text(), QStringLiteral("90"));
        QCOMPARE(Edit("Edit7")->text(), QStringLiteral("70"));
        QCOMPARE(Edit("Edit8")->text(), QStringLiteral("90"));
        QCOMPARE(Edit("Edit4")->cursorPosition(), 0);  // the first digits in view
        if (button == "Button5")
            QVERIFY(QRegularExpression("^[0-9]+:[0-9]+$").match(Edit("Edit9")->text()).hasMatch());
        else
            QVERIFY(Edit("Edit9")->text().isEmpty());
    }

    // A refused operation reaches the error box after the counts are written;
    // the program goes on.
    void refusal() {
        TBoxWatcher watcher;
        SetField("Edit2", "0");
        Click("RadioButton4");
        Click("Button1");
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].title, obolochka::ApplicationTitle());
        QCOMPARE(watcher.boxes[0].text, Q(expected::kZeroDivisor));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(Edit("Edit7")->text(), QStringLiteral("1"));
        QVERIFY(Edit("Edit4")->text().isEmpty());

        SetField("Edit2", "7");
        SetField("Edit1", "50");
        Click("Button1");
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(Edit("Edit4")->text(), QStringLiteral("1"));
        QCOMPARE(Edit("Edit5")->text(), QStringLiteral("7"));
    }

    void refusalLeavesNoOldAnswer_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("good");     // A, B, C of an answer
        QTest::addColumn<QStringList>("refused");  // A, B, C refused
        const QString huge(700, u'7');
        const auto row = [](const char* name, const char* op, const char* command, QStringList good,
                            QStringList refused) {
            QTest::newRow(name) << QString(op) << QString(command) << good << refused;
        };
        row("difference, C emptied", "Вычесть", "Вычислить", {"3", "7", "10"}, {"3", "7", ""});
        row("division by zero", "Целочисленное деление", "Вычислить", {"50", "7", ""},
            {"50", "0", ""});
        row("700-digit A", "Сложить", "Вычислить", {"1", "2", ""}, {huge, "2", ""});
        row("timed, zero modulus", "Умножение по модулю", "Время выполнения", {"3", "4", "5"},
            {"3", "4", ""});
        row("timed, 700-digit B", "Целочисленное деление", "Время выполнения", {"50", "7", ""},
            {"50", huge, ""});
    }

    // A refusal right after an answer empties both answer fields before its
    // box shows (and after timing the time, its hint back to the stored one),
    // so that no answer to other numbers stands beside the refused ones.
    void refusalLeavesNoOldAnswer() {
        QFETCH(QString, operation);
        QFETCH(QString, command);
        QFETCH(QStringList, good);
        QFETCH(QStringList, refused);
        const bool timed = command == "Время выполнения";
        TBoxWatcher watcher;
        watcher.beside = {Field("Ответ"), Field("Частное"), Field("Измеренное время")};
        Radio(operation)->click();
        Field("Число повторений")->setText("3");
        const auto enter = [this](const QStringList& numbers) {
            Field("Число A")->setText(numbers[0]);
            Field("Число B")->setText(numbers[1]);
            Field("Число C")->setText(numbers[2]);
        };
        enter(good);
        Button("Время выполнения")->click();  // a time and its hint, whichever command follows
        Button(command)->click();
        QVERIFY(watcher.boxes.isEmpty());
        QVERIFY(!Field("Ответ")->text().isEmpty());
        QVERIFY(!Field("Частное")->text().isEmpty());
        QVERIFY(!Field("Измеренное время")->text().isEmpty());
        QVERIFY(Field("Измеренное время")->toolTip() != kTimeHint);

        enter(refused);
        Button(command)->click();
        QCOMPARE(watcher.boxes.size(), 1);
        const QStringList emptied = timed ? QStringList{"", "", ""}
                                          : QStringList{"", "", Field("Измеренное время")->text()};
        QCOMPARE(watcher.boxes[0].shownBeside, emptied);  // already while the box showed
        QCOMPARE(QStringList({Field("Ответ")->text(), Field("Частное")->text(),
                              Field("Измеренное время")->text()}),
                 emptied);
        QCOMPARE(Field("Измеренное время")->toolTip() == kTimeHint, timed);
        QCOMPARE(Field("Число символов A")->text(), QString::number(refused[0].size()));
    }

    // A repetition count that is no number changes nothing but the counts.
    void conversionErrorKeepsTheAnswers() {
        TBoxWatcher watcher;
        Button("Время выполнения")->click();
        const QStringList before = {Field("Ответ")->text(), Field("Частное")->text(),
                                    Field("Измеренное время")->text(),
                                    Field("Измеренное время")->toolTip()};
        QVERIFY(!before[0].isEmpty());
        Field("Число повторений")->selectAll();
        QTest::keyClick(Field("Число повторений"), Qt::Key_Backspace);  // a box of its own
        Field("Число A")->setText("12");
        Button("Время выполнения")->click();
        QCOMPARE(watcher.boxes.size(), 2);
        QCOMPARE(watcher.boxes[1].text, kEmptyConversion);
        QCOMPARE(
            QStringList({Field("Ответ")->text(), Field("Частное")->text(),
                         Field("Измеренное время")->text(), Field("Измеренное время")->toolTip()}),
            before);
        QCOMPARE(Field("Число символов A")->text(), QStringLiteral("2"));
    }

    // ---- A timing run under the user's control -------------------------------------

    // A long run: the dialog shows its progress while the window repaints but
    // takes no input; Cancel stops it part way, and the window shows the time
    // and the result of the repetitions run and says that it was cancelled.
    void timingRunCancelled() {
        TBoxWatcher boxes;
        const QString a = Digits617("9876543210"), b = Digits617("1357924680"),
                      c = Digits617("2468013579");
        Field("Число A")->setText(a);
        Field("Число B")->setText(b);
        Field("Число C")->setText(c);
        Radio("Возведение в степень")->click();
        Field("Число повторений")->setText("1000000");

        TRunWatcher run(form_.get(), 900);
        QTest::mouseClick(Button("Время выполнения"), Qt::LeftButton);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(run.sawDialog);
        QVERIFY(run.cancelled);

        // The dialog showed how far the run was, of N, with the time so far.
        QVERIFY(!run.progressTexts.isEmpty());
        const QString last = run.progressTexts.last();
        QVERIFY2(
            QRegularExpression("Выполнено повторений: \\d+ из 1000000\n").match(last).hasMatch(),
            qPrintable(last));
        QVERIFY2(last.contains(QRegularExpression("\nПрошло времени: [0-9,]+ (мс|с)\n")),
                 qPrintable(last));
        QCOMPARE(run.barMaximum, 1000000);
        // The estimate of the time left: none in the run's first second, then
        // one from the rate so far (this run would take many minutes).
        QVERIFY(!run.estimates.isEmpty());
        QVERIFY2(run.estimates.first().second.isEmpty(), qPrintable(run.estimates.first().second));
        const QString estimate = run.estimates.last().second;
        QVERIFY2(QRegularExpression("^Осталось времени: ≈ (\\d+ с|\\d+ мин|\\d+ ч( \\d+ мин)?)$")
                     .match(estimate)
                     .hasMatch(),
                 qPrintable(estimate));
        QVERIFY2(last.contains(estimate + u'\n'), qPrintable(last));

        // It repainted, and nothing typed or clicked meanwhile reached it.
        QVERIFY(run.paintsAfterUpdate > 0);
        QCOMPARE(Field("Число A")->text(), a);
        QVERIFY(Radio("Возведение в степень")->isChecked());

        // The time of the repetitions run, and the hint that says how many.
        QLineEdit* time = Field("Измеренное время");
        QVERIFY2(QRegularExpression("^\\d+:\\d+$").match(time->text()).hasMatch(),
                 qPrintable(time->text()));
        const QString hint = time->toolTip();
        QVERIFY2(hint.startsWith(kTimeHint + "\nИзмерение отменено: время и результат — по "
                                             "выполненным повторениям\n"),
                 qPrintable(hint));
        const auto done =
            QRegularExpression("\nВыполнено повторений: (\\d+) из 1000000\n").match(hint);
        QVERIFY2(done.hasMatch(), qPrintable(hint));
        QVERIFY(done.captured(1).toLongLong() >= 1);
        QVERIFY(done.captured(1).toLongLong() < 1000000);
        QVERIFY2(QRegularExpression("\nВремя одной операции: [0-9,]+ (нс|мкс|мс|с)\n"
                                    "Операций в секунду: [0-9 ,]+\n"
                                    "Замеры по длинам: Ctrl\\+L$")
                     .match(hint)
                     .hasMatch(),
                 qPrintable(hint));
        QCOMPARE(AccessibleText(time, QAccessible::Description), hint);

        // The dialog stays, modal, as the run's report: the cancellation line,
        // the repetitions, the time of the field in seconds, the figures.
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        QCOMPARE(AccessibleText(dialog, QAccessible::Name),
                 QStringLiteral("Итог измерения времени"));
        const auto* report = Accessible<QLabel>(dialog, QAccessible::StaticText, "Итог измерения");
        const QStringList lines = report->text().split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(
            lines[0],
            QStringLiteral("Измерение отменено: время и результат — по выполненным повторениям"));
        QCOMPARE(lines[1], "Выполнено повторений: " + done.captured(1) + " из 1000000");
        QString seconds = time->text();
        seconds.replace(QRegularExpression(":(\\d+)$"), ",00\\1");
        seconds.replace(QRegularExpression(",0*(\\d{3})$"), ",\\1");
        QCOMPARE(lines[2], "Время выполнения: " + seconds + " с");
        QVERIFY2(hint.contains(u'\n' + lines[3] + u'\n' + lines[4] + u'\n'),
                 qPrintable(report->text()));
        QVERIFY(report->isVisible());
        QTest::qWait(1100);
        QVERIFY(dialog->isVisible());
        QVERIFY(!QToolTip::isVisible());  // no tooltip of the report

        // «Закрыть» has the focus; keys that repeat while held down do not
        // close the report, a fresh Enter does.
        auto* close = Accessible<QPushButton>(dialog, QAccessible::Button, "Закрыть");
        QCOMPARE(QApplication::focusWidget(), close);
        QPointer<QWidget> alive(dialog);
        for (int key :
             {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), int(Qt::Key_Space)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(close, &press);
            QApplication::sendEvent(close, &release);
        }
        QVERIFY(alive && dialog->isVisible());
        // Where the window system does not mark them, repeats come as a
        // release and a press at the same moment.
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            release.setTimestamp(100000);
            press.setTimestamp(100001);
            QApplication::sendEvent(close, &release);
            QApplication::sendEvent(close, &press);
        }
        QVERIFY(alive && dialog->isVisible());
        QTest::keyClick(close, Qt::Key_Return);
        QTRY_VERIFY(alive.isNull());  // closed and gone
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // The result of a repeated power is that of one calculation.
        const QString timed = Field("Ответ")->text();
        QVERIFY(QRegularExpression("^[0-9]+$").match(timed).hasMatch());
        Button("Вычислить")->click();
        QCOMPARE(Field("Ответ")->text(), timed);
    }

    // A watched run that ends by itself: the report's first line says so,
    // and Esc closes it.
    void timingRunFinished() {
        TBoxWatcher boxes;
        Field("Число A")->setText(Digits617("9876543210"));
        Field("Число B")->setText(Digits617("1357924680"));
        Field("Число C")->setText(Digits617("2468013579"));
        Radio("Возведение в степень")->click();
        // Some 1.2 s of powers: time 3, then as many as fill that; twice as
        // many again while a busy machine made the run too short for the dialog.
        Field("Число повторений")->setText("3");
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(Button("Время выполнения"), Qt::LeftButton);
        const double each = std::max<double>(1.0, double(clock.elapsed())) / 3.0;
        QVERIFY(QApplication::activeModalWidget() == nullptr);  // short: no dialog
        int n = std::clamp(int(1200.0 / each), 3, 1000000);
        bool sawDialog = false;
        int ran = 0;
        for (int attempt = 0; attempt < 4 && !sawDialog; ++attempt, n = std::min(2 * n, 1000000)) {
            ran = n;
            Field("Число повторений")->setText(QString::number(n));
            TRunWatcher run(form_.get(), 1000000);
            QTest::mouseClick(Button("Время выполнения"), Qt::LeftButton);
            sawDialog = run.sawDialog;
        }
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(sawDialog);
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        const auto* report = Accessible<QLabel>(dialog, QAccessible::StaticText, "Итог измерения");
        const QStringList lines = report->text().split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("Измерение завершено"));
        QCOMPARE(lines.value(1), QStringLiteral("Выполнено повторений: %1 из %1").arg(ran));
        QVERIFY2(QRegularExpression("^Время выполнения: \\d+,\\d{3} с$")
                     .match(lines.value(2))
                     .hasMatch(),
                 qPrintable(report->text()));
        QPointer<QWidget> alive(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!Field("Измеренное время")->toolTip().contains("отменено"));
    }

    void timingShortRun_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("repetitions");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("figures");
        QTest::newRow("a thousand sums") << "Сложить"
                                         << "1000"
                                         << "Выполнено повторений: 1000 из 1000" << true;
        QTest::newRow("nothing to run") << "Сравнить числа"
                                        << "0"
                                        << "Выполнено повторений: 0 из 0" << false;
    }

    // A run shorter than half a second shows no dialog; its figures are in the
    // time field's hint only.
    void timingShortRun() {
        QFETCH(QString, operation);
        QFETCH(QString, repetitions);
        QFETCH(QString, report);
        QFETCH(bool, figures);
        TBoxWatcher boxes;
        TRunWatcher run(form_.get(), 0);
        Radio(operation)->click();
        Field("Число повторений")->setText(repetitions);
        QTest::mouseClick(Button("Время выполнения"), Qt::LeftButton);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!run.sawDialog);
        QVERIFY(!QToolTip::isVisible());
        QLineEdit* time = Field("Измеренное время");
        QVERIFY(QRegularExpression("^\\d+:\\d+$").match(time->text()).hasMatch());
        const QString hint = time->toolTip();
        QVERIFY2(hint.startsWith(kTimeHint + "\n" + report), qPrintable(hint));
        QCOMPARE(hint.contains("\nВремя одной операции: "), figures);
        QVERIFY(!hint.contains("отменено"));
        QVERIFY2(hint.endsWith("\nЗамеры по длинам: Ctrl+L"), qPrintable(hint));

        // The hint shows when the mouse rests on the field.
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), time->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(time, &event);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), hint);
    }

    // ---- Keyboard -------------------------------------------------------------------

    void enterRunsCommand_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("calculates");
        QTest::addColumn<bool>("times");
        QTest::newRow("Return in A") << "Число A" << int(Qt::Key_Return) << true << false;
        QTest::newRow("keypad Enter in B") << "Число B" << int(Qt::Key_Enter) << true << false;
        QTest::newRow("Return in C") << "Число C" << int(Qt::Key_Return) << true << false;
        QTest::newRow("Return in the repetitions")
            << "Число повторений" << int(Qt::Key_Return) << false << true;
        QTest::newRow("keypad Enter in the repetitions")
            << "Число повторений" << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Return in the answer") << "Ответ" << int(Qt::Key_Return) << false << false;
    }

    void enterRunsCommand() {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(bool, calculates);
        QFETCH(bool, times);
        TBoxWatcher boxes;
        QLineEdit* edit = Field(field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(Field("Ответ")->text(), calculates || times ? kSum : QString());
        QCOMPARE(!Field("Измеренное время")->text().isEmpty(), times);
    }

    // ---- Reading the results ----------------------------------------------------------

    void longResultFromItsStart_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // (10^313 - 1)^2 = 10^626 - 2 * 10^313 + 1: 626 digits.
        const QString nines(313, u'9');
        const QString square = QString(312, u'9') + u'8' + QString(312, u'0') + u'1';
        QTest::newRow("product, calculated") << "Умножить"
                                             << "Вычислить" << nines << nines << "Ответ" << square;
        QTest::newRow("product, timed")
            << "Умножить"
            << "Время выполнения" << nines << nines << "Ответ" << square;
        QTest::newRow("quotient") << "Целочисленное деление"
                                  << "Вычислить" << QString(626, u'9') << "3"
                                  << "Частное" << QString(626, u'3');
    }

    // A 626-digit result shows its first digits, after every command that
    // writes it, and select-all and copy give its plain digits.
    void longResultFromItsStart() {
        QFETCH(QString, operation);
        QFETCH(QString, command);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TBoxWatcher boxes;
        Radio(operation)->click();
        Field("Число A")->setText(a);
        Field("Число B")->setText(b);
        QLineEdit* result = Field(field);
        for (int round = 0; round < 2; ++round) {
            Button(command)->click();
            QVERIFY(boxes.boxes.isEmpty());
            QCOMPARE(result->text(), expected);
            QCOMPARE(result->cursorPosition(), 0);
            // The view starts at the first digit: the caret stands at the left edge.
            const QRect caret = result->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(caret.center().x() < 10, qPrintable(QString::number(caret.x())));
            // The user reads on to the end; the same result written again shows its start.
            result->setFocus();
            QTest::keyClick(result, Qt::Key_End);
            QCOMPARE(result->cursorPosition(), expected.size());
        }
        result->setFocus();
        QTest::keySequence(result, QKeySequence::SelectAll);
        QCOMPARE(result->selectedText(), expected);
        QTest::keySequence(result, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    // ---- A long number, whole -------------------------------------------------------

    void wholeNumber_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("heading");
        // 626 digits: 2 in the first group, then 208 groups of three.
        QString digits;
        for (int i = 0; i < 626; ++i) digits += QChar(u'0' + (i * 7 + 3) % 10);
        QTest::newRow("A") << "Число A"
                           << "Сложить" << digits << "Число A: 626 цифр";
        QTest::newRow("B") << "Число B"
                           << "Сложить" << QString(301, u'5') << "Число B: 301 цифра";
        QTest::newRow("C") << "Число C"
                           << "Сложить" << QStringLiteral("1234") << "Число C: 4 цифры";
        // 10^626 - 1 + 0: the answer's 626 nines; the quotient's 313 of them.
        QTest::newRow("answer") << "Ответ"
                                << "Сложить" << QString(626, u'9') << "Ответ: 626 цифр";
        QTest::newRow("quotient") << "Частное"
                                  << "Целочисленное деление" << QString(626, u'9')
                                  << "Частное: 626 цифр";
    }

    // Each wide field's context menu opens "Число целиком": every digit, in
    // groups of three from the last, its count; a copy gives plain digits;
    // the window keeps the number it opened with and changes nothing; Esc
    // closes it.
    void wholeNumber() {
        QFETCH(QString, field);
        QFETCH(QString, operation);
        QFETCH(QString, number);
        QFETCH(QString, heading);
        TBoxWatcher boxes;
        Radio(operation)->click();
        QLineEdit* edit = Field(field);
        if (field == "Ответ" || field == "Частное") {
            Field("Число A")->setText(number);
            Field("Число B")->setText(field == "Ответ" ? QStringLiteral("0") : QStringLiteral("1"));
            Field("Число C")->setText(QString());
            Button("Вычислить")->click();
        } else {
            edit->setText(number);
        }
        QCOMPARE(edit->text(), number);
        QVERIFY(boxes.boxes.isEmpty());

        const TMenuSeen menu = ContextMenu(edit, "Показать целиком…");
        QVERIFY2(menu.enabled.contains("Показать целиком…"), qPrintable(menu.texts.join(u'|')));
        QWidget* window = ShownWindow("Число целиком");
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle(), QStringLiteral("Число целиком"));
        QCOMPARE(edit->text(), number);  // opening it changed nothing
        QCOMPARE(Accessible<QLabel>(window, QAccessible::StaticText, "Число цифр")->text(),
                 heading);
        auto* view = Accessible<QPlainTextEdit>(window, QAccessible::EditableText, "Цифры числа");
        QVERIFY(view->isReadOnly());
        const QString shown = view->toPlainText();
        QCOMPARE(QString(shown).remove(u' '), number);
        const qsizetype lead = number.size() % 3 == 0 ? 3 : number.size() % 3;
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{%1}( \\d{3})*$").arg(lead))
                     .match(shown)
                     .hasMatch(),
                 qPrintable(shown));
        // Wrapped to the window's width: no line wider than the view.
        view->setFocus();
        QVERIFY(view->document()->size().width() <= view->viewport()->width() + 1);

        // All of it, and a part across a group space, copy as plain digits.
        QTest::keySequence(view, QKeySequence::SelectAll);
        QTest::keySequence(view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), number);
        if (number.size() >= 7) {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(static_cast<int>(lead) - 1);
            cursor.setPosition(static_cast<int>(lead) + 6, QTextCursor::KeepAnchor);  // d_ddd_d
            view->setTextCursor(cursor);
            QTest::keySequence(view, QKeySequence::Copy);
            QCOMPARE(QApplication::clipboard()->text(), number.mid(lead - 1, 5));
        }

        // Typing in it changes nothing; the main window may change meanwhile
        // without changing it.
        QTest::keyClicks(view, "12");
        QCOMPARE(view->toPlainText(), shown);
        Field("Число A")->setText("7");
        Button("Вычислить")->click();
        QCOMPARE(view->toPlainText(), shown);

        QPointer<QWidget> alive(window);
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
    }

    // The entry is there but disabled while the field is empty.
    void wholeNumberOfEmptyField() {
        QVERIFY(Field("Ответ")->text().isEmpty());
        const TMenuSeen menu = ContextMenu(Field("Ответ"), "Показать целиком…");
        QVERIFY(menu.texts.contains("Показать целиком…"));
        QVERIFY(!menu.enabled.contains("Показать целиком…"));
        QVERIFY(ShownWindow("Число целиком") == nullptr);

        // A number field left empty by a paste whose characters all drop.
        QLineEdit* a = Field("Число A");
        a->setFocus();
        a->selectAll();
        QApplication::clipboard()->setText("abc");
        QTest::keySequence(a, QKeySequence::Paste);
        QVERIFY(a->text().isEmpty());
        const TMenuSeen dropped = ContextMenu(a, "Показать целиком…");
        QVERIFY(dropped.texts.contains("Показать целиком…"));
        QVERIFY(!dropped.enabled.contains("Показать целиком…"));
        QVERIFY(ShownWindow("Число целиком") == nullptr);
    }

    // ---- Qt's own texts in Russian ----------------------------------------------------

    // The fields' context menus speak Russian whatever the locale (the test
    // runs with the C locale).
    void qtTextsInRussian() {
        const TMenuSeen menu = ContextMenu(Field("Число A"));
        for (const char* entry : {"Отменить действие", "Копировать", "Вставить", "Выделить всё"})
            QVERIFY2(menu.texts.contains(QString::fromUtf8(entry)),
                     qPrintable(menu.texts.join(u'|')));
        QVERIFY(!menu.texts.contains("Copy"));
    }

    // ---- Accessibility ------------------------------------------------------------

    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("control");
        const auto edit = int(QAccessible::EditableText), radio = int(QAccessible::RadioButton),
                   button = int(QAccessible::Button);
        const struct {
            const char* name;
            int role;
            const char* control;
        } rows[] = {
            {"Число A", edit, "Edit1"},
            {"Число B", edit, "Edit2"},
            {"Число C", edit, "Edit3"},
            {"Ответ", edit, "Edit4"},
            {"Частное", edit, "Edit5"},
            {"Число символов A", edit, "Edit6"},
            {"Число символов B", edit, "Edit7"},
            {"Число символов C", edit, "Edit8"},
            {"Измеренное время", edit, "Edit9"},
            {"Число повторений", edit, "Edit10"},
            {"Сложить", radio, "RadioButton1"},
            {"Вычесть", radio, "RadioButton2"},
            {"Умножить", radio, "RadioButton3"},
            {"Целочисленное деление", radio, "RadioButton4"},
            {"Возведение в степень", radio, "RadioButton5"},
            {"Сравнить числа", radio, "RadioButton6"},
            {"Умножение по модулю", radio, "RadioButton7"},
            {"Время выполнения", button, "Button5"},
            {"Вычислить", button, "Button1"},
            {"Выход", button, "Button2"},
            {"Задание параметров", int(QAccessible::Grouping), "GroupBox1"},
            {"Выбор действие", int(QAccessible::Grouping), "GroupBox2"},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << QString(row.name) << row.role << QString(row.control);
    }

    // Every control has a name a screen reader reads, unique within its role,
    // and a description; the tests above find the controls by these names.
    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, control);
        auto* widget = Accessible<QWidget>(form_.get(), QAccessible::Role(role), name);
        QCOMPARE(widget->objectName(), control);
        QVERIFY2(!AccessibleText(widget, QAccessible::Description).isEmpty(), qPrintable(control));
    }

    // ---- Looks on any desktop ----------------------------------------------------------

    void darkDesktop_data() {
        QTest::addColumn<bool>("beforeTheWindow");
        QTest::newRow("dark theme at start") << true;
        QTest::newRow("switched to dark while running") << false;
    }

    // Under a dark theme the text on the sky blue and on the wide fields'
    // grey stays dark; the fields in the desktop's colours follow the theme.
    void darkDesktop() {
        QFETCH(bool, beforeTheWindow);
        const QPalette dark = DarkPalette();
        const TAppPalette theme(dark);
        if (beforeTheWindow)
            QVERIFY(NewWindow());
        else
            QCoreApplication::processEvents();  // the change reaches the widgets as posted events
        const QColor black(0, 0, 0), sky(166, 202, 240), grey(212, 208, 200);
        for (const char* n : {"GroupBox1", "GroupBox2", "Panel1", "Label1", "Label5", "Label9",
                              "RadioButton1", "RadioButton6"})
            QCOMPARE(Find<QWidget>(n)->palette().color(QPalette::WindowText), black);
        for (const char* n : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"}) {
            QCOMPARE(Edit(n)->palette().color(QPalette::Text), black);
            QCOMPARE(Edit(n)->palette().color(QPalette::Base), grey);
        }
        for (const char* n : {"Edit6", "Edit9", "Edit10"}) {
            QCOMPARE(Edit(n)->palette().color(QPalette::Text), dark.color(QPalette::Text));
            QCOMPARE(Edit(n)->palette().color(QPalette::Base), dark.color(QPalette::Base));
        }
        QCOMPARE(Find<QWidget>("Button1")->palette().color(QPalette::ButtonText),
                 QColor(255, 0, 0));

        // As drawn: dark ink on the sky blue and on the grey.
        Button("Вычислить")->click();
        for (const char* n : {"Label9", "Label4"}) {
            QWidget* label = Find<QWidget>(n);
            const QImage image = label->grab().toImage();
            QVERIFY2(DarkInkOn(image, image.rect(), sky), n);
        }
        QLineEdit* answer = Field("Ответ");
        const QImage image = answer->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRectF inside(QPointF(4, 4) * ratio,
                            QSizeF(answer->width() - 8, answer->height() - 8) * ratio);
        QVERIFY(DarkInkOn(image, inside.toRect(), grey));
    }

    // ---- Size and splitter ---------------------------------------------------------

    void widened() {
        form_->resize(768, 313);
        QTRY_COMPARE(form_->width(), 768);
        for (const char* wide : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"}) {
            QLineEdit* edit = Edit(wide);
            QCOMPARE(edit->x(), 24);
            QCOMPARE(Find<QWidget>("GroupBox1")->width() - (edit->x() + edit->width()), 13);
        }
        for (const char* button : {"Button5", "Button1", "Button2"}) {
            auto* b = Find<QWidget>(button);
            QCOMPARE(b->width(), 113);
            QCOMPARE(Find<QWidget>("Panel1")->width() - (b->x() + b->width()), 7);
        }
        QCOMPARE(Find<QWidget>("Panel1")->geometry(), QRect(0, 193, 768, 120));
        QCOMPARE(Find<QWidget>("Splitter1")->geometry(), QRect(0, 185, 768, 8));
        QCOMPARE(Edit("Edit10")->geometry(), QRect(272, 36, 97, 21));  // not anchored

        // Back to the stored size: the stored geometry again.
        form_->resize(568, 313);
        QTRY_COMPARE(Edit("Edit1")->width(), 531);
        QCOMPARE(Find<QWidget>("Button1")->x(), 448);
    }

    void sizeLimits() {
        form_->resize(700, 500);
        QTRY_COMPARE(form_->width(), 700);
        QCOMPARE(form_->height(), 313);
        form_->resize(300, 200);
        QTRY_COMPARE(form_->size(), QSize(568, 313));
    }

    void splitter_data() {
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("bandTop");
        QTest::addColumn<int>("height");
        QTest::newRow("a little down") << 20 << 205 << 205;
        QTest::newRow("up to 31 px") << -154 << 31 << 31;
        QTest::newRow("up to 30 px closes") << -155 << 30 << 0;
        QTest::newRow("far up closes") << -400 << 30 << 0;
        QTest::newRow("down until the panel keeps 30 px") << 200 << 275 << 275;
    }

    // While dragged the bar shows a band where the border will go and nothing
    // moves; on release the group box takes its new height.
    void splitter() {
        QFETCH(int, dy);
        QFETCH(int, bandTop);
        QFETCH(int, height);
        auto* bar = Find<TSplitter>("Splitter1");
        QCOMPARE(bar->cursor().shape(), Qt::SplitVCursor);
        SendMouse(bar, QEvent::MouseButtonPress, {100, 4});
        SendMouse(bar, QEvent::MouseMove, {100, 4 + dy});
        QVERIFY(bar->band()->isVisible());
        QCOMPARE(bar->band()->geometry(), QRect(0, bandTop, 568, 8));
        QCOMPARE(Find<QWidget>("GroupBox1")->height(), 185);
        SendMouse(bar, QEvent::MouseButtonRelease, {100, 4 + dy});
        QVERIFY(!bar->band()->isVisible());
        QCOMPARE(Find<QWidget>("GroupBox1")->geometry(), QRect(0, 0, 568, height));
        QCOMPARE(bar->geometry(), QRect(0, height, 568, 8));
        QCOMPARE(Find<QWidget>("Panel1")->geometry(), QRect(0, height + 8, 568, 313 - height - 8));
        QCOMPARE(form_->height(), 313);
    }

    void splitterReopens() {
        auto* bar = Find<TSplitter>("Splitter1");
        SendMouse(bar, QEvent::MouseButtonPress, {10, 4});
        SendMouse(bar, QEvent::MouseButtonRelease, {10, -300});
        QCOMPARE(Find<QWidget>("GroupBox1")->height(), 0);
        // Closed, it opens only when dragged past the least height.
        SendMouse(bar, QEvent::MouseButtonPress, {10, 4});
        SendMouse(bar, QEvent::MouseButtonRelease, {10, 4 + 25});
        QCOMPARE(Find<QWidget>("GroupBox1")->height(), 0);
        SendMouse(bar, QEvent::MouseButtonPress, {10, 4});
        SendMouse(bar, QEvent::MouseButtonRelease, {10, 4 + 120});
        QCOMPARE(Find<QWidget>("GroupBox1")->height(), 120);
        QCOMPARE(Find<QWidget>("Panel1")->geometry(), QRect(0, 128, 568, 185));
    }

    // ---- The error box and the title -----------------------------------------------

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conversion") << "'12x' is not a valid integer value"
                                    << "'12x' is not a valid integer value.";
        QTest::newRow("ends in a stop") << "делитель равен нулю."
                                        << "делитель равен нулю.";
        QTest::newRow("Cyrillic letter") << "ошибка"
                                         << "ошибка.";
        QTest::newRow("digit") << "2^2080"
                               << "2^2080.";
        QTest::newRow("slash, just above the stop") << "a/"
                                                    << "a/.";
        QTest::newRow("bracket, below the stop") << "(2^2080)"
                                                 << "(2^2080)";
        QTest::newRow("hyphen, just below the stop") << "a-"
                                                     << "a-";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(obolochka::ErrorBoxText(message), shown);
    }

    void titleFromFileName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/bigcalc"
                               << "bigcalc";
        QTest::newRow("cut at the first dot") << "/opt/BigCalc.bin.old"
                                              << "Bigcalc";
        QTest::newRow("first character kept") << "bIGCALC"
                                              << "bigcalc";
        QTest::newRow("Cyrillic") << "/tmp/КАЛЬКУЛЯТОР.EXE"
                                  << "Калькулятор";
        QTest::newRow("dotted directory") << "/home/a.b/Calc"
                                          << "Calc";
    }

    void titleFromFileName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(obolochka::TitleFromFileName(path), title);
    }

    void applicationTitle() {
        QCOMPARE(obolochka::ApplicationTitle(), QStringLiteral("test_window"));
    }

    // ---- "выход" and Ctrl+Q --------------------------------------------------------------

    void exitEndsProcess_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("выход") << "exit";
        QTest::newRow("Ctrl+Q") << "quit";
    }

    // In a child process: the exit code is 0, the program's finalisation runs
    // and the window gets no close request.
    void exitEndsProcess() {
        QFETCH(QString, how);
        const TChildRun run = RunChildScene(how);
        const QByteArray& out = run.out;
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);
        QVERIFY2(out.contains("finalised"), out.constData());
        QVERIFY2(!out.contains("close"), out.constData());
        QVERIFY2(!out.contains("returned"), out.constData());
    }
};

namespace {

// The child of exitEndsProcess: clicks "выход" on a shown window, or presses
// Ctrl+Q in field A.
class TCloseSpy : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) std::puts("close");
        return false;
    }
};

int RunExitChild(bool byKeyboard) {
    std::atexit([] {
        std::puts("finalised");
        std::fflush(stdout);
    });
    TForm1 window;
    TCloseSpy spy;
    window.installEventFilter(&spy);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 4;
    if (byKeyboard)
        QTest::keyClick(window.findChild<QLineEdit*>("Edit1"), Qt::Key_Q, Qt::ControlModifier);
    else
        QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    std::puts("returned");
    return 3;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString child = qEnvironmentVariable(kChildSceneVariable);
    if (child == QLatin1String("exit") || child == QLatin1String("quit"))
        return RunExitChild(child == QLatin1String("quit"));
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
