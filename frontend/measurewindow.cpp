/*
 * Shows a log of speed measurements as a table and a chart, and runs sweeps that measure one
 * operation at a series of number lengths. The log model is the shared state: sweep points and the
 * main window's timing runs both enter it through Add, and its signals make the window redraw the
 * chart from the entries. A sweep is driven from the GUI thread: StartPoint launches a worker
 * thread for one length, the timer's WatchSweep notices that it is done, JoinPoint logs the
 * result, and StartPoint goes on to the next length until FinishSweep restores the controls. The
 * worker's result may be read only after the join, and the worker must be joined before the window
 * or its control object goes away.
 */
#include "measurewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace obolochka {

namespace {

// Text built by the measuring code is a UTF-8 std::string; this turns it into Qt's text for
// labels, cells and the clipboard.
QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// How often the window looks at a running sweep: its progress, and whether
// the point's worker is done, in milliseconds.
constexpr int kSweepPollInterval = 10;

// The chart shows times in microseconds, whose figures read well on a
// logarithmic axis (0,01 … 10 000).
constexpr double kMicroseconds = 1e6;

// One colour per operation, so that an operation keeps its colour however
// the chart is rebuilt. Indexed by the operation's number.
const QColor kOperationColours[] = {
    QColor(0x1f, 0x77, 0xb4),  // Сложить: blue
    QColor(0xff, 0x7f, 0x0e),  // Вычесть: orange
    QColor(0x2c, 0xa0, 0x2c),  // Умножить: green
    QColor(0xd6, 0x27, 0x28),  // Целочисленное деление: red
    QColor(0x94, 0x67, 0xbd),  // Возведение в степень: purple
    QColor(0x8c, 0x56, 0x4b),  // Сравнить числа: brown
    QColor(0x17, 0xa0, 0xb0),  // Умножение по модулю: teal
};

// Operation numbers start at 1 and the array at 0, so number 1 takes the first colour and number 7
// the last. An operation with a higher number needs its own entry in the array, or the index runs
// past the end.
QColor ColourOf(TOperation op) { return kOperationColours[static_cast<int>(op) - 1]; }

// The operations in the order of the operation table.
std::vector<TOperation> AllOperations() {
    std::vector<TOperation> all;
    for (const TOperationRow& row : kOperations) all.push_back(row.operation);
    return all;
}

// "n^1,9": the exponent to one decimal, with a decimal comma.
QString GrowthText(double exponent) {
    // QString::number writes a point whatever the locale, so the replacement always finds it: 1.94
    // becomes "1.9" and then "n^1,9".
    return QStringLiteral("n^") + QString::number(exponent, 'f', 1).replace(u'.', u',');
}

// The window whose sweep is running, for the exit path: "выход" ends the
// process at once, and the point's worker must not outlive the statics it
// uses.
TMeasureWindow* gSweeping = nullptr;

// Runs from std::atexit. StartSweep sets gSweeping and FinishSweep clears it, so an exit with no
// sweep under way has nothing to join here.
void StopSweepAtExit() {
    if (gSweeping != nullptr) gSweeping->StopSweep();
}

}  // namespace

// ---- The log ------------------------------------------------------------------------

void TMeasureLog::Add(const TLogEntry& entry, int sweep) {
    // The new row's index is the current size, announced before the vectors change, as Qt's model
    // protocol requires. Both vectors grow before endInsertRows, because that call emits
    // rowsInserted and the window's handler at once reads the entry and its sweep number by the
    // same index.
    const int row = static_cast<int>(entries_.size());
    beginInsertRows({}, row, row);
    entries_.push_back(entry);
    sweeps_.push_back(sweep);
    endInsertRows();
}

void TMeasureLog::Clear() {
    // A reset rather than a removal of rows: the views drop their state, and modelReset makes the
    // window redraw an empty chart. Both vectors are emptied together so that a row keeps meaning
    // the same entry in each.
    beginResetModel();
    entries_.clear();
    sweeps_.clear();
    endResetModel();
}

