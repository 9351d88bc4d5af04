#include "commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace obolochka {

using arifmetic::TBigNum;

namespace {

const char* const kVerdicts[] = {"a равно b", "a меньше b", "a больше b"};

// The refusal of a routine whose row words none, as it takes every operand.
constexpr char kNoOperation[] = "Операция не может быть выполнена.";

// The length of a UTF-8 text in characters.
std::string CharacterCount(const std::string& text) {
    const auto count = std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    });
    return rtl::IntToStr(count);
}

// Step 1 of both commands: the counts of the three number fields.
void WriteCounts(TCommandTexts& t) {
    t.countA = CharacterCount(t.a);
    t.countB = CharacterCount(t.b);
    t.countC = CharacterCount(t.c);
}

// The largest number a record holds, 2^2080 - 1, in decimal.
const std::string& LargestNumber() {
    static const std::string text = [] {
        TBigNum largest;
        largest.fill(0xFFFFFFFFu);
        largest[0] = arifmetic::kMaxLimbs;  // word 0 is the limb count
        std::string digits;
        arifmetic::BigNumToStr(largest, digits);
        return digits;
    }();
    return text;
}

// The refusal of a field's number of 2^2080 or more: how many digits it has
// and, exactly, which numbers the field takes, with the leading digits of
// the largest.
std::string TooLargeMessage(const std::string& text, const char* field) {
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    const std::string& largest = LargestNumber();
    const auto longest = static_cast<long long>(largest.size());
    std::string message =
        std::string("Число в поле ") + field + " слишком велико: в нём " +
        RussianCount(static_cast<long long>(text.size() - first), "цифра", "цифры", "цифр");
    if (first > 0) message += " (не считая ведущих нулей)";
    return message + ", а поле вмещает числа меньше 2^2080 — все числа до " +
           RussianCount(longest - 1, "цифры", "цифр", "цифр") + " и " + rtl::IntToStr(longest) +
           "-значные до 2^2080 − 1 = " + largest.substr(0, 20) + "…" +
           largest.substr(largest.size() - 5) + ".";
}

// The number in a field, refused with the field's name when it is too large.
TBigNum ParseField(const std::string& text, const char* field) {
    TBigNum n;
    try {
        arifmetic::StrToBigNum(text, n);
    } catch (const arifmetic::EBigNum&) { throw ERefused(TooLargeMessage(text, field)); }
    return n;
}

// Empties the result fields (and, for the timing command, the time) of a
// command that refuses its operands, so that the window shows no answer to
// other numbers beside them; then lets the refusal go on.
[[noreturn]] void RefuseLeavingNoAnswer(TCommandTexts& t, bool timing) {
    t.answer.clear();
    t.secondAnswer.clear();
    if (timing) t.time.clear();
    throw;
}

// Runs an operation once on the records, refusing what its row refuses:
// the wrong-answer operands before the routine runs, and the routine's
// refusals in the user's words. Returns the routine's code.
int RunRefusing(const TOperationRow& row, TBigNum& a, TBigNum& b, TBigNum& c, TBigNum& out) {
    if (row.wrongAnswer && row.wrongAnswer->test(a, b, c)) throw ERefused(row.wrongAnswer->text);
    try {
        return row.run(a, b, c, out);
    } catch (const arifmetic::EBigNum&) {
        throw ERefused(row.refusal != nullptr ? row.refusal : kNoOperation);
    }
}

std::string ToText(const TBigNum& n) {
    std::string text;
    arifmetic::BigNumToStr(n, text);
    return text;
}

}  // namespace

bool NegativeDifference(const TBigNum& a, const TBigNum& b, const TBigNum& c) {
    if (arifmetic::CompareBigNum(a, b) == 2) return false;
    TBigNum zero;
    arifmetic::StrToBigNum("", zero);
    TBigNum sum;
    try {
        arifmetic::AddMod(a, c, zero, sum);
    } catch (const arifmetic::EBigNum&) {
        return false;  // A + C >= 2^2080 > B
    }
    return arifmetic::CompareBigNum(sum, b) == 1;
}

