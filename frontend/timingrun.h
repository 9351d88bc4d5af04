// The timing run as the window runs it: the repetitions on a thread of their
// own while the window's thread waits in a local event loop, so that the
// window goes on repainting; a progress dialog with a Cancel button once the
// run has lasted half a second.
#pragma once

#include <QDialog>

#include <memory>

#include "commands.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace obolochka {

// How long a run goes before its progress dialog shows, how often the dialog
// is brought up to date, and how often the window looks for the end of a run
// before that, in milliseconds.
inline constexpr int kProgressDelay = 500;
inline constexpr int kProgressInterval = 100;
inline constexpr int kEndPollInterval = 5;
// The longest pause, in milliseconds, between a key's release and its press
// that still counts as the key repeating while held down: no hand lets a key
// go and presses it again as fast.
inline constexpr quint64 kRepeatGap = 5;

// The progress dialog of a long timing run: repetitions done of N with a bar,
// the time so far and an estimate of the time left, the time per operation
// and operations per second so far, and Cancel. Cancel, Esc and the window's
// close button only ask for the run to stop; the dialog stays until the run
// has stopped. Then it becomes the run's report, which stays, modal, until
// the user closes it.
class TTimingDialog : public QDialog {
    Q_OBJECT

public:
    TTimingDialog(long long repetitions, QWidget* parent);

    // Shows done repetitions after the given milliseconds.
    void ShowProgress(long long done, long long milliseconds);

    // Turns the dialog into the report of its ended run: the report's text
    // and "Закрыть", which has the focus; Enter, Esc and the close button
    // close it, and then it deletes itself. Keys that repeat because they
    // are held down (since before the run ended, say) do nothing.
    void ShowReport(const QString& report);

    // During the run asks for it to stop (once), and says so on the button;
    // on the report closes the dialog.
    void reject() override;
    // Closes the dialog, on the report only: during the run it stays.
    void done(int result) override;

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    long long repetitions_;
    bool reporting_ = false;
    int lastRelease_ = 0;  // the key released last, and when
    quint64 lastReleaseTime_ = 0;
    QLabel* done_;
    QProgressBar* bar_;
    QLabel* elapsed_;
    QLabel* remaining_;
    QLabel* perOperation_;
    QLabel* report_;
    QPushButton* cancel_;
    QPushButton* close_;
};

// Runs run's remaining repetitions with RunRepetitions on a worker thread and
// returns when it has stopped: when all have run, or soon after Cancel in the
// progress dialog. Meanwhile the calling (window's) thread runs a local event
// loop in which window takes no user input (it repaints, shows hints, and
// only the dialog, which shows once the run has lasted kProgressDelay, takes
// input). The worker owns run until it ends and touches nothing of Qt; the
// threads share only atomics.
// Returns the progress dialog when it was shown, still on the screen, for
// the caller to turn into the report (ShowReport); nullptr otherwise.
std::unique_ptr<TTimingDialog> RunWatched(TTimingRun& run, QWidget* window);

}  // namespace obolochka
