/*
 * Turns timing runs and sweep points into log entries, and entries into CSV text and back.
 * EntryOfTimingRun and EntryOfSweepPoint fill a TLogEntry; LogCsv writes its fields, and
 * ReadLogCsv splits the text with ParseCsv and converts each field by position. The column order
 * is held in kCsvHeader, in LogCsv's array and in ReadLogCsv's indexes, with the count in
 * kCsvFields, so a change of columns must reach them all. The parsers report bad text through
 * Malformed, which throws std::runtime_error.
 */
#include "measurelog.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace obolochka {

// ---- Entries ----------------------------------------------------------------------

std::optional<double> TLogEntry::OperationsPerSecond() const {
    // Written as !(seconds > 0) so that a NaN is turned away too; seconds <= 0 would let it
    // through.
    if (repetitionsRun <= 0 || !(seconds > 0)) return std::nullopt;
    return static_cast<double>(repetitionsRun) / seconds;
}

int TLogEntry::Length() const {
    if (source == TEntrySource::Sweep) return std::max(digitsA, digitsB);  // A has L digits
    // An absent C counts as 0 digits and so never decides the maximum.
    return std::max({digitsA, digitsB, digitsC.value_or(0)});
}

int TimeOfDayNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Taken from the same clock reading as the whole seconds, so the two parts cannot fall on
    // either side of a change of second.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           static_cast<int>(millis);
}

