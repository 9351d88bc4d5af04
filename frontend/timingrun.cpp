#include "timingrun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <thread>

namespace obolochka {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The events by which a user changes something: keys, shortcuts, the mouse's
// buttons and moves, the wheel, touch, drops and input methods. Hover, enter
// and leave pass, so that hints still show.
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

// While it lives, user input reaches the widgets of one dialog only, however
// it comes (from the desktop or sent by a program), and a request to close
// the guarded window is refused. Events for QWindow objects pass: Qt hands
// them on to their widgets, where they are judged.
class TInputGuard : public QObject {
public:
    TInputGuard(QWidget* window, QWidget* dialog) : window_(window), dialog_(dialog) {
        qApp->installEventFilter(this);
    }
    ~TInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Close && receiver == window_) {
            event->ignore();
            return true;
        }
        if (!IsUserInput(event) || receiver->isWindowType()) return false;
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        return widget == nullptr || widget->window() != dialog_;
    }

private:
    QWidget* window_;
    QWidget* dialog_;
};

}  // namespace

// ---- The progress dialog ------------------------------------------------------

TTimingDialog::TTimingDialog(long long repetitions, QWidget* parent)
    : QDialog(parent),
      repetitions_(repetitions),
      done_(new QLabel),
      bar_(new QProgressBar),
      elapsed_(new QLabel),
      remaining_(new QLabel),
      perOperation_(new QLabel),
      report_(new QLabel),
      cancel_(new QPushButton(QStringLiteral("Отмена"))),
      close_(new QPushButton(QStringLiteral("Закрыть"))) {
    setWindowTitle(QStringLiteral("Время выполнения"));
    setAccessibleName(QStringLiteral("Ход измерения времени"));
    setWindowModality(Qt::ApplicationModal);

    bar_->setRange(0, static_cast<int>(std::min<long long>(repetitions, INT_MAX)));
    // Screen readers read the labels by their texts as they change, the bar
    // by its name and value.
    bar_->setAccessibleName(QStringLiteral("Выполнено повторений"));
    // Enter, held down from starting the run, must not cancel it.
    cancel_->setAutoDefault(false);
    cancel_->setAccessibleName(QStringLiteral("Отмена"));
    cancel_->setAccessibleDescription(
        QStringLiteral("Остановить измерение: время и результат будут по выполненным повторениям"));
    connect(cancel_, &QPushButton::clicked, this, &TTimingDialog::reject);
    // The keys reach the focused button first, the dialog after it.
    for (QObject* keys : {static_cast<QObject*>(this), static_cast<QObject*>(cancel_),
                          static_cast<QObject*>(close_)})
        keys->installEventFilter(this);
    remaining_->setAccessibleName(QStringLiteral("Осталось времени"));
    report_->setAccessibleName(QStringLiteral("Итог измерения"));
    report_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    report_->hide();
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    close_->setAccessibleDescription(QStringLiteral("Закрыть итог измерения"));
    close_->hide();
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    // Room for the longest texts, so that the dialog keeps its size.
    done_->setMinimumWidth(done_->fontMetrics().horizontalAdvance(
        FromUtf8(RepetitionsLine(repetitions, repetitions))));
    perOperation_->setMinimumHeight(2 * perOperation_->fontMetrics().lineSpacing());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report_);
    layout->addWidget(done_);
    layout->addWidget(bar_);
    layout->addWidget(elapsed_);
    layout->addWidget(remaining_);
    layout->addWidget(perOperation_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ShowProgress(0, 0);
}

void TTimingDialog::ShowProgress(long long done, long long milliseconds) {
    done_->setText(FromUtf8(RepetitionsLine(done, repetitions_)));
    bar_->setValue(static_cast<int>(std::min<long long>(done, bar_->maximum())));
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    elapsed_->setText(QStringLiteral("Прошло времени: ") + FromUtf8(FormatDuration(seconds)));
    const std::string left = RemainingEstimate(done, repetitions_, seconds);
    remaining_->setText(left.empty() ? QString()
                                     : QStringLiteral("Осталось времени: ") + FromUtf8(left));
    perOperation_->setText(FromUtf8(PerOperationLines(done, seconds)));
}