int TMeasureLog::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children, hence 0; only the
    // invisible root has the entries as rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TMeasureLog::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMeasureLog::data(const QModelIndex& index, int role) const {
    // Indexes outside the log get an empty value, so the vector access below stays in range.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TLogEntry& e = entries_[static_cast<std::size_t>(index.row())];
    // Words stand left, figures and the time right. The test "State and later" relies on State and
    // Source being the last columns of TColumn; a numeric column added after them would be aligned
    // as text.
    if (role == Qt::TextAlignmentRole)
        return index.column() == Operation || index.column() >= State
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // From here on the two roles share one path: DisplayRole gives formatted text, UserRole the
    // raw number where the two differ.
    if (role != Qt::DisplayRole && role != Qt::UserRole) return {};
    const bool shown = role == Qt::DisplayRole;
    // An entry without this duration gives an empty cell instead of a zero, which would read as a
    // measured value.
    const auto duration = [shown](const std::optional<double>& seconds) -> QVariant {
        if (!seconds) return {};
        return shown ? QVariant(FromUtf8(FormatDuration(*seconds))) : QVariant(*seconds);
    };
    switch (index.column()) {
        case Time:
            return shown ? QVariant(FromUtf8(FormatTimeOfDay(e.timeOfDay))) : QVariant(e.timeOfDay);
        case Operation: return QString::fromUtf8(OperationRow(e.operation).caption);
        case DigitsA: return e.digitsA;
        case DigitsB: return e.digitsB;
        case DigitsC: return e.digitsC ? QVariant(*e.digitsC) : QVariant();
        case Repetitions: return e.repetitions;
        case RepetitionsRun: return e.repetitionsRun;
        case Seconds: return duration(e.seconds);
        case PerOperation: return duration(e.perOperation);
        case PerOperationMax: return duration(e.perOperationMax);
        case Measurements: return e.measurements ? QVariant(*e.measurements) : QVariant();
        // The rate is computed from the entry on request and may be absent, in which case the cell
        // stays empty like a missing duration.
        case OperationsPerSecond: {
            const auto rate = e.OperationsPerSecond();
            if (!rate) return {};
            return shown ? QVariant(FromUtf8(FormatRate(*rate))) : QVariant(*rate);
        }
        case State:
            return e.state == TEntryState::Done ? QStringLiteral("завершено")
                                                : QStringLiteral("отменено");
        case Source:
            return e.source == TEntrySource::Window ? QStringLiteral("окно")
                                                    : QStringLiteral("по длинам");
        default: return {};
    }
}

QVariant TMeasureLog::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The captions follow the order of TColumn, since section indexes them directly. A column
    // inserted into the enum needs its caption at the same place, or the headers after it shift.
    static const char* const kHeaders[ColumnCount] = {
        "Время",      "Операция",           "Цифр A",    "Цифр B",      "Цифр C",
        "Повторений", "Выполнено",          "Замер",     "На операцию", "Наибольшее",
        "Замеров",    "Операций в секунду", "Состояние", "Источник"};
    return QString::fromUtf8(kHeaders[section]);
}

// ---- The window -----------------------------------------------------------------------

