#include "sweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace obolochka {

// ---- Pseudo-random numbers ---------------------------------------------------

int RandomBelow(TRandom& random, int n) {
    const auto range = static_cast<std::uint64_t>(n);
    // The largest multiple of n the generator reaches; draws at or above it
    // would favour the small results.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / range * range;
    std::uint64_t draw = random();
    while (draw >= limit) draw = random();
    return static_cast<int>(draw % range);
}

std::string RandomDigits(TRandom& random, int length) {
    std::string digits;
    digits.reserve(static_cast<std::size_t>(length));
    digits += static_cast<char>('1' + RandomBelow(random, 9));
    for (int i = 1; i < length; ++i) digits += static_cast<char>('0' + RandomBelow(random, 10));
    return digits;
}

// ---- The lengths ------------------------------------------------------------------

std::vector<int> SweepLengths(int from, int to, int points) {
    std::vector<int> lengths;
    if (points <= 1 || from == to) return {from};
    const double first = std::log(from), last = std::log(to);
    for (int i = 0; i < points; ++i) {
        const double at = first + (last - first) * i / (points - 1);
        const int length = std::clamp(static_cast<int>(std::lround(std::exp(at))), from, to);
        if (lengths.empty() || lengths.back() != length) lengths.push_back(length);
    }
    return lengths;
}

// ---- The operands ---------------------------------------------------------------

namespace {

// The generator of one point: the seed and the length alone decide it.
TRandom PointRandom(std::uint64_t seed, int length) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(length)};
    return TRandom(sequence);
}

// The texts the timing command reads for the operands, with a repetition
// count of 0 (each measurement sets its own). The count is written as one
// character: assigning the literal "0" made g++ -O3 warn of an overlapping
// copy of impossible length inside std::string.
TCommandTexts TimingTexts(const TSweepOperands& operands) {
    TCommandTexts t;
    t.a = operands.a;
    t.b = operands.b;
    t.c = operands.c;
    t.repetitions.assign(1, '0');
    return t;
}

// Whether the timing command takes the operands as they are.
bool Accepted(TOperation op, const TSweepOperands& operands) {
    TCommandTexts t = TimingTexts(operands);
    try {
        PrepareTiming(t, op);
    } catch (const ERefused&) { return false; }
    return true;
}

// The digits of the divisor of a division of L digits.
int DivisorLength(int length) { return (length + 1) / 2; }

}  // namespace

std::string OperandRule(TOperation op) {
    switch (op) {
        case TOperation::Add: return "A, B и C — по L цифр (первая не нуль), A + B < 2^2080";
        case TOperation::Sub: return "A, B и C — по L цифр (первая не нуль), A > B";
        case TOperation::MulMod:
        case TOperation::Pow: return "A, B и C — по L цифр (первая не нуль)";
        case TOperation::Compare: return "A и B — по L цифр (первая не нуль)";
        case TOperation::Mul:
            return "A и B — по L цифр (первая не нуль), пока 2L ≤ 626; длиннее — точка "
                   "пропускается";
        case TOperation::Div: return "A — L цифр, B — ⌈L/2⌉ цифр (первая не нуль)";
    }
    return {};
}

std::optional<TSweepOperands> SweepOperands(TOperation op, int length, std::uint64_t seed) {
    if (op == TOperation::Mul && 2 * length > kMaxSweepDigits) return std::nullopt;
    TRandom random = PointRandom(seed, length);
    // Drawn again until accepted; of the rules only A + B < 2^2080 at 626
    // digits ever needs a second draw.
    for (;;) {
        TSweepOperands operands;
        operands.a = RandomDigits(random, length);
        operands.b = RandomDigits(random, op == TOperation::Div ? DivisorLength(length) : length);
        if (UsesC(op)) operands.c = RandomDigits(random, length);
        if (op == TOperation::Sub) {
            if (operands.a == operands.b) continue;
            if (operands.a < operands.b) std::swap(operands.a, operands.b);  // same lengths
        }
        if (Accepted(op, operands)) return operands;
    }
}

// ---- The measurements -------------------------------------------------------------

namespace {

// Far beyond what any operation runs in a tenth of a minute.
constexpr long long kMaxCalibration = 1LL << 40;

}  // namespace

std::optional<long long> CalibratedRepetitions(
    double secondsPerPoint, const std::function<std::optional<double>(long long)>& timeOf) {
    long long n = 1;
    for (;;) {
        const std::optional<double> seconds = timeOf(n);
        if (!seconds) return std::nullopt;
        if (*seconds >= secondsPerPoint / 10) {
            return std::max(1LL, std::llround(static_cast<double>(n) * secondsPerPoint / *seconds));
        }
        // A clock that does not move would double N for ever.
        if (n >= kMaxCalibration) return n;
        n *= 2;
    }
}

