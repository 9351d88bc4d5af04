// The calculator's two commands, "Вычислить" and "Время выполнения", as plain
// C++ over the texts of the window's fields. The window's handlers only copy
// their fields in and out; everything a command decides happens here.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "arifmetic.h"
#include "rtl.h"

namespace obolochka {

// The operations, numbered as the radio buttons that choose them; each has
// its row in kOperations below, in this order.
enum class TOperation { Add = 1, Sub, Mul, Div, Pow, Compare, MulMod };

// How an operation's answer is written.
enum class TAnswer {
    Records,  // the answer is Out's text, the second answer the C record's
    Verdict   // the answer is the routine's code in words, the second C's text as typed
};

// The window's fields an operation needs: C with its label (else hidden),
// the second answer field (else hidden), and the answer's caption.
struct TOperationFields {
    bool showsC;
    bool showsSecondAnswer;
    const char* answerCaption;
};

inline constexpr char kAnswerCaption[] = "Ответ:";

// The routine behind a radio button, called with the four records of a
// command. It writes Out (and, for the division, the quotient into the C
// record) and returns the comparison code for Compare, 0 otherwise; it
// refuses operands with arifmetic::EBigNum.
using TOperationRoutine = int (*)(arifmetic::TBigNum& a, arifmetic::TBigNum& b,
                                  arifmetic::TBigNum& c, arifmetic::TBigNum& out);

// A routine of the module that writes Out, as a row's routine.
template <void (*routine)(const arifmetic::TBigNum& a, const arifmetic::TBigNum& b,
                          const arifmetic::TBigNum& c, arifmetic::TBigNum& out)>
int WritingOut(arifmetic::TBigNum& a, arifmetic::TBigNum& b, arifmetic::TBigNum& c,
               arifmetic::TBigNum& out) {
    routine(a, b, c, out);
    return 0;
}

// Operands a routine takes but would answer wrongly for, refused before it
// runs: test tells them, text is what the user is told.
struct TWrongAnswer {
    bool (*test)(const arifmetic::TBigNum& a, const arifmetic::TBigNum& b,
                 const arifmetic::TBigNum& c);
    const char* text;
};

// One row of the operation table: all that the commands and the window know
// of an operation.
struct TOperationRow {
    TOperation operation;
    const char* caption;      // the radio button's caption
    const char* radioButton;  // the radio button's object name in obolochka.ui
    // Where "Вычислить" and "Время выполнения" test this radio button when
    // they look for the checked one, counted from 1.
    int calculateTurn, timingTurn;
    TOperationRoutine run;
    bool readsC;  // the routine reads the C record as an input
    TAnswer answer;
    TOperationFields fields;
    // What the user is told when the routine refuses the operands; null for
    // a routine that takes every operand.
    const char* refusal;
    std::optional<TWrongAnswer> wrongAnswer;  // refused before the routine runs
};

// A + C < B: the subtraction would wrap round and show a huge unrelated
// number.
bool NegativeDifference(const arifmetic::TBigNum& a, const arifmetic::TBigNum& b,
                        const arifmetic::TBigNum& c);

// The operation table: row i is operation i + 1.
inline constexpr TOperationRow kOperations[] = {
    {.operation = TOperation::Add,
     .caption = "Сложить",
     .radioButton = "RadioButton1",
     .calculateTurn = 1,
     .timingTurn = 1,
     .run = WritingOut<arifmetic::AddMod>,
     .readsC = true,
     .answer = TAnswer::Records,
     .fields = {.showsC = true, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = "Сложить: результат не меньше 2^2080 и не помещается в число "
                "(допустимы числа меньше 2^2080).",
     .wrongAnswer = std::nullopt},
    {.operation = TOperation::Sub,
     .caption = "Вычесть",
     .radioButton = "RadioButton2",
     .calculateTurn = 2,
     .timingTurn = 2,
     .run = WritingOut<arifmetic::SubMod>,
     .readsC = true,
     .answer = TAnswer::Records,
     .fields = {.showsC = true, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = nullptr,
     .wrongAnswer = TWrongAnswer{.test = NegativeDifference,
                                 .text = "Вычесть: разность отрицательна (A + C меньше B), "
                                         "а числа здесь только неотрицательные."}},
    {.operation = TOperation::Mul,
     .caption = "Умножить",
     .radioButton = "RadioButton3",
     .calculateTurn = 3,
     .timingTurn = 3,
     .run = WritingOut<arifmetic::MulShort>,
     .readsC = false,
     .answer = TAnswer::Records,
     .fields = {.showsC = true, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = "Умножить: произведение не меньше 2^2080 и не помещается в число "
                "(допустимы числа меньше 2^2080).",
     .wrongAnswer = std::nullopt},
    {.operation = TOperation::Div,
     .caption = "Целочисленное деление",
     .radioButton = "RadioButton4",
     .calculateTurn = 4,
     .timingTurn = 5,
     .run =
         [](arifmetic::TBigNum& a, arifmetic::TBigNum& b, arifmetic::TBigNum& c,
            arifmetic::TBigNum& out) {
             arifmetic::DivMod(a, b, c, out);  // the quotient goes into the C record
             return 0;
         },
     .readsC = false,
     .answer = TAnswer::Records,
     .fields = {.showsC = false,
                .showsSecondAnswer = true,
                .answerCaption = "Ответ:  остаток и частное"},
     .refusal = "Целочисленное деление: делитель B равен нулю.",
     .wrongAnswer = std::nullopt},
    {.operation = TOperation::Pow,
     .caption = "Возведение в степень",
     .radioButton = "RadioButton5",
     .calculateTurn = 5,
     .timingTurn = 6,
     .run = WritingOut<arifmetic::PowMod>,
     .readsC = true,
     .answer = TAnswer::Records,
     .fields = {.showsC = true, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = "Возведение в степень: модуль C равен нулю (при показателе B, "
                "отличном от нуля).",
     .wrongAnswer = std::nullopt},
    {.operation = TOperation::Compare,
     .caption = "Сравнить числа",
     .radioButton = "RadioButton6",
     .calculateTurn = 7,
     .timingTurn = 7,
     .run = [](arifmetic::TBigNum& a, arifmetic::TBigNum& b, arifmetic::TBigNum&,
               arifmetic::TBigNum&) { return arifmetic::CompareBigNum(a, b); },
     .readsC = false,
     .answer = TAnswer::Verdict,
     .fields = {.showsC = false, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = nullptr,
     .wrongAnswer = std::nullopt},
    {.operation = TOperation::MulMod,
     .caption = "Умножение по модулю",
     .radioButton = "RadioButton7",
     .calculateTurn = 6,
     .timingTurn = 4,
     .run = WritingOut<arifmetic::MulMod>,
     .readsC = true,
     .answer = TAnswer::Records,
     .fields = {.showsC = true, .showsSecondAnswer = false, .answerCaption = kAnswerCaption},
     .refusal = "Умножение по модулю: модуль C равен нулю.",
     .wrongAnswer = std::nullopt},
};

inline constexpr std::size_t kOperationCount = std::size(kOperations);

// The row of an operation; std::out_of_range for a value without a row.
constexpr const TOperationRow& OperationRow(TOperation op) {
    const auto index = static_cast<std::size_t>(op) - 1;
    if (index >= kOperationCount) throw std::out_of_range("an operation without a row");
    return kOperations[index];
}

namespace table_checks {

constexpr bool SameText(const char* x, const char* y) {
    return std::string_view(x) == std::string_view(y);
}

// A text that is not empty; a null text fails the compilation too, as a
// constant expression cannot read through null. (Comparing the pointers with
// null instead is no constant expression under -fsanitize=null.)
constexpr bool Given(const char* text) { return text[0] != 0; }

// Row i is operation i + 1, and every row has a caption, a radio button and
// an answer caption (and a wrong-answer test its text).
constexpr bool RowsComplete() {
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        const TOperationRow& row = kOperations[i];
        if (static_cast<std::size_t>(row.operation) != i + 1) return false;
        if (!Given(row.caption) || !Given(row.radioButton) || !Given(row.fields.answerCaption))
            return false;
        if (row.wrongAnswer && !Given(row.wrongAnswer->text)) return false;
    }
    return true;
}

// No two rows share a caption or a radio button.
constexpr bool NamesUnique() {
    for (std::size_t i = 0; i < kOperationCount; ++i)
        for (std::size_t j = i + 1; j < kOperationCount; ++j)
            if (SameText(kOperations[i].caption, kOperations[j].caption) ||
                SameText(kOperations[i].radioButton, kOperations[j].radioButton))
                return false;
    return true;
}

// The turns of the rows are 1..kOperationCount, each once.
constexpr bool TurnsArePermutation(int TOperationRow::*turn) {
    for (std::size_t n = 1; n <= kOperationCount; ++n) {
        std::size_t rows = 0;
        for (const TOperationRow& row : kOperations)
            if (row.*turn == static_cast<int>(n)) ++rows;
        if (rows != 1) return false;
    }
    return true;
}

static_assert(RowsComplete(), "kOperations: row i must be operation i + 1, and complete");
static_assert(NamesUnique(), "kOperations: captions and radio buttons must be unique");
static_assert(TurnsArePermutation(&TOperationRow::calculateTurn),
              "kOperations: the calculateTurn of the rows must be 1..n, each once");
static_assert(TurnsArePermutation(&TOperationRow::timingTurn),
              "kOperations: the timingTurn of the rows must be 1..n, each once");

// Every operation, ordered by the given turn of its row.
constexpr std::array<TOperation, kOperationCount> OrderBy(int TOperationRow::*turn) {
    std::array<TOperation, kOperationCount> order{};
    for (const TOperationRow& row : kOperations)
        order[static_cast<std::size_t>(row.*turn - 1)] = row.operation;
    return order;
}

}  // namespace table_checks

// The order in which each command tests the radio buttons for the checked
// one. Exactly one is checked, so the order decides nothing; it is kept as
// the commands have always had it. Both hold every operation once.
inline constexpr std::array<TOperation, kOperationCount> kCalculateOrder =
    table_checks::OrderBy(&TOperationRow::calculateTurn);
inline constexpr std::array<TOperation, kOperationCount> kTimingOrder =
    table_checks::OrderBy(&TOperationRow::timingTurn);

// Whether the operation reads the C record as an input (not so for the
// multiplication, the division, which writes its quotient there, and the
// comparison).
constexpr bool UsesC(TOperation op) { return OperationRow(op).readsC; }

// The texts of the window's fields that the commands read and write, named
// by their role. A command reads a, b, c (and repetitions) and writes the
// others it reaches; a field it does not reach keeps its text.
struct TCommandTexts {
    std::string a, b, c;                 // the numbers A, B, C
    std::string repetitions;             // the repetition count
    std::string countA, countB, countC;  // character counts of A, B, C
    std::string answer, secondAnswer;    // first and second result
    std::string time;                    // measured time
};

// A refusal of the operands, worded for the user (in Russian). Raised with the
// count fields holding the counts and both result fields (after the timing
// command also the time) emptied, so that no answer to other numbers stays
// beside the refused ones.
class ERefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Вычислить": writes the three counts, converts A, B, C, refuses what the
// records cannot hold or the operation cannot take (ERefused, both result
// texts emptied), runs the operation once and writes both result texts.
void Calculate(TCommandTexts& t, TOperation op);

// ---- "Время выполнения" ------------------------------------------------------
// The timing command in three steps, so that the measured loop can run
// anywhere (the window runs it off its own thread): PrepareTiming does all
// conversion and checking, RunRepetitions only calls the routine, and
// FinishTiming writes the results.

// The records and count of one timing run.
struct TTimingRun {
    TOperation operation{};
    // Each on a 512-byte boundary, so that none lies across a 4 KB page,
    // wherever the run is placed: a result record across a page boundary
    // ran AddMod and SubMod some 3 to 5 ns slower on AMD Zen 5, and the
    // times shown would differ with where a run's records happened to land.
    static constexpr std::size_t kRecordAlignment = 512;
    static_assert(sizeof(arifmetic::TBigNum) <= kRecordAlignment && 4096 % kRecordAlignment == 0);
    alignas(kRecordAlignment) arifmetic::TBigNum a{}, b{}, c{}, out{};
    long long repetitions = 0;  // N, 0..1000000 in practice
    long long done = 0;         // repetitions run so far
    rtl::TDateTime t0 = 0, t1 = 0;
};

// Writes the three counts, converts the repetition count (rtl::EConvertError
// on an empty or non-numeric text, nothing else written), converts A, B, C,
// refuses as Calculate does (ERefused, both result texts and the time
// emptied), and sets Out <- A.
TTimingRun PrepareTiming(TCommandTexts& t, TOperation op);

// Runs the routine run.repetitions - run.done more times on the same records,
// reading the clock before and after. Between chunks of repetitions it
// publishes run.done to progress (when given) and stops early when cancel
// (when given) is set. No conversion, allocation or window update happens
// inside the loop.
void RunRepetitions(TTimingRun& run, const std::function<rtl::TDateTime()>& clock,
                    std::atomic<long long>* progress = nullptr,
                    const std::atomic<bool>* cancel = nullptr);

// Writes the measured time ("seconds:milliseconds", whole seconds, no leading
// zeros), the last Out as the answer and the C record as the second answer.
void FinishTiming(const TTimingRun& run, TCommandTexts& t);

// The whole timing command in one call, on the calling thread.
void TimeOperation(TCommandTexts& t, TOperation op,
                   const std::function<rtl::TDateTime()>& clock = rtl::Now);

// "seconds:milliseconds" of a count of milliseconds: 75250 -> "75:250",
// 2005 -> "2:5".
std::string FormatElapsed(long long milliseconds);

// ---- The figures of a timing run, for the user (in Russian) -----------------

// The seconds between the run's two clock readings, at the clock's full
// resolution (the time text shows them rounded to milliseconds).
double ElapsedSeconds(const TTimingRun& run);

// A duration in seconds with three significant digits, a decimal comma and
// the unit that keeps the figure below 1000: "нс", "мкс", "мс" or "с"
// (2.5e-6 -> "2,5 мкс", 0.0025094 -> "2,51 мс", 75.26 -> "75,3 с"; seconds
// beyond 999 are shown whole).
std::string FormatDuration(double seconds);

// A rate with three significant digits but all its whole digits, a decimal
// comma and the whole part grouped in threes by spaces: 398.4 -> "398",
// 39841.2 -> "39 841", 12.345 -> "12,3", 0.25 -> "0,25".
std::string FormatRate(double perSecond);

// A count with the Russian noun form it takes: RussianCount(n, "цифра",
// "цифры", "цифр") gives "1 цифра", "3 цифры", "12 цифр", "626 цифр",
// "701 цифра".
std::string RussianCount(long long n, const char* one, const char* few, const char* many);

// "Выполнено повторений: <done> из <total>".
std::string RepetitionsLine(long long done, long long total);

// The time per operation and the operations per second of done repetitions
// in the given seconds, one line each; empty when nothing ran or no time
// passed, which gives no figure worth showing.
std::string PerOperationLines(long long done, double seconds);

// The report on a finished run, one line each: the repetitions run of N, the
// per-operation lines and, when the run stopped before N (it was cancelled),
// a first line that says so and that the time and the result are those of the
// repetitions run.
std::string TimingReport(const TTimingRun& run);

// The time of a run in seconds to the millisecond, with a decimal comma:
// 2699 -> "2,699 с", 75250 -> "75,250 с" (minutes are not dropped).
std::string FormatSeconds(long long milliseconds);

// What the progress dialog shows once its run has ended, one line each: that
// the measurement finished ("Измерение завершено") or the cancellation line
// of TimingReport, the repetitions run of N, the time of the run in seconds
// and the per-operation lines.
std::string FinishedRunReport(const TTimingRun& run);

// The time left of a run, rounded to what a waiting user needs: "≈ 40 с"
// below a minute (at least "≈ 1 с"), "≈ 12 мин" below an hour, "≈ 1 ч 5 мин"
// (or "≈ 2 ч") beyond.
std::string FormatRemaining(double seconds);

// The time left of a run that did done of total repetitions in the given
// seconds, at the rate so far: empty in its first second, when the rate is
// not yet worth extrapolating, or when nothing has run.
std::string RemainingEstimate(long long done, long long total, double seconds);

}  // namespace obolochka