TMeasureWindow::TMeasureWindow(TMeasureLog* log, QWidget* parent)
    : QWidget(parent, Qt::Window),
      log_(log),
      chart_(new QChart),
      chartView_(new QChartView(chart_)),
      logAxes_(new QCheckBox(QStringLiteral("Логарифмические оси"))),
      table_(new QTableView),
      sweepTimer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Замеры скорости"));
    setAccessibleName(QStringLiteral("Замеры скорости"));

    chartView_->setAccessibleName(QStringLiteral("График"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(360);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // A sweep's line shows as a line, a main-window run as its square.
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart_->setTitle(QStringLiteral("Время одной операции по длине чисел"));
    // Checked before toggled is connected below, so this does not redraw the chart; the
    // constructor's last step does that once, when everything exists.
    logAxes_->setChecked(true);
    logAxes_->setAccessibleName(QStringLiteral("Логарифмические оси"));

    table_->setModel(log_);
    table_->setAccessibleName(QStringLiteral("Журнал замеров"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    // The splitter takes ownership of the chart view and the table. When the window grows, the
    // chart gets three parts of the added height and the table one.
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(chartView_);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({540, 200});

    // MakeSweepControls creates the input widgets and labels that the slots use, and
    // MakeLogButtons places logAxes_, created above. Both must run before the first slot or chart
    // redraw can touch those members.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeSweepControls());
    layout->addWidget(split, 1);
    layout->addWidget(MakeLogButtons());

    connect(sweepTimer_, &QTimer::timeout, this, &TMeasureWindow::WatchSweep);
    // Each logged entry, from a sweep or from the main window, redraws the chart and brings the
    // newest row into view. Since the model is the only trigger, code that adds entries need not
    // know about the chart.
    connect(log_, &QAbstractItemModel::rowsInserted, this, [this] {
        RebuildChart();
        table_->scrollToBottom();
    });
    connect(log_, &QAbstractItemModel::modelReset, this, &TMeasureWindow::RebuildChart);
    connect(logAxes_, &QCheckBox::toggled, this, &TMeasureWindow::RebuildChart);

    // WidgetShortcut limits the key to the moments when the table itself has the focus, so copying
    // text from a spin box keeps its usual meaning.
    auto* copy = new QShortcut(QKeySequence::Copy, table_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &TMeasureWindow::CopySelectedRows);

    // The static initialiser registers the handler once per process, however many windows are
    // made. Exit handlers and destructors of statics run in reverse order, so statics completed
    // before this point still exist while the handler joins the worker.
    static const bool registered = std::atexit(StopSweepAtExit) == 0;
    (void)registered;

    // At most the screen's free area, less room for the frame, so that the
    // buttons at the bottom stay within reach on a small screen.
    QSize size(1100, 900);
    // On a free area of 1366 × 728 the limit is 1326 × 648, so the window asks for 1100 × 648:
    // each dimension is cut separately.
    if (const QScreen* where = screen())
        size = size.boundedTo(where->availableGeometry().size() - QSize(40, 80));
    resize(size);
    // The log may already hold runs made before the window was first opened; this draws them, or
    // the empty axes.
    RebuildChart();
}

// Destroying a std::thread that is still joinable terminates the program, and the worker writes to
// members of this object, so it has to be joined first.
TMeasureWindow::~TMeasureWindow() { StopSweep(); }

// Builds the input row and the status labels. The signals are connected last, after the operation
// list is filled and rule_ exists, so ShowOperandRule cannot run on a label not yet made; the
// explicit call at the end fills in the first text.
QWidget* TMeasureWindow::MakeSweepControls() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    operation_ = new QComboBox;
    // The operation's number travels as the item's data. StartSweep, ShowOperandRule and
    // ChooseOperation go by it, so neither the item's position nor its caption carries meaning.
    for (TOperation op : AllOperations())
        operation_->addItem(QString::fromUtf8(OperationRow(op).caption), static_cast<int>(op));
    const auto spin = [](int min, int max, int value) {
        auto* s = new QSpinBox;
        s->setRange(min, max);
        s->setValue(value);
        return s;
    };
    // The starting values come from a default-constructed TSweepSettings, so they are kept in one
    // place; a spin box clamps a default that lies outside its range.
    const TSweepSettings defaults;
    from_ = spin(1, kMaxSweepDigits, defaults.from);
    to_ = spin(1, kMaxSweepDigits, defaults.to);
    points_ = spin(1, 200, defaults.points);
    measurements_ = spin(1, 100, defaults.measurements);
    // QSpinBox holds an int, hence the upper end 2147483647. With no negative values allowed,
    // StartSweep's conversion to an unsigned 64-bit seed keeps the number as shown.
    seed_ = spin(0, 2147483647, static_cast<int>(defaults.seed));
    secondsPerPoint_ = new QDoubleSpinBox;
    // The decimals are set before the range because the box rounds its limits to them: with Qt's
    // default of two, 0.001 would become 0.00 and allow a zero time.
    secondsPerPoint_->setDecimals(3);
    secondsPerPoint_->setRange(0.001, 60.0);
    secondsPerPoint_->setSingleStep(0.1);
    secondsPerPoint_->setValue(defaults.secondsPerPoint);
    secondsPerPoint_->setSuffix(QStringLiteral(" с"));
    from_->setSuffix(QStringLiteral(" цифр"));
    to_->setSuffix(QStringLiteral(" цифр"));
    secondsPerPoint_->setToolTip(QStringLiteral(
        "Сколько длится один замер точки: число повторений подбирается под это время"));
    measurements_->setToolTip(QStringLiteral(
        "Точка — наименьшее время одной операции из её замеров; наибольшее показано рядом"));
    seed_->setToolTip(
        QStringLiteral("Числа каждой длины получаются из него: то же число — те же числа"));
    points_->setToolTip(
        QStringLiteral("Длины — поровну на логарифмической шкале, целые, без повторов"));

    // Row and column give the label's cell, and the control sits one column to the right. Each
    // field thus takes two columns; the start button fills columns 6 and 7 of the second row,
    // below the number of points.
    const struct {
        QWidget* control;
        const char* name;
        int row, column;
    } fields[] = {
        {operation_, "Операция", 0, 0},
        {from_, "Длина от", 0, 2},
        {to_, "Длина до", 0, 4},
        {points_, "Точек", 0, 6},
        {secondsPerPoint_, "Время на точку", 1, 0},
        {measurements_, "Замеров на точку", 1, 2},
        {seed_, "Начальное число", 1, 4},
    };
    for (const auto& f : fields) {
        const QString name = QString::fromUtf8(f.name);
        auto* label = new QLabel(name + u':');
        label->setBuddy(f.control);
        f.control->setAccessibleName(name);
        grid->addWidget(label, f.row, f.column);
        grid->addWidget(f.control, f.row, f.column + 1);
    }

    start_ = new QPushButton(QStringLiteral("Замерить по длинам"));
    // Room for the longer of its two captions, with the button's margins.
    start_->setMinimumWidth(start_->sizeHint().width() +
                            start_->fontMetrics().horizontalAdvance(QStringLiteral("    ")));
    grid->addWidget(start_, 1, 6, 1, 2);

    rule_ = new QLabel;
    rule_->setAccessibleName(QStringLiteral("Числа для замеров"));
    rule_->setWordWrap(true);
    grid->addWidget(rule_, 2, 0, 1, 8);
    progress_ = new QLabel(QStringLiteral("Замеров по длинам ещё не было"));
    progress_->setAccessibleName(QStringLiteral("Ход замеров"));
    grid->addWidget(progress_, 3, 0, 1, 8);
    // Hidden until NoteLeftOut has something to say, so an ordinary sweep leaves no blank line in
    // the layout.
    notes_ = new QLabel;
    notes_->setAccessibleName(QStringLiteral("Пропущенные длины"));
    notes_->setWordWrap(true);
    notes_->hide();
    grid->addWidget(notes_, 4, 0, 1, 8);
    // Column 8 holds nothing and takes all spare width, which keeps the fields together on the
    // left.
    grid->setColumnStretch(8, 1);

    connect(start_, &QPushButton::clicked, this, &TMeasureWindow::StartOrCancel);
    connect(operation_, &QComboBox::currentIndexChanged, this, &TMeasureWindow::ShowOperandRule);
    ShowOperandRule();
    return box;
}

QWidget* TMeasureWindow::MakeLogButtons() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(logAxes_);
    row->addStretch();
    // Caption and slot stand side by side, so a new button needs one more line here and a member
    // function without parameters.
    const struct {
        const char* caption;
        void (TMeasureWindow::*slot)();
    } buttons[] = {
        {"Копировать CSV", &TMeasureWindow::CopyCsv},
        {"Сохранить CSV…", &TMeasureWindow::SaveCsv},
        {"Сохранить график…", &TMeasureWindow::SaveChart},
        {"Очистить", &TMeasureWindow::ClearLog},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption));
        connect(button, &QPushButton::clicked, this, b.slot);
        row->addWidget(button);
    }
    return box;
}

