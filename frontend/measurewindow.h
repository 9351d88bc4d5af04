// The window «Замеры скорости»: the log of every timing run and sweep point,
// the sweep over lengths, and the chart of time per operation against length
// with each operation's growth exponent. What it measures and computes comes
// from sweep.h and measurelog.h; the window shows it.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "measurelog.h"
#include "sweep.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace obolochka {

// The log as a table: one row per entry, the figures shown as the progress
// dialog shows them, the numbers themselves under Qt::UserRole. Each entry
// keeps the number of the sweep it came from (0 for the main window's runs).
class TMeasureLog : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn {
        Time,
        Operation,
        DigitsA,
        DigitsB,
        DigitsC,
        Repetitions,
        RepetitionsRun,
        Seconds,
        PerOperation,
        PerOperationMax,
        Measurements,
        OperationsPerSecond,
        State,
        Source,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void Add(const TLogEntry& entry, int sweep = 0);
    void Clear();
    const std::vector<TLogEntry>& Entries() const { return entries_; }
    int SweepOf(int row) const { return sweeps_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TLogEntry> entries_;
    std::vector<int> sweeps_;
};

class TMeasureWindow : public QWidget {
    Q_OBJECT

public:
    // A top-level window (parent only ties their lives) that shows log.
    TMeasureWindow(TMeasureLog* log, QWidget* parent);
    ~TMeasureWindow() override;

    // Chooses the sweep's operation, unless a sweep runs.
    void ChooseOperation(TOperation op);
    // From «Замерить по длинам» until the last point, the cancel or the close.
    bool SweepRunning() const { return sweeping_; }
    // Asks a running sweep's worker to stop and waits for it (within a chunk
    // of repetitions); the points done stay in the log.
    void StopSweep();
    // Pauses a running sweep while the main window measures, and resumes it.
    void PauseSweep();
    void ResumeSweep();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeSweepControls();
    QWidget* MakeLogButtons();
    void StartOrCancel();
    void StartSweep();
    void StartPoint();
    void WatchSweep();
    void JoinPoint();
    void NoteLeftOut(int length);
    void FinishSweep();
    void ShowProgress();
    void ShowOperandRule();
    void RebuildChart();
    void CopyCsv();
    void CopySelectedRows();
    void SaveCsv();
    void SaveChart();
    void ClearLog();

    TMeasureLog* log_;
    QComboBox* operation_;
    QSpinBox* from_;
    QSpinBox* to_;
    QSpinBox* points_;
    QDoubleSpinBox* secondsPerPoint_;
    QSpinBox* measurements_;
    QSpinBox* seed_;
    QLabel* rule_;
    QPushButton* start_;
    QLabel* progress_;
    QLabel* notes_;
    QChart* chart_;
    QChartView* chartView_;
    QCheckBox* logAxes_;
    QTableView* table_;
    QTimer* sweepTimer_;

    // The running sweep: a worker thread per point, joined before the
    // window reads its point.
    bool sweeping_ = false;
    int sweepCount_ = 0;
    int pointsDone_ = 0;
    TSweepSettings running_;
    std::vector<int> lengths_;
    std::size_t next_ = 0;  // the index in lengths_ of the point being measured
    std::unique_ptr<TSweepControl> control_;
    std::thread worker_;
    std::atomic<bool> pointDone_{false};
    std::optional<TSweepPoint> result_;
};

// What the main window keeps of the measurements from start-up: the log, and
// the window once it has been opened.
class TMeasurements : public QObject {
    Q_OBJECT

public:
    explicit TMeasurements(QWidget* mainWindow);

    TMeasureLog* Log() const { return log_; }
    // Null until first opened.
    TMeasureWindow* Window() const { return window_; }
    // Shows and raises the window, made the first time with the sweep's
    // operation set to op.
    void Open(TOperation op);
    // A timing run of the main window: its entry in the log.
    void AddTimingRun(const TTimingRun& run, const TCommandTexts& t);

    // While it lives a running sweep measures nothing (only one measurement
    // at a time); the point it was at is measured again afterwards.
    class TPause {
    public:
        explicit TPause(TMeasureWindow* window);
        ~TPause();
        TPause(const TPause&) = delete;
        TPause& operator=(const TPause&) = delete;

    private:
        TMeasureWindow* window_;
    };
    TPause PauseSweep() const { return TPause(window_); }

private:
    QWidget* mainWindow_;
    TMeasureLog* log_;
    TMeasureWindow* window_ = nullptr;
};

}  // namespace obolochka
