// The timing run as the window runs it: the repetitions on a thread of their
// own while the window's thread waits in a local event loop, so that the
// window goes on repainting; a progress dialog with a Cancel button once the
// run has lasted half a second.
#pragma once

#include <QDialog>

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

// The progress dialog of a long timing run: repetitions done of N with a bar,
// the time so far, the time per operation and operations per second so far,
// and Cancel. Cancel, Esc and the window's close button only ask for the run
// to stop; the dialog stays until the run has stopped.
class TTimingDialog : public QDialog {
    Q_OBJECT

public:
    TTimingDialog(long long repetitions, QWidget* parent);

    // Shows done repetitions after the given milliseconds.
    void ShowProgress(long long done, long long milliseconds);

    // Asks for the run to stop (once), and says so on the button.
    void reject() override;

signals:
    void cancelRequested();

private:
    long long repetitions_;
    QLabel* done_;
    QProgressBar* bar_;
    QLabel* elapsed_;
    QLabel* perOperation_;
    QPushButton* cancel_;
};

// Runs run's remaining repetitions with RunRepetitions on a worker thread and
// returns when it has stopped: when all have run, or soon after Cancel in the
// progress dialog. Meanwhile the calling (window's) thread runs a local event
// loop in which window takes no user input (it repaints, shows hints, and
// only the dialog, which shows once the run has lasted kProgressDelay, takes
// input). The worker owns run until it ends and touches nothing of Qt; the
// threads share only atomics.
// Returns whether the progress dialog was shown.
bool RunWatched(TTimingRun& run, QWidget* window);

}  // namespace obolochka