void TMeasureWindow::ChooseOperation(TOperation op) {
    // While a sweep runs the box must go on showing the operation being measured. Otherwise a
    // changed index reaches ShowOperandRule through the box's signal, so the rule text follows
    // without a call here.
    if (SweepRunning()) return;
    operation_->setCurrentIndex(operation_->findData(static_cast<int>(op)));
}

void TMeasureWindow::ShowOperandRule() {
    const auto op = static_cast<TOperation>(operation_->currentData().toInt());
    rule_->setText(QStringLiteral("Числа длины L: ") + FromUtf8(OperandRule(op)) +
                   QStringLiteral("; из начального числа и длины."));
}

// ---- The sweep -------------------------------------------------------------------------

void TMeasureWindow::StartOrCancel() {
    // One button serves both purposes. Cancelling only raises a flag: the worker ends by itself,
    // WatchSweep joins it, and StartPoint sees the flag and calls FinishSweep, which enables the
    // button again.
    if (SweepRunning()) {
        control_->Cancel();
        start_->setEnabled(false);  // until the worker has stopped
        return;
    }
    StartSweep();
}

void TMeasureWindow::StartSweep() {
    TSweepSettings s;
    s.operation = static_cast<TOperation>(operation_->currentData().toInt());
    // The two ends may be entered in either order: from 5000 to 10 is swept as 10 to 5000.
    s.from = std::min(from_->value(), to_->value());
    s.to = std::max(from_->value(), to_->value());
    s.points = points_->value();
    s.secondsPerPoint = secondsPerPoint_->value();
    s.measurements = measurements_->value();
    s.seed = static_cast<std::uint64_t>(seed_->value());
    // The sweep works from this copy, which is also what each worker and the progress text get, so
    // later changes to the controls cannot mix settings within one sweep.
    running_ = s;
    lengths_ = SweepLengths(s.from, s.to, s.points);
    next_ = 0;
    pointsDone_ = 0;
    // Counted up before use, so the first sweep is number 1 and 0 stays free for the main window's
    // runs. The count is not reset when the log is cleared, so later sweeps still get higher
    // numbers.
    ++sweepCount_;
    notes_->clear();
    notes_->hide();

    // A fresh control for each sweep, or the cancel of the previous one would end this one at
    // once. Replacing it is possible only because no worker is running that still holds the old
    // pointer.
    control_ = std::make_unique<TSweepControl>();
    sweeping_ = true;
    gSweeping = this;
    start_->setText(QStringLiteral("Отмена"));
    for (QWidget* w : std::initializer_list<QWidget*>{operation_, from_, to_, points_,
                                                      secondsPerPoint_, measurements_, seed_})
        w->setEnabled(false);
    ShowProgress();
    // The timer starts before the first point: if the operation takes none of the lengths,
    // StartPoint calls FinishSweep straight away, and that must find the timer running in order to
    // stop it.
    sweepTimer_->start(kSweepPollInterval);
    StartPoint();
}