void Calculate(TCommandTexts& t, TOperation op) {
    WriteCounts(t);
    TBigNum a, b, c, out;
    const TOperationRow& row = OperationRow(op);
    int code = 0;
    try {
        a = ParseField(t.a, "A");
        b = ParseField(t.b, "B");
        c = ParseField(t.c, "C");
        code = RunRefusing(row, a, b, c, out);
    } catch (const ERefused&) { RefuseLeavingNoAnswer(t, false); }
    if (row.answer == TAnswer::Verdict) {
        t.answer = kVerdicts[code];
        t.secondAnswer = t.c;
    } else {
        t.answer = ToText(out);
        t.secondAnswer = ToText(c);
    }
}

TTimingRun PrepareTiming(TCommandTexts& t, TOperation op) {
    WriteCounts(t);
    TTimingRun run;
    run.operation = op;
    run.repetitions = rtl::StrToInt(t.repetitions);
    try {
        run.a = ParseField(t.a, "A");
        run.b = ParseField(t.b, "B");
        run.c = ParseField(t.c, "C");
        run.out = run.a;

        // One run on copies refuses what the operation cannot take, so that
        // the measured loop never meets a refusal.
        TTimingRun trial = run;
        RunRefusing(OperationRow(op), trial.a, trial.b, trial.c, trial.out);
    } catch (const ERefused&) { RefuseLeavingNoAnswer(t, true); }
    return run;
}

void RunRepetitions(TTimingRun& run, const std::function<rtl::TDateTime()>& clock,
                    std::atomic<long long>* progress, const std::atomic<bool>* cancel) {
    const auto run_once = OperationRow(run.operation).run;
    volatile int sink = 0;  // keeps the comparison's discarded code alive

    // Chunks start at one repetition and double while a chunk takes less than
    // a few milliseconds, so that a slow operation still stops soon after a
    // cancel and a fast one checks rarely.
    using Steady = std::chrono::steady_clock;
    constexpr auto kChunkTime = std::chrono::milliseconds(5);
    long long chunk = 1;

    run.t0 = clock();
    while (run.done < run.repetitions) {
        const long long count = std::min(chunk, run.repetitions - run.done);
        const auto started = Steady::now();
        for (long long i = 0; i < count; ++i) {
            sink = run_once(run.a, run.b, run.c, run.out);
            asm volatile("" ::: "memory");  // each repetition really runs
        }
        run.done += count;
        if (progress) progress->store(run.done, std::memory_order_relaxed);
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        if (Steady::now() - started < kChunkTime && chunk < (1 << 20)) chunk *= 2;
    }
    run.t1 = clock();
    (void)sink;
}

void FinishTiming(const TTimingRun& run, TCommandTexts& t) {
    t.time = FormatElapsed(rtl::MillisecondsBetween(run.t0, run.t1));
    t.answer = ToText(run.out);
    t.secondAnswer = ToText(run.c);
}

void TimeOperation(TCommandTexts& t, TOperation op, const std::function<rtl::TDateTime()>& clock) {
    TTimingRun run = PrepareTiming(t, op);
    RunRepetitions(run, clock);
    FinishTiming(run, t);
}

std::string FormatElapsed(long long milliseconds) {
    return rtl::IntToStr(milliseconds / 1000) + ":" + rtl::IntToStr(milliseconds % 1000);
}

// ---- The figures of a timing run ---------------------------------------------

namespace {

// A value with three significant digits but never fewer than its
// whole digits, without trailing zeros, with a decimal comma. Independent of
// the C locale, which Qt sets from the desktop's. Zero (or less) is "0".
std::string ThreeDigits(double value) {
    if (!(value > 0)) return "0";
    const int exponent = static_cast<int>(std::floor(std::log10(value)));
    const int decimals = std::max(0, 2 - exponent);
    char buffer[400];  // room for every finite double in fixed notation
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// Spaces between the groups of three whole digits of a ThreeDigits text.
std::string GroupThousands(const std::string& text) {
    const std::size_t whole = std::min(text.find(','), text.size());
    std::string grouped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && i < whole && (whole - i) % 3 == 0) grouped += ' ';
        grouped += text[i];
    }
    return grouped;
}

}  // namespace