namespace {

constexpr auto kPauseWait = std::chrono::milliseconds(1);

}  // namespace

void TSweepControl::Cancel() {
    cancel_.store(true);
    interrupt_.store(true);
}

void TSweepControl::Pause() {
    paused_.store(true);
    interrupt_.store(true);
    while (measuring_.load()) std::this_thread::sleep_for(kPauseWait);
}

void TSweepControl::Resume() {
    paused_.store(false);
    interrupt_.store(cancel_.load());
}

bool TSweepControl::BeginMeasuring() {
    for (;;) {
        if (cancel_.load()) return false;
        if (paused_.load()) {
            std::this_thread::sleep_for(kPauseWait);
            continue;
        }
        // Either Pause sees this mark and waits, or the check below sees the
        // pause (both are sequentially consistent).
        measuring_.store(true);
        if (!paused_.load()) return true;
        measuring_.store(false);
    }
}

void TSweepControl::EndMeasuring() { measuring_.store(false); }

namespace {

// One measurement: n repetitions of the prepared run on copies of its
// records, as the timing command runs them. Nothing when interrupted.
std::optional<double> TimeRepetitions(const TTimingRun& prepared, long long n,
                                      TSweepControl& control,
                                      const std::function<rtl::TDateTime()>& clock) {
    if (!control.BeginMeasuring()) return std::nullopt;
    TTimingRun run = prepared;
    run.repetitions = n;
    RunRepetitions(run, clock, nullptr, control.Interrupt());
    control.EndMeasuring();
    if (run.done < run.repetitions) return std::nullopt;
    return ElapsedSeconds(run);
}

// The point once through, or nothing when a pause or a cancel interrupted it.
std::optional<TSweepPoint> MeasureOnce(const TSweepSettings& settings, const TTimingRun& prepared,
                                       TSweepControl& control,
                                       const std::function<rtl::TDateTime()>& clock) {
    const auto timeOf = [&](long long n) { return TimeRepetitions(prepared, n, control, clock); };
    const std::optional<long long> n = CalibratedRepetitions(settings.secondsPerPoint, timeOf);
    if (!n) return std::nullopt;
    TSweepPoint point;
    point.repetitions = *n;
    const double count = static_cast<double>(*n);
    for (int i = 0; i < std::max(1, settings.measurements); ++i) {
        const std::optional<double> seconds = timeOf(*n);
        if (!seconds) return std::nullopt;
        if (i == 0 || *seconds < point.seconds) point.seconds = *seconds;
        point.perOperationMax = std::max(point.perOperationMax, *seconds / count);
        ++point.measurements;
    }
    point.perOperation = point.seconds / count;
    return point;
}

}  // namespace

std::optional<TSweepPoint> MeasurePoint(const TSweepSettings& settings, int length,
                                        TSweepControl& control,
                                        const std::function<rtl::TDateTime()>& clock) {
    const std::optional<TSweepOperands> operands =
        SweepOperands(settings.operation, length, settings.seed);
    if (!operands) return std::nullopt;
    TCommandTexts t = TimingTexts(*operands);
    const TTimingRun prepared = PrepareTiming(t, settings.operation);

    while (!control.Cancelled()) {
        std::optional<TSweepPoint> point = MeasureOnce(settings, prepared, control, clock);
        if (!point) continue;  // interrupted: measured again unless cancelled
        point->operation = settings.operation;
        point->length = length;
        point->digitsA = static_cast<int>(operands->a.size());
        point->digitsB = static_cast<int>(operands->b.size());
        if (UsesC(settings.operation)) point->digitsC = static_cast<int>(operands->c.size());
        point->seed = settings.seed;
        return point;
    }
    return std::nullopt;
}

// ---- The growth -------------------------------------------------------------------

bool ShowsGrowth(std::span<const double> lengths) {
    if (lengths.size() < 3) return false;
    const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
    return *longest >= 4 * *shortest;
}

double GrowthExponent(std::span<const double> lengths, std::span<const double> times) {
    const std::size_t n = std::min(lengths.size(), times.size());
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += std::log(lengths[i]);
        sy += std::log(times[i]);
    }
    const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = std::log(lengths[i]) - mx;
        sxy += dx * (std::log(times[i]) - my);
        sxx += dx * dx;
    }
    return sxy / sxx;
}

}  // namespace obolochka