// Starts the worker of the next length the operation takes, noting those it
// does not; ends the sweep when none is left or it was cancelled.
void TMeasureWindow::StartPoint() {
    // Lengths that cannot be measured are passed over within the same call, so the loop ends
    // either with one worker started or with the sweep finished. The cancel flag is checked before
    // each length, so no worker starts after a cancel has been seen.
    while (next_ < lengths_.size() && !control_->Cancelled()) {
        const int length = lengths_[next_];
        // Stored counting from 1 for display: index 0 is shown as point 1, and ShowProgress takes
        // 0 to mean that no point has begun.
        control_->point.store(static_cast<int>(next_ + 1));
        control_->length.store(length);
        // The operands are asked for here only to learn whether this length can be measured; the
        // worker receives just the settings and the length.
        if (!SweepOperands(running_.operation, length, running_.seed)) {
            NoteLeftOut(length);
            ++next_;
            continue;
        }
        // Until it is joined the worker alone touches result_; besides that
        // it shares only the control's atomics and pointDone_, and nothing
        // of Qt.
        pointDone_.store(false);
        // Flag and result are cleared before the thread exists. Cleared afterwards, they could
        // wipe out what a quick worker had already written.
        result_.reset();
        // Settings and length are copied into the worker. The control is a plain pointer into
        // control_, which stays valid because the worker is joined before StartSweep can replace
        // it.
        worker_ = std::thread([this, settings = running_, length, control = control_.get()] {
            result_ = MeasurePoint(settings, length, *control);
            // The flag is raised last, after result_ is written, so that seeing it true means
            // there is only the thread's exit left to wait for.
            pointDone_.store(true);
        });
        return;
    }
    FinishSweep();
}

// The window's timer: the progress, and the point once its worker is done.
void TMeasureWindow::WatchSweep() {
    ShowProgress();
    // Two reasons to wait for the next tick: no worker to join, or one still measuring. Joining
    // only after the flag is up keeps the GUI thread from blocking for the length of a
    // measurement.
    if (!worker_.joinable() || !pointDone_.load()) return;
    JoinPoint();
    StartPoint();
}

// Joins the point's worker; a point it measured goes into the log.
void TMeasureWindow::JoinPoint() {
    // The join comes first because it is what makes result_ readable on this thread. An empty
    // result adds no entry and is not counted, yet next_ moves on either way, so StartPoint
    // continues with the following length or, after a cancel, finishes.
    worker_.join();
    if (result_) {
        ++pointsDone_;
        // Add emits its signal within this call, so the table and chart already show the point
        // before the next worker starts.
        log_->Add(EntryOfSweepPoint(*result_, TimeOfDayNow()), sweepCount_);
        result_.reset();
    }
    ++next_;
}

void TMeasureWindow::StopSweep() {
    // Without a worker there is nothing to do, so repeated calls, such as a close followed by the
    // destructor, return here. This stops only the thread: sweeping_ and the controls stay as they
    // are until FinishSweep.
    if (!worker_.joinable()) return;
    control_->Cancel();
    worker_.join();
    result_.reset();  // a point cut short is no point
}

void TMeasureWindow::PauseSweep() {
    // control_ is null until the first sweep starts, so the check also guards the pointer.
    if (SweepRunning()) control_->Pause();
}

void TMeasureWindow::ResumeSweep() {
    if (SweepRunning()) control_->Resume();
}

void TMeasureWindow::NoteLeftOut(int length) {
    // The label's own text collects the lengths: the first one brings the heading, later ones are
    // appended after a space. StartSweep empties it for the next sweep.
    QString text = notes_->text();
    if (text.isEmpty())
        text = QStringLiteral("Пропущены длины, у которых произведение длиннее %1 цифр:")
                   .arg(kMaxSweepDigits);
    notes_->setText(text + u' ' + QString::number(length));
    notes_->show();
}