double ElapsedSeconds(const TTimingRun& run) { return std::fabs(run.t1 - run.t0) * 86400.0; }

std::string FormatDuration(double seconds) {
    const struct {
        double scale;
        const char* unit;
    } units[] = {{1e-9, "нс"}, {1e-6, "мкс"}, {1e-3, "мс"}};
    // The first unit in which the figure stays below 1000 once rounded.
    for (const auto& u : units)
        if (seconds / u.scale < 999.5) return ThreeDigits(seconds / u.scale) + " " + u.unit;
    return ThreeDigits(seconds) + " с";
}

std::string FormatRate(double perSecond) { return GroupThousands(ThreeDigits(perSecond)); }

std::string RussianCount(long long n, const char* one, const char* few, const char* many) {
    const long long lastTwo = n % 100, last = n % 10;
    const bool teen = lastTwo >= 11 && lastTwo <= 14;
    const char* word = !teen && last == 1 ? one : !teen && last >= 2 && last <= 4 ? few : many;
    return rtl::IntToStr(n) + " " + word;
}

std::string RepetitionsLine(long long done, long long total) {
    return "Выполнено повторений: " + rtl::IntToStr(done) + " из " + rtl::IntToStr(total);
}

std::string PerOperationLines(long long done, double seconds) {
    if (done <= 0 || !(seconds > 0)) return {};
    const double count = static_cast<double>(done);
    return "Время одной операции: " + FormatDuration(seconds / count) +
           "\nОпераций в секунду: " + FormatRate(count / seconds);
}

namespace {

const char* const kCancelledLine =
    "Измерение отменено: время и результат — по выполненным повторениям";

// The report's lines from the repetitions on, with the time line when given.
std::string ReportBody(const TTimingRun& run, const std::string& timeLine) {
    std::string body = RepetitionsLine(run.done, run.repetitions);
    if (!timeLine.empty()) body += "\n" + timeLine;
    const std::string figures = PerOperationLines(run.done, ElapsedSeconds(run));
    if (!figures.empty()) body += "\n" + figures;
    return body;
}

}  // namespace

std::string TimingReport(const TTimingRun& run) {
    std::string report;
    if (run.done < run.repetitions) report = std::string(kCancelledLine) + "\n";
    return report + ReportBody(run, {});
}

std::string FormatSeconds(long long milliseconds) {
    std::string fraction = rtl::IntToStr(milliseconds % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return rtl::IntToStr(milliseconds / 1000) + "," + fraction + " с";
}

std::string FinishedRunReport(const TTimingRun& run) {
    const std::string first = run.done < run.repetitions ? kCancelledLine : "Измерение завершено";
    const std::string time =
        "Время выполнения: " + FormatSeconds(rtl::MillisecondsBetween(run.t0, run.t1));
    return first + "\n" + ReportBody(run, time);
}

std::string FormatRemaining(double seconds) {
    // Built front to back: a text put before a temporary trips GCC's
    // -Wrestrict at -O3.
    std::string text = "≈ ";
    const long long whole = std::max(1LL, std::llround(seconds));
    const long long minutes = std::llround(seconds / 60.0);
    if (whole < 60) {
        text.append(rtl::IntToStr(whole)).append(" с");
    } else if (minutes < 60) {
        text.append(rtl::IntToStr(minutes)).append(" мин");
    } else {
        text.append(rtl::IntToStr(minutes / 60)).append(" ч");
        if (minutes % 60 != 0) text.append(" ").append(rtl::IntToStr(minutes % 60)).append(" мин");
    }
    return text;
}

std::string RemainingEstimate(long long done, long long total, double seconds) {
    if (done <= 0 || !(seconds >= 1.0) || done >= total) return {};
    const double left = static_cast<double>(total - done) * seconds / static_cast<double>(done);
    return FormatRemaining(left);
}

}  // namespace obolochka
