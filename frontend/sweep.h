// Measuring an operation over a range of lengths ("Замерить по длинам"): the
// lengths, the operands made for each from a seed, the calibration of the
// repetition count, the measurements with the timing command's own loop, and
// the growth exponent fitted to the results. Plain C++; the measurement
// window only shows what happens here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "commands.h"

namespace obolochka {

// The most decimal digits that every number of that length has room for in
// a record: all numbers of 626 digits are below 2^2080, not all of 627.
inline constexpr int kMaxSweepDigits = 626;

// ---- Pseudo-random numbers ---------------------------------------------------

// The generator of the operands: std::mt19937_64, whose sequence the language
// fixes, so that a seed gives the same numbers with every compiler.
using TRandom = std::mt19937_64;

// A uniformly drawn integer 0..n-1 (n >= 1), by rejection, so that the result
// does not depend on the library's distributions.
int RandomBelow(TRandom& random, int n);

// A decimal number of exactly length digits (length >= 1), its first digit
// non-zero.
std::string RandomDigits(TRandom& random, int length);

// ---- The settings and the lengths ---------------------------------------------

struct TSweepSettings {
    TOperation operation = TOperation::MulMod;
    int from = 10;                 // digits, 1..kMaxSweepDigits
    int to = 620;                  // digits, from..kMaxSweepDigits
    int points = 16;               // asked for; equal lengths count once
    double secondsPerPoint = 0.2;  // the time one measurement is to last
    int measurements = 3;          // per point, at least 1
    std::uint64_t seed = 2080;     // "Начальное число"
};

// points lengths from `from` to `to` (both included), evenly spread on a
// logarithmic scale and rounded to whole digits, ascending, each once: fewer
// than points when the range has too few lengths for them.
std::vector<int> SweepLengths(int from, int to, int points);

// ---- The operands ---------------------------------------------------------------

// The texts of the fields A, B and C for one point; C is empty where the
// operation does not read it.
struct TSweepOperands {
    std::string a, b, c;
};

// The rule by which SweepOperands makes the operands of an operation, in the
// words the window shows (Russian, L for the length).
std::string OperandRule(TOperation op);

// The operands of the point of length L for an operation, made from the seed
// and L alone (the same seed gives the same numbers, whatever the other
// points), by OperandRule(op): none of them is refused. Empty when the
// operation cannot take L digits (a product of two L-digit numbers beyond
// kMaxSweepDigits digits).
std::optional<TSweepOperands> SweepOperands(TOperation op, int length, std::uint64_t seed);

// ---- The measurements -------------------------------------------------------------

// One point of a sweep: the operands' digits, the repetitions of each
// measurement, and the fastest and slowest of its measurements.
struct TSweepPoint {
    TOperation operation = TOperation::MulMod;
    int length = 0;
    int digitsA = 0, digitsB = 0;
    std::optional<int> digitsC;  // only where C is an input
    long long repetitions = 0;   // N of every measurement
    double seconds = 0;          // the fastest measurement's time
    double perOperation = 0;     // seconds / repetitions of the fastest
    double perOperationMax = 0;  // the same of the slowest
    int measurements = 0;
    std::uint64_t seed = 0;
};

// The repetitions that fill secondsPerPoint: N doubles from 1 until a run of
// N repetitions lasts at least a tenth of secondsPerPoint, then grows in
// proportion to that run's time, rounded (at least 1). timeOf(n) runs n repetitions
// and returns their seconds, or nothing when the run was interrupted, which
// interrupts the calibration too. A clock that never moves stops the
// doubling at 2^40.
std::optional<long long> CalibratedRepetitions(
    double secondsPerPoint, const std::function<std::optional<double>(long long)>& timeOf);

// What a running sweep and the window share: atomics only. The window reads
// the progress, asks for a cancel, and pauses the sweep while a timing run of
// its own measures, so that only one measurement runs at a time.
class TSweepControl {
public:
    // The window's side.
    void Cancel();
    // Stops the sweep's measuring within a chunk of repetitions and returns
    // once it measures no more; the interrupted point is measured again after
    // Resume.
    void Pause();
    void Resume();
    bool Cancelled() const { return cancel_.load(); }

    // The progress: the point (1-based) being measured and its length.
    std::atomic<int> point{0};
    std::atomic<int> length{0};

    // The sweep's side: waits while paused, then marks a measurement as
    // running; false when the sweep is cancelled.
    bool BeginMeasuring();
    void EndMeasuring();
    // Set while the running measurement is to stop: the stop flag of
    // RunRepetitions.
    const std::atomic<bool>* Interrupt() const { return &interrupt_; }

private:
    std::atomic<bool> cancel_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> interrupt_{false};
    std::atomic<bool> measuring_{false};
};

// Measures one point: its operands, the calibration and the measurements, each
// a timing run (PrepareTiming, then RunRepetitions with the clock) on fresh
// copies of the prepared records. A pause interrupts the point, which then
// starts again from its calibration. Empty when the sweep was cancelled or
// the operation cannot take the length. A sweep runs it for each of its
// lengths in turn, on a thread of its own (the window: one thread a point).
std::optional<TSweepPoint> MeasurePoint(const TSweepSettings& settings, int length,
                                        TSweepControl& control,
                                        const std::function<rtl::TDateTime()>& clock = rtl::Now);

// ---- The growth -------------------------------------------------------------------

// Whether the lengths of a sweep are enough for a growth exponent: at least
// three points, the longest at least four times the shortest.
bool ShowsGrowth(std::span<const double> lengths);

// The slope of the least-squares line through (log length, log time): time
// grows as length^slope. Needs two distinct lengths and positive times.
double GrowthExponent(std::span<const double> lengths, std::span<const double> times);

}  // namespace obolochka
