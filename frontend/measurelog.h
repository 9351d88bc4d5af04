// The log of measurements: one entry per timing run of the main window and
// per point of a sweep, with its figures at full precision, and the log as
// CSV (written for the clipboard and files, read back by the tests and by
// anyone checking what was written). Plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "sweep.h"

namespace obolochka {

enum class TEntryState { Done, Cancelled };
enum class TEntrySource { Window, Sweep };

struct TLogEntry {
    int timeOfDay = 0;  // milliseconds since the local midnight
    TOperation operation = TOperation::Add;
    int digitsA = 0, digitsB = 0;
    std::optional<int> digitsC;             // only where C is an input
    long long repetitions = 0;              // asked (for a sweep point: per measurement)
    long long repetitionsRun = 0;           // run (of the fastest measurement)
    double seconds = 0;                     // the run's time (the fastest measurement's)
    std::optional<double> perOperation;     // none when nothing ran
    std::optional<double> perOperationMax;  // sweep points only
    std::optional<int> measurements;        // sweep points only
    TEntryState state = TEntryState::Done;
    TEntrySource source = TEntrySource::Window;
    std::optional<std::uint64_t> seed;  // sweep points only

    // Operations per second: none when nothing ran or no time passed.
    std::optional<double> OperationsPerSecond() const;
    // The length the entry stands at on the chart: a sweep point's length,
    // or the largest digit count of a timing run's inputs.
    int Length() const;

    bool operator==(const TLogEntry&) const = default;
};

// The milliseconds since the local midnight now.
int TimeOfDayNow();

// "hh:mm:ss.zzz" of milliseconds since midnight.
std::string FormatTimeOfDay(int milliseconds);

// The entry of a timing run of the main window, with the counts the window
// shows (t's count fields, as PrepareTiming wrote them).
TLogEntry EntryOfTimingRun(const TTimingRun& run, const TCommandTexts& t, int timeOfDay);

// The entry of a sweep's point.
TLogEntry EntryOfSweepPoint(const TSweepPoint& point, int timeOfDay);

// ---- CSV ------------------------------------------------------------------------

// The header line's fields, in order.
extern const char* const kCsvHeader;

// The entries as CSV: the header line, then one line per entry, lines ended
// by CR LF; numbers with a dot, seconds in the shortest text that reads back
// as the same double; fields quoted where they hold a comma, a quote or a
// line break.
std::string LogCsv(std::span<const TLogEntry> entries);

// The fields of each line of a CSV text, quotes undone.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

// Entries from a text LogCsv wrote; std::runtime_error on anything else.
std::vector<TLogEntry> ReadLogCsv(const std::string& text);

}  // namespace obolochka