// 45296789 gives 12 hours, 34 minutes, 56 seconds and 789 milliseconds: "12:34:56.789".
// ParseTimeOfDay insists on exactly these 12 characters.
std::string FormatTimeOfDay(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", milliseconds / 3600000 % 100,
                  milliseconds / 60000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

TLogEntry EntryOfTimingRun(const TTimingRun& run, const TCommandTexts& t, int timeOfDay) {
    TLogEntry entry;
    entry.timeOfDay = timeOfDay;
    entry.operation = run.operation;
    entry.digitsA = rtl::StrToInt(t.countA);
    entry.digitsB = rtl::StrToInt(t.countB);
    if (UsesC(run.operation)) entry.digitsC = rtl::StrToInt(t.countC);
    entry.repetitions = run.repetitions;
    entry.repetitionsRun = run.done;
    entry.seconds = ElapsedSeconds(run);
    // A run cancelled before its first repetition keeps perOperation empty instead of dividing by
    // zero.
    if (run.done > 0) entry.perOperation = entry.seconds / static_cast<double>(run.done);
    // Cancellation is inferred from the counts: 400 of 1000 is Cancelled, while a run asked for 0
    // repetitions is Done.
    entry.state = run.done < run.repetitions ? TEntryState::Cancelled : TEntryState::Done;
    entry.source = TEntrySource::Window;
    return entry;
}

TLogEntry EntryOfSweepPoint(const TSweepPoint& point, int timeOfDay) {
    TLogEntry entry;
    entry.timeOfDay = timeOfDay;
    entry.operation = point.operation;
    entry.digitsA = point.digitsA;
    entry.digitsB = point.digitsB;
    entry.digitsC = point.digitsC;
    entry.repetitions = point.repetitions;
    // A sweep point carries a single count, so asked and run are equal here.
    entry.repetitionsRun = point.repetitions;
    entry.seconds = point.seconds;
    entry.perOperation = point.perOperation;
    entry.perOperationMax = point.perOperationMax;
    entry.measurements = point.measurements;
    entry.state = TEntryState::Done;
    entry.source = TEntrySource::Sweep;
    entry.seed = point.seed;
    return entry;
}

// ---- CSV ------------------------------------------------------------------------

const char* const kCsvHeader =
    "time,operation,digits_a,digits_b,digits_c,repetitions,repetitions_run,seconds,"
    "seconds_per_operation,seconds_per_operation_max,measurements,operations_per_second,"
    "state,source,seed";

namespace {

// Sizes LogCsv's array, where a value left out of the list would compile and come out as an empty
// last field.
constexpr int kCsvFields = 15;

// The shortest text that reads back as the same double, with a dot.
std::string Number(double value) {
    // The shortest form of a double fits easily in 64 characters, so the error code is not looked
    // at. to_chars writes no terminating zero, hence the string is built up to result.ptr.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// An absent value becomes an empty field, which ParseOptional reads back as absent. Doubles go
// through Number because std::to_string's six decimals would lose a time such as 2.5e-7.
template <typename T>
std::string Optional(const std::optional<T>& value) {
    if (!value) return {};
    if constexpr (std::is_floating_point_v<T>)
        return Number(*value);
    else
        return std::to_string(*value);
}

// Inner quotes are doubled, so a"b becomes "a""b"; ParseCsv undoes this.
std::string Quoted(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char ch : field) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}

// ReadLogCsv compares with these same words, and with those of SourceName, so they must change
// together.
const char* StateName(TEntryState state) {
    return state == TEntryState::Done ? "done" : "cancelled";
}
const char* SourceName(TEntrySource source) {
    return source == TEntrySource::Window ? "window" : "sweep";
}

[[noreturn]] void Malformed(const std::string& what) { throw std::runtime_error("CSV: " + what); }

// The whole field must be used up: "12x" is refused, as are an empty field and a value too large
// for T.
template <typename T>
T ParseNumber(const std::string& field) {
    T value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        Malformed("not a number: " + field);
    return value;
}

template <typename T>
std::optional<T> ParseOptional(const std::string& field) {
    if (field.empty()) return std::nullopt;
    return ParseNumber<T>(field);
}

// The last %c is there to fail: a fifth conversion means text is left over, as in "1:2:3.456xyz",
// which has the right length.
int ParseTimeOfDay(const std::string& field) {
    int h = 0, m = 0, s = 0, ms = 0;
    char tail = 0;
    if (field.size() != 12 ||
        std::sscanf(field.c_str(), "%2d:%2d:%2d.%3d%c", &h, &m, &s, &ms, &tail) != 4)
        Malformed("not a time of day: " + field);
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

// NamesUnique guarantees at compile time that at most one row matches.
TOperation ParseOperation(const std::string& caption) {
    for (const TOperationRow& row : kOperations)
        if (caption == row.caption) return row.operation;
    Malformed("no such operation: " + caption);
}

}  // namespace

// An empty span gives the header line alone.
std::string LogCsv(std::span<const TLogEntry> entries) {
    std::string csv = std::string(kCsvHeader) + "\r\n";
    for (const TLogEntry& e : entries) {
        const std::string fields[kCsvFields] = {
            FormatTimeOfDay(e.timeOfDay),
            OperationRow(e.operation).caption,
            std::to_string(e.digitsA),
            std::to_string(e.digitsB),
            Optional(e.digitsC),
            std::to_string(e.repetitions),
            std::to_string(e.repetitionsRun),
            Number(e.seconds),
            Optional(e.perOperation),
            Optional(e.perOperationMax),
            Optional(e.measurements),
            Optional(e.OperationsPerSecond()),
            StateName(e.state),
            SourceName(e.source),
            Optional(e.seed),
        };
        for (int i = 0; i < kCsvFields; ++i) {
            if (i > 0) csv += ',';
            csv += Quoted(fields[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

// quoted is true between quotes, where commas and line breaks are plain text. any tells that the
// current line has begun, so a last line without a break is kept and a closing break adds no empty
// line. The text a,"b,""c""" gives the fields a and b,"c".
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        any = true;
        if (quoted) {
            if (ch != '"')
                field += ch;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            line.push_back(std::move(field));
            // A moved-from string has unspecified contents, so it is cleared before the next field
            // is gathered.
            field.clear();
        } else if (ch == '\n' || ch == '\r') {
            // CR LF counts as one break; a lone CR or LF ends a line as well.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line.push_back(std::move(field));
            field.clear();
            lines.push_back(std::move(line));
            line.clear();
            any = false;
        } else {
            field += ch;
        }
    }
    if (quoted) Malformed("unterminated quote");
    if (any) {
        line.push_back(std::move(field));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<TLogEntry> ReadLogCsv(const std::string& text) {
    const auto lines = ParseCsv(text);
    if (lines.empty()) Malformed("no header");
    std::string header;
    // The header's names hold no commas or quotes, so joining the split fields restores the exact
    // text to compare.
    for (std::size_t i = 0; i < lines[0].size(); ++i) header += (i ? "," : "") + lines[0][i];
    if (header != kCsvHeader) Malformed("wrong header: " + header);

    std::vector<TLogEntry> entries;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const auto& f = lines[n];
        if (f.size() != kCsvFields)
            Malformed("line " + std::to_string(n) + " has " + std::to_string(f.size()) + " fields");
        TLogEntry e;
        e.timeOfDay = ParseTimeOfDay(f[0]);
        e.operation = ParseOperation(f[1]);
        e.digitsA = ParseNumber<int>(f[2]);
        e.digitsB = ParseNumber<int>(f[3]);
        e.digitsC = ParseOptional<int>(f[4]);
        e.repetitions = ParseNumber<long long>(f[5]);
        e.repetitionsRun = ParseNumber<long long>(f[6]);
        e.seconds = ParseNumber<double>(f[7]);
        e.perOperation = ParseOptional<double>(f[8]);
        e.perOperationMax = ParseOptional<double>(f[9]);
        e.measurements = ParseOptional<int>(f[10]);
        // Exact comparison of doubles works because seconds reads back as the same value and the
        // same division is repeated; two absent rates are equal too.
        if (ParseOptional<double>(f[11]) != e.OperationsPerSecond())
            Malformed("operations per second do not follow from the run: " + f[11]);
        // Unknown words are refused first, as the choice below would take them for Cancelled.
        if (f[12] != "done" && f[12] != "cancelled") Malformed("no such state: " + f[12]);
        e.state = f[12] == "done" ? TEntryState::Done : TEntryState::Cancelled;
        if (f[13] != "window" && f[13] != "sweep") Malformed("no such source: " + f[13]);
        e.source = f[13] == "window" ? TEntrySource::Window : TEntrySource::Sweep;
        e.seed = ParseOptional<std::uint64_t>(f[14]);
        entries.push_back(e);
    }
    return entries;
}

}  // namespace obolochka