void TMeasureWindow::FinishSweep() {
    // Reached when the lengths run out, after a cancel, and on closing the window. In each case
    // the worker has already been joined, so the counters and the controls can be changed freely.
    const bool cancelled = control_->Cancelled();
    sweeping_ = false;
    if (gSweeping == this) gSweeping = nullptr;
    sweepTimer_->stop();
    start_->setText(QStringLiteral("Замерить по длинам"));
    start_->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{operation_, from_, to_, points_,
                                                      secondsPerPoint_, measurements_, seed_})
        w->setEnabled(true);
    // The total includes the lengths left out and those not reached: with 10 lengths of which 2
    // were passed over, a complete sweep reports 8 of 10.
    const QString done = QStringLiteral("Замерено точек: %1 из %2")
                             .arg(pointsDone_)
                             .arg(static_cast<int>(lengths_.size()));
    progress_->setText(cancelled ? QStringLiteral("Замеры отменены. ") + done : done);
}

void TMeasureWindow::ShowProgress() {
    if (!control_) return;
    const int point = control_->point.load();
    // StartSweep calls this before StartPoint has stored the first point's number, so there is no
    // length to name yet.
    if (point == 0) {
        progress_->setText(QStringLiteral("Замеры начинаются…"));
        return;
    }
    progress_->setText(QStringLiteral("%1: точка %2 из %3, длина %4 цифр")
                           .arg(QString::fromUtf8(OperationRow(running_.operation).caption))
                           .arg(point)
                           .arg(static_cast<int>(lengths_.size()))
                           .arg(control_->length.load()));
}

void TMeasureWindow::closeEvent(QCloseEvent* event) {
    // FinishSweep has to be called here directly: once StopSweep has joined the worker, WatchSweep
    // returns early at every tick and would leave the controls disabled when the window is opened
    // again.
    if (SweepRunning()) {
        StopSweep();  // the worker ends within a chunk of repetitions
        FinishSweep();
    }
    QWidget::closeEvent(event);
}

// ---- The chart -------------------------------------------------------------------------

