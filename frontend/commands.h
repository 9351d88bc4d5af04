// The calculator's two commands, "Вычислить" and "Время выполнения", as plain
// C++ over the texts of the window's fields. The window's handlers only copy
// their fields in and out; everything a command decides happens here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "arifmetic.h"
#include "rtl.h"

namespace obolochka {

// The operations, numbered as the radio buttons that choose them.
enum class TOperation {
    Add = 1,      // RadioButton1 "Сложить"
    Sub = 2,      // RadioButton2 "Вычесть"
    Mul = 3,      // RadioButton3 "Умножить"
    Div = 4,      // RadioButton4 "Целочисленное деление"
    Pow = 5,      // RadioButton5 "Возведение в степень"
    Compare = 6,  // RadioButton6 "Сравнить числа"
    MulMod = 7    // RadioButton7 "Умножение по модулю"
};

// The order in which each command tests the radio buttons for the checked
// one. Exactly one is checked, so the order decides nothing; it is kept as
// the commands have always had it.
inline constexpr TOperation kCalculateOrder[] = {
    TOperation::Add, TOperation::Sub, TOperation::Mul,    TOperation::Div,
    TOperation::Pow, TOperation::MulMod, TOperation::Compare};
inline constexpr TOperation kTimingOrder[] = {
    TOperation::Add, TOperation::Sub, TOperation::Mul,    TOperation::MulMod,
    TOperation::Div, TOperation::Pow, TOperation::Compare};

// One row of the operation table: the routine behind a radio button, called
// with the four records of a command. It writes Out (and, for the division,
// the quotient into the C record) and returns the comparison code for
// Compare, 0 otherwise.
struct TOperationRow {
    TOperation operation;
    const char* caption;
    int (*run)(arifmetic::TBigNum& a, arifmetic::TBigNum& b,
               arifmetic::TBigNum& c, arifmetic::TBigNum& out);
};

// The row of an operation.
const TOperationRow& OperationRow(TOperation op);

// Whether the operation reads the C record as an input (not so for the
// multiplication, the division, which writes its quotient there, and the
// comparison).
bool UsesC(TOperation op);

// The texts of the window's fields that the commands read and write, named
// as the fields. A command reads a, b, c (and repetitions) and writes the
// others it reaches; a field it does not reach keeps its text.
struct TCommandTexts {
    std::string edit1, edit2, edit3;  // A, B, C
    std::string edit10;               // repetition count
    std::string edit6, edit7, edit8;  // character counts of A, B, C
    std::string edit4, edit5;         // first and second result
    std::string edit9;                // measured time
};

// A refusal of the operands, worded for the user (in Russian). Raised before
// any result field is written; the count fields already hold the counts.
class ERefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Вычислить": writes the three counts, converts A, B, C, refuses what the
// records cannot hold or the operation cannot take (ERefused), runs the
// operation once and writes both result texts.
void Calculate(TCommandTexts& t, TOperation op);

// ---- "Время выполнения" ------------------------------------------------------
// The timing command in three steps, so that the measured loop can run
// anywhere (the window runs it off its own thread): PrepareTiming does all
// conversion and checking, RunRepetitions only calls the routine, and
// FinishTiming writes the results.

// The records and count of one timing run.
struct TTimingRun {
    TOperation operation{};
    arifmetic::TBigNum a{}, b{}, c{}, out{};
    long long repetitions = 0;  // N, 0..1000000 in practice
    long long done = 0;         // repetitions run so far
    rtl::TDateTime t0 = 0, t1 = 0;
};

// Writes the three counts, converts the repetition count (rtl::EConvertError
// on an empty or non-numeric text, nothing else written), converts A, B, C,
// refuses as Calculate does (ERefused), and sets Out <- A.
TTimingRun PrepareTiming(TCommandTexts& t, TOperation op);

// Runs the routine run.repetitions - run.done more times on the same records,
// reading the clock before and after. Between chunks of repetitions it
// publishes run.done to progress (when given) and stops early when cancel
// (when given) is set. No conversion, allocation or window update happens
// inside the loop.
void RunRepetitions(TTimingRun& run, const std::function<rtl::TDateTime()>& clock,
                    std::atomic<long long>* progress = nullptr,
                    const std::atomic<bool>* cancel = nullptr);

// Writes the measured time into edit9 ("seconds:milliseconds", whole seconds,
// no leading zeros), the last Out into edit4 and the C record into edit5.
void FinishTiming(const TTimingRun& run, TCommandTexts& t);

// The whole timing command in one call, on the calling thread.
void TimeOperation(TCommandTexts& t, TOperation op,
                   const std::function<rtl::TDateTime()>& clock = rtl::Now);

// "seconds:milliseconds" of a count of milliseconds: 75250 -> "75:250",
// 2005 -> "2:5".
std::string FormatElapsed(long long milliseconds);

// ---- The figures of a timing run, for the user (in Russian) -----------------

// The seconds between the run's two clock readings, at the clock's full
// resolution (Edit9 shows them rounded to milliseconds).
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

}  // namespace obolochka