void TTimingDialog::ShowReport(const QString& report) {
    reporting_ = true;
    setAccessibleName(QStringLiteral("Итог измерения времени"));
    // The report keeps the dialog's width; a longer line wraps.
    report_->setWordWrap(true);
    report_->setFixedWidth(bar_->width());
    setAttribute(Qt::WA_DeleteOnClose);
    for (QWidget* progress : {static_cast<QWidget*>(done_), static_cast<QWidget*>(bar_),
                              static_cast<QWidget*>(elapsed_), static_cast<QWidget*>(remaining_),
                              static_cast<QWidget*>(perOperation_), static_cast<QWidget*>(cancel_)})
        progress->hide();
    report_->setText(report);
    report_->show();
    close_->setDefault(true);
    close_->show();
    show();
    raise();
    activateWindow();
    close_->setFocus(Qt::OtherFocusReason);
}

bool TTimingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A key held down repeats as presses marked as such or, where the window
    // system gives no such mark in time, as a release and a press at the
    // same moment.
    const bool repeats =
        key->isAutoRepeat() || (event->type() == QEvent::KeyPress && key->key() == lastRelease_ &&
                                key->timestamp() - lastReleaseTime_ <= kRepeatGap);
    if (event->type() == QEvent::KeyRelease) {
        lastRelease_ = key->key();
        lastReleaseTime_ = key->timestamp();
    }
    return reporting_ && repeats;
}

void TTimingDialog::done(int result) {
    if (reporting_) QDialog::done(result);
}

void TTimingDialog::reject() {
    if (reporting_) {
        QDialog::reject();
        return;
    }
    if (!cancel_->isEnabled()) return;
    cancel_->setEnabled(false);
    cancel_->setText(QStringLiteral("Останавливается…"));
    emit cancelRequested();
}

// ---- The run ----------------------------------------------------------------------

std::unique_ptr<TTimingDialog> RunWatched(TTimingRun& run, QWidget* window) {
    std::atomic<long long> progress{run.done};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;

    auto owned = std::make_unique<TTimingDialog>(run.repetitions, window);
    TTimingDialog& dialog = *owned;
    const auto connection = QObject::connect(&dialog, &TTimingDialog::cancelRequested, &dialog,
                                             [&cancel] { cancel.store(true); });
    const TInputGuard guard(window, &dialog);

    // The window's thread looks at the atomics on a timer: often while the
    // run may still be a short one, so that its end is not kept waiting, and
    // at the dialog's pace once the dialog shows.
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer tick;
    bool shown = false;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (finished.load()) {
            loop.quit();
            return;
        }
        if (clock.elapsed() < kProgressDelay) return;
        dialog.ShowProgress(progress.load(), clock.elapsed());
        if (!shown) {
            dialog.show();
            tick.setInterval(kProgressInterval);
        }
        shown = true;
    });

    // From its start until join() the worker alone touches run and failure,
    // and it touches nothing of Qt; join() hands them back.
    clock.start();
    tick.start(kEndPollInterval);
    std::thread worker([&run, &progress, &cancel, &finished, &failure] {
        try {
            RunRepetitions(run, rtl::Now, &progress, &cancel);
        } catch (...) { failure = std::current_exception(); }
        finished.store(true);
    });
    loop.exec();

    // The loop ends when the worker has, or earlier when the application
    // quits; then the run stops after its current chunk.
    cancel.store(true);
    worker.join();
    QObject::disconnect(connection);
    if (failure) std::rethrow_exception(failure);
    if (!shown) owned.reset();
    return owned;
}

}  // namespace obolochka