void TMeasureWindow::RebuildChart() {
    // removeAllSeries also deletes the series, whereas removeAxis hands the axis back to the
    // caller, which is why the axes are deleted by hand.
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    const bool logarithmic = logAxes_->isChecked();
    const auto makeAxis = [logarithmic](const QString& title) -> QAbstractAxis* {
        if (logarithmic) {
            auto* axis = new QLogValueAxis;
            axis->setBase(10);
            axis->setLabelFormat(QStringLiteral("%g"));
            // Eight minor ticks between powers of ten mark 2 to 9 times the lower one.
            axis->setMinorTickCount(8);
            axis->setTitleText(title);
            return axis;
        }
        auto* axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%g"));
        axis->setTitleText(title);
        return axis;
    };
    QAbstractAxis* x = makeAxis(QStringLiteral("Длина чисел, десятичных цифр"));
    QAbstractAxis* y = makeAxis(QStringLiteral("Время одной операции, мкс"));
    // The axes have to belong to the chart before a series can be attached to them, so they are
    // added ahead of all the series.
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);

    const std::vector<TLogEntry>& entries = log_->Entries();
    // The starting values are reversed on purpose, so the first point replaces both ends. If maxX
    // is still 0 at the end, no series was drawn.
    double minX = 1e300, maxX = 0, minY = 1e300, maxY = 0;
    // The order matters: a series can be attached to the axes, and has legend markers, only once
    // it is in the chart. Its points must be filled in before the call, since the ranges are taken
    // from them here.
    const auto attach = [&](QXYSeries* series, TOperation op, bool inLegend) {
        series->setColor(ColourOf(op));
        chart_->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        for (QLegendMarker* marker : chart_->legend()->markers(series))
            marker->setVisible(inLegend);
        for (const QPointF& p : series->points()) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    };

    for (TOperation op : AllOperations()) {
        // The operation's latest sweep, its earlier sweeps and the main
        // window's runs, each of its points at its length.
        int latest = 0;
        // Sweep numbers only grow, so the highest one is the latest. It is sought for each
        // operation separately: if sweep 3 multiplied and sweep 4 added, both still show as lines.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].operation == op && entries[i].source == TEntrySource::Sweep)
                latest = std::max(latest, log_->SweepOf(static_cast<int>(i)));
        std::vector<std::pair<double, double>> line, earlier, window;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TLogEntry& e = entries[i];
            // Entries without a time per operation are left out, and so are times that are not
            // above zero, which a logarithmic axis cannot place. The negated comparison also turns
            // away NaN.
            if (e.operation != op || !e.perOperation || !(*e.perOperation > 0)) continue;
            const std::pair<double, double> at(e.Length(), *e.perOperation * kMicroseconds);
            if (e.source == TEntrySource::Window)
                window.push_back(at);
            else if (log_->SweepOf(static_cast<int>(i)) == latest)
                line.push_back(at);
            else
                earlier.push_back(at);
        }
        const QString caption = QString::fromUtf8(OperationRow(op).caption);
        if (!line.empty()) {
            // The line joins its points in the order they are appended; sorting by length makes it
            // run from left to right.
            std::sort(line.begin(), line.end());
            auto* series = new QLineSeries;
            std::vector<double> lengths, times;
            for (const auto& [length, time] : line) {
                series->append(length, time);
                lengths.push_back(length);
                times.push_back(time);
            }
            series->setPointsVisible(true);
            series->setMarkerSize(5);
            QPen pen(ColourOf(op));
            pen.setWidthF(2);
            series->setPen(pen);
            // The exponent is added only when ShowsGrowth accepts these lengths, giving a caption
            // such as "Умножить ≈ n^1,9"; otherwise the operation's name stands alone.
            series->setName(ShowsGrowth(lengths) ? caption + QStringLiteral(" ≈ ") +
                                                       GrowthText(GrowthExponent(lengths, times))
                                                 : caption);
            attach(series, op, true);
        }
        // Earlier sweeps become loose dots in the operation's colour, since a line through several
        // sweeps would jump between their times. They stay out of the legend to keep one line
        // entry per operation.
        if (!earlier.empty()) {
            auto* series = new QScatterSeries;
            series->setMarkerSize(6);
            for (const auto& [length, time] : earlier) series->append(length, time);
            series->setName(caption + QStringLiteral(", прежние замеры"));
            attach(series, op, false);
        }
        if (!window.empty()) {
            auto* series = new QScatterSeries;
            // Larger squares with a black border stay visible where they fall on the dots and line
            // of the same colour.
            series->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            series->setMarkerSize(11);
            series->setBorderColor(Qt::black);
            for (const auto& [length, time] : window) series->append(length, time);
            series->setName(caption + QStringLiteral(", «Время выполнения»"));
            attach(series, op, true);
        }
    }

    if (maxX == 0) {  // nothing to show yet: the lengths a sweep can cover
        // The lower ends are above zero because a logarithmic axis needs positive limits. For the
        // times, decades() then widens 0.01 … 1000 to 0.001 … 10 000.
        minX = 1;
        maxX = kMaxSweepDigits;
        minY = 0.01;
        maxY = 1000;
    }
    if (logarithmic) {
        // Whole decades with a tenth of one to spare, so that no point sits
        // on an edge and the axes have labels to read. (The ends are widened
        // by a hair, or rounding loses the first label.)
        const auto decades = [](double low, double high) {
            // The tenth is taken off the logarithm before rounding. Times from 2.5 to 340 give
            // 0.30 and 2.63, hence 1 … 1000; a lowest time of 1.1 gives -0.06 and so opens another
            // decade, down to 0.1.
            const double from = std::pow(10.0, std::floor(std::log10(low) - 0.1));
            const double to = std::pow(10.0, std::ceil(std::log10(high) + 0.1));
            return std::pair(from * (1 - 1e-9), to * (1 + 1e-9));
        };
        // Lengths a little beyond the points, when that shows a power of ten.
        const double x0 = minX / 1.15, x1 = maxX * 1.15;
        // True when a power of ten lies between x0 and x1. Points from 100 to 5000 give about 87 …
        // 5750, which holds 100 and 1000. Points from 200 to 500 give about 174 … 575, which holds
        // none, so the axis is widened to 100 … 1000.
        if (std::floor(std::log10(x1)) >= std::ceil(std::log10(x0))) {
            x->setRange(x0, x1);
        } else {
            const auto [d0, d1] = decades(minX, maxX);
            x->setRange(d0, d1);
        }
        const auto [y0, y1] = decades(minY, maxY);
        y->setRange(y0, y1);
    } else {
        // Linear axes start at zero, so that heights compare as true proportions, with a little
        // room beyond the largest point.
        x->setRange(0, maxX * 1.05);
        y->setRange(0, maxY * 1.1);
    }
}

// ---- Export ----------------------------------------------------------------------------

void TMeasureWindow::CopyCsv() {
    QApplication::clipboard()->setText(FromUtf8(LogCsv(log_->Entries())));
}

void TMeasureWindow::CopySelectedRows() {
    // The selection lists every cell, so one selected row comes up once per column. The set
    // reduces this to one number per row and puts the rows in log order, whatever order they were
    // clicked in.
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    std::vector<TLogEntry> selected;
    for (int row : rows) selected.push_back(log_->Entries()[static_cast<std::size_t>(row)]);
    // With nothing selected the clipboard keeps what it had.
    if (!selected.empty()) QApplication::clipboard()->setText(FromUtf8(LogCsv(selected)));
}

void TMeasureWindow::SaveCsv() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить CSV"),
                                     QStringLiteral("замеры.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty path means that the dialog was cancelled, which is no error.
    if (path.isEmpty()) return;
    QFile file(path);
    const std::string csv = LogCsv(log_->Entries());
    // The write is tried only if the file opened, and fewer bytes written than asked for counts as
    // a failure too. Opened without text mode, the file gets the bytes exactly as LogCsv made
    // them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()))
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Файл не записан: ") + file.errorString());
}

void TMeasureWindow::SaveChart() {
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранить график"), QStringLiteral("график.png"),
        QStringLiteral("PNG (*.png);;SVG (*.svg)"), &filter);
    if (path.isEmpty()) return;
    bool written = false;
    // Either the typed suffix or the chosen filter selects SVG, so a name without a suffix still
    // follows the filter. Everything else goes to the PNG branch, which names its format because
    // the path may not reveal one.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ||
        filter.startsWith(QStringLiteral("SVG"))) {
        QSvgGenerator svg;
        svg.setFileName(path);
        // Size and view box are those of the chart view, so the drawing has the proportions seen
        // on the screen.
        svg.setSize(chartView_->size());
        svg.setViewBox(chartView_->rect());
        svg.setTitle(chart_->title());
        QPainter painter;
        written = painter.begin(&svg);
        if (written) {
            chartView_->render(&painter);
            // The painter has to end before its result counts: ending it completes the drawing on
            // the generator, and it reports failure through its return value.
            written = painter.end();
        }
    } else {
        written = chartView_->grab().save(path, "PNG");
    }
    if (!written)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Файл не записан: ") + path);
}

void TMeasureWindow::ClearLog() {
    // An empty log needs no question. Clearing does not stop a running sweep: its later points go
    // into the emptied log under the same sweep number.
    if (log_->rowCount() == 0) return;
    const auto answer = QMessageBox::question(
        this, windowTitle(),
        QStringLiteral("Удалить из журнала все записи (%1)? Сохранённого в файлы это не касается.")
            .arg(log_->rowCount()));
    if (answer == QMessageBox::Yes) log_->Clear();
}

// ---- What the main window keeps ------------------------------------------------------

TMeasurements::TMeasurements(QWidget* mainWindow)
    : QObject(mainWindow), mainWindow_(mainWindow), log_(new TMeasureLog(this)) {}

void TMeasurements::Open(TOperation op) {
    // Made on first use and kept from then on: closing only hides it, so its settings are still
    // there at the next opening. The main window as parent destroys it in the end.
    if (window_ == nullptr) {
        window_ = new TMeasureWindow(log_, mainWindow_);
        // Ctrl+Q ends the program from here too, as "выход" of the main window.
        auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window_);
        // The slot is called by name, so this code needs no knowledge of the main window's class.
        // The name must match a slot or invokable method there; a misspelling would show only at
        // run time.
        connect(quit, &QShortcut::activated, mainWindow_,
                [this] { QMetaObject::invokeMethod(mainWindow_, "Button2Click"); });
    }
    // Has no effect while a sweep runs; the window then comes up still showing the sweep's own
    // operation.
    window_->ChooseOperation(op);
    // Showing alone would leave a window that is already open behind the others, hence the raise
    // and the activation.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TMeasurements::AddTimingRun(const TTimingRun& run, const TCommandTexts& t) {
    // No sweep number is passed, so the entry gets the default 0 of the main window's runs.
    log_->Add(EntryOfTimingRun(run, t, TimeOfDayNow()));
}

// The pointer is null as long as the window has never been opened; there can be no sweep then, and
// both ends of the pause do nothing. The resume sits in the destructor, so it also happens when
// the scope is left early.
TMeasurements::TPause::TPause(TMeasureWindow* window) : window_(window) {
    if (window_ != nullptr) window_->PauseSweep();
}

TMeasurements::TPause::~TPause() {
    if (window_ != nullptr) window_->ResumeSweep();
}

}  // namespace obolochka
