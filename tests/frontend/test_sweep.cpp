// The sweep over lengths and the log of measurements, without a window: the
// lengths, the operands by their rules, the calibration, the measurements on
// a worker thread with pauses and cancels, the growth exponent and the CSV.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "measurelog.h"
#include "sweep.h"

using namespace obolochka;

namespace {

constexpr auto kAllOperations = kCalculateOrder;  // every operation once

// ---- Lengths ---------------------------------------------------------------------------

TEST(SweepLengths, LogSpacedRoundedEachOnce) {
    // Sixteen points over 10 to 620 round to sixteen different lengths, so none is dropped here
    // and both ends come out exactly.
    const std::vector<int> lengths = SweepLengths(10, 620, 16);
    ASSERT_EQ(lengths.size(), 16u);
    EXPECT_EQ(lengths.front(), 10);
    EXPECT_EQ(lengths.back(), 620);
    // Sixteen points have fifteen steps between them, and 620 / 10 = 62, so each step multiplies
    // the length by 62^(1/15), about 1.317.
    const double ratio = std::pow(62.0, 1.0 / 15);
    // A tolerance of 0.5 is what rounding to the nearest whole length may cost, so an error
    // carried from one step to the next would show here.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_NEAR(lengths[i], 10 * std::pow(ratio, static_cast<double>(i)), 0.5) << i;

    // Equal bounds, a single point and bounds closer than the number of points must all give
    // strictly rising lengths. In the last case 2.51 and 3.16 both round to 3, which is kept once,
    // so five points give four lengths.
    const struct {
        int from, to, points;
        std::vector<int> lengths;
    } cases[] = {
        {1, 3, 16, {1, 2, 3}},  // too few lengths for the points: each once
        {1, 626, 2, {1, 626}}, {1, 100, 3, {1, 10, 100}}, {7, 7, 16, {7}},
        {10, 620, 1, {10}},    {2, 5, 5, {2, 3, 4, 5}},  // 2, 2.51, 3.16, 3.98, 5
    };
    for (const auto& c : cases)
        EXPECT_EQ(SweepLengths(c.from, c.to, c.points), c.lengths)
            << c.from << ".." << c.to << " in " << c.points;
}

// ---- Operands --------------------------------------------------------------------------

bool TopDigitNonZero(const std::string& digits) { return !digits.empty() && digits[0] != '0'; }

TEST(SweepOperands, FollowTheRules) {
    // Ten to the 626th is about 2^2079.5, so two numbers of 626 digits can add up to more than
    // 2^2080. At the longest length the sum therefore stays below this limit only if the operands
    // are chosen for it.
    const mpz_class limit = mpz_class(1) << 2080;
    for (TOperation op : kAllOperations) {
        // 313 and 314 lie on either side of the multiplication's bound: 2 * 313 = 626 digits still
        // fit, 2 * 314 = 628 do not. Odd lengths also exercise the rounding of the divisor's half
        // length.
        for (int length : {1, 2, 9, 10, 313, 314, 500, 620, 626}) {
            const std::string where =
                std::string(OperationRow(op).caption) + " at " + std::to_string(length);
            // The third argument is the seed. It has nothing to do with the exponent of the limit
            // above, though the number is the same.
            const auto operands = SweepOperands(op, length, 2080);
            // A product can have twice the digits of its factors. Lengths whose product could be
            // too long yield no operands at all, not shortened ones, and the rest of the loop body
            // would dereference an empty optional.
            if (op == TOperation::Mul && 2 * length > kMaxSweepDigits) {
                EXPECT_FALSE(operands) << where;
                continue;
            }
            // This must be an ASSERT: the lines below dereference the optional, so the test has to
            // stop if it is empty.
            ASSERT_TRUE(operands) << where;
            const std::size_t size = static_cast<std::size_t>(length);
            EXPECT_EQ(operands->a.size(), size) << where;
            EXPECT_TRUE(TopDigitNonZero(operands->a)) << where;
            // The divisor has half the dividend's digits, rounded up: 9 digits are divided by 5,
            // and 1 digit by 1, so the divisor never becomes empty.
            EXPECT_EQ(operands->b.size(), op == TOperation::Div ? (size + 1) / 2 : size) << where;
            EXPECT_TRUE(TopDigitNonZero(operands->b)) << where;
            if (UsesC(op)) {
                EXPECT_EQ(operands->c.size(), size) << where;
                EXPECT_TRUE(TopDigitNonZero(operands->c)) << where;
            } else {
                EXPECT_EQ(operands->c, "") << where;
            }
            // GMP's constructor from a string takes the base from the prefix when none is given,
            // and a leading zero would mean octal. The digits read as decimal only because the top
            // digit is not zero.
            const mpz_class a(operands->a), b(operands->b);
            // Strictly greater, so the difference is positive and never zero, even with operands
            // of one digit.
            if (op == TOperation::Sub) { EXPECT_GT(a, b) << where; }
            if (op == TOperation::Add) { EXPECT_LT(a + b, limit) << where; }

            // The timing command takes them.
            TCommandTexts t;
            t.a = operands->a;
            t.b = operands->b;
            t.c = operands->c;
            t.repetitions = std::string("1");  // (a literal assigned made g++ -O3 warn)
            // One repetition is enough, since the test asks only whether the command accepts the
            // generated texts, not how long they take.
            EXPECT_NO_THROW(TimeOperation(t, op)) << where;
        }
    }
}

TEST(SweepOperands, SameSeedSameOperands) {
    for (TOperation op : kAllOperations) {
        const auto first = SweepOperands(op, 100, 12345);
        const auto again = SweepOperands(op, 100, 12345);
        const auto other = SweepOperands(op, 100, 12346);
        // All three must exist before any is dereferenced below.
        ASSERT_TRUE(first && again && other);
        EXPECT_EQ(first->a, again->a);
        EXPECT_EQ(first->b, again->b);
        EXPECT_EQ(first->c, again->c);
        EXPECT_NE(first->a, other->a) << "another seed, other numbers";
    }
    // Lengths have numbers of their own, not prefixes of one another's.
    const auto shorter = SweepOperands(TOperation::Add, 99, 12345);
    // If the generator were started from the seed alone, the first 99 of the 100 digits could
    // equal the shorter number. Mixing the length into the start keeps the points of one sweep
    // independent.
    EXPECT_NE(SweepOperands(TOperation::Add, 100, 12345)->a.substr(0, 99), shorter->a);
    // Seeds differing only in their upper half give other numbers too.
    EXPECT_NE(SweepOperands(TOperation::Add, 50, 1)->a,
              SweepOperands(TOperation::Add, 50, 1 + (1ULL << 32))->a);
}

TEST(RandomDigits, EveryDigitComes) {
    // A fixed seed makes the counts below the same on every run, so the bound cannot fail by
    // chance now and then.
    TRandom random(7);
    int counts[10] = {};
    const std::string digits = RandomDigits(random, 20000);
    for (char ch : digits) ++counts[ch - '0'];
    // With 2000 expected and a standard deviation of about 42, the bound of 1700 lies some seven
    // deviations below the mean, yet a digit that is missing or clearly rare falls under it.
    for (int d = 0; d < 10; ++d) EXPECT_GT(counts[d], 1700) << d;  // about 2000 each
    // A top digit drawn from all ten would be zero one time in ten, so 49 numbers would most
    // likely show it.
    for (int length = 1; length < 50; ++length)
        EXPECT_TRUE(TopDigitNonZero(RandomDigits(random, length)));
}

// ---- Calibration -------------------------------------------------------------------------

TEST(CalibratedRepetitions, DoublesThenFills) {
    // The doubling stops at the first run that lasts about a tenth of secondsPerPoint, and the
    // count is then scaled to fill the whole time. With 4 ms a repetition and 0.1 s, runs of 4, 8
    // and 16 ms pass the 10 ms mark at 4 repetitions, and 0.1 / 0.004 gives 25. The result never
    // drops below 1, even when one repetition outlasts the point.
    const struct {
        double perRepetition, secondsPerPoint;
        std::vector<long long> tried;
        long long repetitions;
    } cases[] = {
        // 2^14 repetitions last 16.4 ms < 20 ms, 2^15 last 32.8 ms.
        {1e-6,
         0.2,
         {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768},
         200000},
        // One repetition already lasts more than a tenth.
        {0.05, 0.2, {1}, 4},
        {0.5, 0.2, {1}, 1},
        {0.004, 0.1, {1, 2, 4}, 25},
    };
    for (const auto& c : cases) {
        std::vector<long long> tried;
        // The callback stands in for a timed run: it notes the count asked for and returns a time
        // strictly proportional to it, so no real clock disturbs the expected sequence.
        const auto n = CalibratedRepetitions(c.secondsPerPoint, [&](long long k) {
            tried.push_back(k);
            return std::optional<double>(c.perRepetition * static_cast<double>(k));
        });
        EXPECT_EQ(tried, c.tried) << c.perRepetition;
        EXPECT_EQ(n, c.repetitions) << c.perRepetition;
    }
    // A nanosecond is far too short to end the doubling, so the calibration goes on until the
    // third call returns nothing. It must then give up at once, without another try and without a
    // count made from the earlier runs.
    int calls = 0;
    const auto interrupted = CalibratedRepetitions(0.2, [&](long long) -> std::optional<double> {
        return ++calls < 3 ? std::optional<double>(1e-9) : std::nullopt;
    });
    EXPECT_FALSE(interrupted);
    EXPECT_EQ(calls, 3);
    // A clock that never moves ends the doubling all the same.
    EXPECT_EQ(CalibratedRepetitions(0.2, [](long long) { return std::optional<double>(0); }),
              1LL << 40);
}

// ---- Measurements ------------------------------------------------------------------------

TSweepSettings TinySweep(TOperation op) {
    TSweepSettings s;
    s.operation = op;
    s.from = 20;
    s.to = 80;
    s.points = 3;
    // Two milliseconds a measurement keep the tests quick; the calibration then ends at runs of
    // about 0.2 ms.
    s.secondsPerPoint = 0.002;
    // Two is the smallest number of measurements for which the slowest can differ from the
    // reported one.
    s.measurements = 2;
    s.seed = 99;
    return s;
}

TEST(MeasurePoint, FiguresOfItsMeasurements) {
    TSweepControl control;
    for (TOperation op : {TOperation::MulMod, TOperation::Div, TOperation::Compare}) {
        const auto point = MeasurePoint(TinySweep(op), 40, control);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->operation, op);
        EXPECT_EQ(point->length, 40);
        EXPECT_EQ(point->digitsA, 40);
        EXPECT_EQ(point->digitsB, op == TOperation::Div ? 20 : 40);
        // An operation without C reports no digit count at all, which is not the same as a count
        // of zero.
        EXPECT_EQ(point->digitsC, UsesC(op) ? std::optional<int>(40) : std::nullopt);
        EXPECT_EQ(point->measurements, 2);
        EXPECT_EQ(point->seed, 99u);
        EXPECT_GE(point->repetitions, 1);
        EXPECT_GT(point->seconds, 0);
        // The seconds are those of one measurement of N repetitions, not the sum over all
        // measurements, so dividing by N gives the time of one operation.
        EXPECT_DOUBLE_EQ(point->perOperation,
                         point->seconds / static_cast<double>(point->repetitions));
        EXPECT_GE(point->perOperationMax, point->perOperation);
    }
}

// The point's runs read the clock it is given, twice a run as the timing
// loop does: here one that moves a millisecond at every reading.
TEST(MeasurePoint, TheTimingLoopsClock) {
    TSweepControl control;
    long long readings = 0;
    double now = 0;
    const auto point = MeasurePoint(TinySweep(TOperation::Add), 30, control, [&] {
        ++readings;
        // rtl::TDateTime counts in days, hence the division by the 86400 seconds of a day.
        now += 0.001 / 86400;  // each reading a millisecond later
        return now;
    });
    ASSERT_TRUE(point);
    // Every run of the loop reads the clock twice: 1 repetition at 1 ms
    // is enough (>= 0.2 ms), N = ceil(0.002 / 0.001) = 2, two measurements.
    EXPECT_EQ(readings, 2 * 3);
    EXPECT_EQ(point->repetitions, 2);
    // Each measurement spans one step of the clock, 1 ms over 2 repetitions, thus 0.5 ms each. The
    // tolerance absorbs the rounding of adding up tiny fractions of a day.
    EXPECT_NEAR(point->perOperation, 0.0005, 1e-12);
}

// Each length's point on a worker thread of its own, read after the worker
// is joined, as the window measures them; whileRunning runs on this thread
// meanwhile.
std::vector<std::optional<TSweepPoint>> PointsOnWorkers(
    const TSweepSettings& settings, TSweepControl& control, const std::vector<int>& lengths,
    const std::function<rtl::TDateTime()>& clock, const std::function<void()>& whileRunning) {
    std::vector<std::optional<TSweepPoint>> points;
    for (int length : lengths) {
        // A fresh optional for each length, so a point that was not measured stays empty instead
        // of repeating the one before.
        std::optional<TSweepPoint> point;
        // The worker writes through references to this frame, which is sound only because it is
        // joined before the iteration ends.
        std::thread worker([&] { point = MeasurePoint(settings, length, control, clock); });
        whileRunning();
        // The join orders the worker's write before the read in the next line; no lock guards the
        // point, so it must not be read earlier.
        worker.join();
        points.push_back(point);
    }
    return points;
}

TEST(SweepWorker, PausedMeasuresNothingThenMeasuresThePointAgain) {
    const TSweepSettings settings = TinySweep(TOperation::Pow);
    TSweepControl control;
    // The clock is read only inside a measurement: never while paused.
    std::atomic<bool> paused{false};
    // Atomic, because the worker counts in the clock while this thread sets the flag.
    std::atomic<int> readingsWhilePaused{0}, readings{0};
    const auto clock = [&] {
        ++readings;
        if (paused.load()) ++readingsWhilePaused;
        return rtl::Now();
    };
    // The window's timing runs pause the sweep; afterwards the point is
    // measured again from its calibration and comes out whole.
    const auto pauses = [&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The flag is raised only after Pause has returned and lowered before Resume, so it
            // covers nothing but the pause itself. The test thus requires that Pause return only
            // when the worker has stopped reading the clock.
            control.Pause();
            paused.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            paused.store(false);
            control.Resume();
        }
    };
    const std::vector<int> lengths = {20, 40, 80};
    const auto points = PointsOnWorkers(settings, control, lengths, clock, pauses);
    EXPECT_EQ(readingsWhilePaused.load(), 0);
    // Without this, the zero above would also hold if the clock given were never used.
    EXPECT_GT(readings.load(), 0);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(points[i]) << lengths[i];
        EXPECT_EQ(points[i]->length, lengths[i]);
        EXPECT_GT(points[i]->perOperation, 0);
        // Both measurements are there although pauses may have broken the point off: a repeated
        // point starts over and does not count what it had done before.
        EXPECT_EQ(points[i]->measurements, 2);
    }
}

TEST(SweepWorker, CancelStopsWithinAChunk) {
    TSweepSettings settings = TinySweep(TOperation::MulMod);
    settings.secondsPerPoint = 10;  // far longer than the test waits
    TSweepControl control;
    std::chrono::steady_clock::time_point asked;
    const auto cancel = [&] {
        // The calibration alone needs a run of about a second here, so after 20 ms the cancel
        // normally arrives while the repetitions are still doubling.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        asked = std::chrono::steady_clock::now();
        control.Cancel();
    };
    const auto points = PointsOnWorkers(settings, control, {600}, rtl::Now, cancel);
    // The span covers the join as well, so it is the time until the worker has really ended,
    // against some 20 s for an uncancelled point.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_FALSE(points[0]) << "a point cut short is no point";
    EXPECT_TRUE(control.Cancelled());
    // A cancelled sweep measures no more; a cancel during a pause ends it too.
    EXPECT_FALSE(MeasurePoint(settings, 10, control));
    // A control of its own, since the first one stays cancelled.
    TSweepControl paused;
    paused.Pause();
    std::thread waiting([&] { EXPECT_FALSE(MeasurePoint(settings, 10, paused)); });
    // Gives the thread time to reach the pause. Should it be late, it finds the control cancelled
    // already and returns empty just the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No Resume follows, so the cancel itself must wake the waiting thread; otherwise the join
    // below would never return.
    paused.Cancel();
    waiting.join();
}

TEST(SweepWorker, LongProductsLeftOut) {
    TSweepControl control;
    const TSweepSettings settings = TinySweep(TOperation::Mul);
    // The products have up to 600, 626, 628 and 660 digits, so the limit runs between the second
    // and the third length. The empty results come without any cancel, which means that an empty
    // point alone does not tell a caller that the sweep was stopped.
    const auto points = PointsOnWorkers(settings, control, {300, 313, 314, 330}, rtl::Now, [] {});
    EXPECT_TRUE(points[0] && points[1]);
    EXPECT_FALSE(points[2] || points[3]) << "2L > 626";
}

// ---- Growth ---------------------------------------------------------------------------------

TEST(GrowthExponent, OfPowerLaws) {
    for (double exponent : {1.0, 1.585, 2.0, 3.0}) {
        std::vector<double> lengths, times;
        int i = 0;
        for (int length : SweepLengths(10, 620, 16)) {
            lengths.push_back(length);
            // Within half a percent of c * n^exponent.
            const double wobble = 1 + 0.005 * ((i++ % 3) - 1);
            times.push_back(3e-9 * std::pow(length, exponent) * wobble);
        }
        EXPECT_NEAR(GrowthExponent(lengths, times), exponent, 0.01) << exponent;
    }
}

TEST(GrowthExponent, NeedsThreePointsOverAFactorOfFour) {
    // A factor of exactly 4 is enough, 39 / 10 = 3.9 is not. The lengths need not be sorted: in
    // 100, 10, 30 the span is that of the largest to the smallest, not of the last to the first.
    // An empty list must simply answer no.
    const struct {
        std::vector<double> lengths;
        bool shows;
    } cases[] = {
        {{10, 20, 40}, true},  {{10, 40}, false},         {{10, 20, 39}, false},
        {{100, 10, 30}, true}, {{10, 11, 12, 13}, false}, {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ShowsGrowth(c.lengths), c.shows) << c.lengths.size();
}

// ---- The log ------------------------------------------------------------------------------

TEST(MeasureLog, TimeOfDay) {
    EXPECT_EQ(FormatTimeOfDay(0), "00:00:00.000");
    // In milliseconds: 12 * 3600000 + 34 * 60000 + 56 * 1000 + 789 = 45296789.
    EXPECT_EQ(FormatTimeOfDay(45296789), "12:34:56.789");
    EXPECT_EQ(FormatTimeOfDay(86399999), "23:59:59.999");
    const int now = TimeOfDayNow();
    EXPECT_GE(now, 0);
    // Midnight starts again at 0, so a full day of 86400000 ms is never returned.
    EXPECT_LT(now, 86400000);
}

TEST(MeasureLog, EntriesOfTimingRuns) {
    TCommandTexts t;
    t.a = "0070";  // counted as typed
    t.b = "12345";
    t.c = "999";
    t.repetitions = "10";
    TTimingRun run = PrepareTiming(t, TOperation::Mul);
    RunRepetitions(run, rtl::Now);
    TLogEntry e = EntryOfTimingRun(run, t, 1000);
    EXPECT_EQ(e.digitsA, 4);
    EXPECT_EQ(e.digitsB, 5);
    EXPECT_EQ(e.digitsC, std::nullopt) << "C is no input of the multiplication";
    EXPECT_EQ(e.repetitions, 10);
    EXPECT_EQ(e.repetitionsRun, 10);
    EXPECT_EQ(e.state, TEntryState::Done);
    EXPECT_EQ(e.source, TEntrySource::Window);
    EXPECT_DOUBLE_EQ(*e.perOperation, e.seconds / 10);
    // The entry's length is 5 here, the digits of B, the longer of the two operands.
    EXPECT_EQ(e.Length(), 5);

    // The same texts, but this operation takes C, so its three digits now appear in the entry.
    run = PrepareTiming(t, TOperation::MulMod);
    run.repetitions = 10;
    run.done = 0;
    // The cancel is set before the run begins, yet one repetition is still done: the flag is
    // looked at after a chunk, so a cancelled run has something to report.
    const std::atomic<bool> cancel{true};
    RunRepetitions(run, rtl::Now, nullptr, &cancel);  // one chunk, then stops
    e = EntryOfTimingRun(run, t, 1000);
    EXPECT_EQ(e.digitsC, 3);
    EXPECT_EQ(e.repetitionsRun, 1);
    EXPECT_EQ(e.state, TEntryState::Cancelled);

    // With no repetition done there is nothing to divide by, so both derived figures must be
    // absent, not zero or infinite.
    run.done = 0;
    run.repetitions = 0;
    e = EntryOfTimingRun(run, t, 1000);
    EXPECT_EQ(e.perOperation, std::nullopt) << "nothing ran";
    EXPECT_EQ(e.OperationsPerSecond(), std::nullopt);
}

std::vector<TLogEntry> SampleLog() {
    TLogEntry window;
    window.timeOfDay = 45296789;
    window.operation = TOperation::Div;
    window.digitsA = 90;
    window.digitsB = 70;
    window.repetitions = 1000000;
    window.repetitionsRun = 312345;
    // More digits than a double can hold; what is stored prints as 0.12345678901234568, and the
    // CSV must write all of those digits to read back the same number.
    window.seconds = 0.1234567890123456789;
    // Divided by the repetitions really run, not by the million asked for, because the run was
    // cancelled.
    window.perOperation = window.seconds / 312345;
    window.state = TEntryState::Cancelled;

    TLogEntry empty = window;
    empty.operation = TOperation::Add;
    // A present zero, to be told apart in the CSV from the absent C of the entry above.
    empty.digitsC = 0;
    empty.repetitions = 0;
    empty.repetitionsRun = 0;
    empty.seconds = 1e-7;
    empty.perOperation.reset();
    empty.state = TEntryState::Done;

    TSweepPoint p;
    p.operation = TOperation::MulMod;
    p.length = 620;
    p.digitsA = p.digitsB = 620;
    p.digitsC = 620;
    // Beyond the range of 32 bits, so a narrower type anywhere on the way to the file and back
    // would change it.
    p.repetitions = 12345678901LL;
    // The double next above 0.2; written with 16 significant digits it would come back as plain
    // 0.2.
    p.seconds = 0.20000000000000004;
    p.perOperation = p.seconds / static_cast<double>(p.repetitions);
    p.perOperationMax = p.perOperation * 2.7;
    p.measurements = 3;
    // The largest unsigned 64-bit value, which a signed type or a double would not carry through
    // unchanged.
    p.seed = 18446744073709551615ULL;
    return {window, empty, EntryOfSweepPoint(p, 86399999)};
}

TEST(MeasureLog, CsvReadsBackIntoTheSameNumbers) {
    const std::vector<TLogEntry> log = SampleLog();
    const std::string csv = LogCsv(log);
    // The comparison is exact, doubles included, so every number must be written with enough
    // digits to restore it bit for bit.
    EXPECT_EQ(ReadLogCsv(csv), log);

    const auto lines = ParseCsv(csv);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), kCsvHeader);
    // Fields 8 and 11 hold computed doubles and are taken from the output itself; the first is
    // covered by the read-back above, the second by the numeric check below. C, the sweep's own
    // figures and the seed stay empty for an entry of the window.
    const std::vector<std::string> cancelled = {"12:34:56.789",
                                                "Целочисленное деление",
                                                "90",
                                                "70",
                                                "",
                                                "1000000",
                                                "312345",
                                                "0.12345678901234568",
                                                lines[1][8],
                                                "",
                                                "",
                                                lines[1][11],
                                                "cancelled",
                                                "window",
                                                ""};
    EXPECT_EQ(lines[1], cancelled);
    EXPECT_EQ(std::stod(lines[1][11]), 312345 / 0.1234567890123456789);
    EXPECT_EQ(lines[2][8], "") << "per-operation fields empty when nothing ran";
    EXPECT_EQ(lines[2][11], "");
    // The zero is written out, while the missing C in the first entry gave an empty field.
    EXPECT_EQ(lines[2][4], "0");
    EXPECT_EQ(lines[3][0], "23:59:59.999");
    EXPECT_EQ(lines[3][1], "Умножение по модулю");
    EXPECT_EQ(lines[3][10], "3");
    EXPECT_EQ(lines[3][12], "done");
    EXPECT_EQ(lines[3][13], "sweep");
    EXPECT_EQ(lines[3][14], "18446744073709551615");
    // An empty log still yields its header line, so the file can be read back as a log without
    // entries.
    EXPECT_EQ(LogCsv({}), std::string(kCsvHeader) + "\r\n");
}

TEST(MeasureLog, CsvQuotingAndMalformedTexts) {
    // Inside quotes a comma and a line break belong to the field, and a doubled quote stands for
    // one. Both kinds of line ending close a row, and the last one does not open another, empty
    // row.
    EXPECT_EQ(ParseCsv("a,\"b,c\",\"say \"\"hi\"\"\"\r\n,\"x\ny\"\n"),
              (std::vector<std::vector<std::string>>{{"a", "b,c", "say \"hi\""}, {"", "x\ny"}}));
    // The last row counts even without a line ending.
    EXPECT_EQ(ParseCsv("a,b"), (std::vector<std::vector<std::string>>{{"a", "b"}}));
    const std::string header = std::string(kCsvHeader) + "\n";
    // Among these are a foreign header, a row cut short, a count that is no number, a time without
    // milliseconds, an unknown state and a quote left open. The row with a rate of 3 is well
    // formed, but one repetition in 0.5 s makes 2 a second, so the derived columns are checked
    // against the others and not just read.
    for (const std::string& bad : {
             std::string("time,operation\n"),
             header + "12:00:00.000,Сложить,1,1,1,1,1,0.5\n",
             header + "12:00:00.000,Делить,1,1,1,1,1,0.5,2,,,2,done,window,\n",
             header + "12:00:00.000,Сложить,1,1,1,1,1,0.5,0.5,,,3,done,window,\n",
             header + "12:00:00.000,Сложить,x,1,1,1,1,0.5,0.5,,,2,done,window,\n",
             header + "12:00:00,Сложить,1,1,1,1,1,0.5,0.5,,,2,done,window,\n",
             header + "12:00:00.000,Сложить,1,1,1,1,1,0.5,0.5,,,2,ok,window,\n",
             header + "\"12:00:00.000,Сложить\n",
         })
        EXPECT_THROW(ReadLogCsv(bad), std::runtime_error) << bad;
    // The well-formed counterpart of the rows above: 1 repetition in 0.5 s, 0.5 s each, 2 a
    // second. It shows that the shared fields are acceptable and do not themselves cause the
    // exceptions.
    EXPECT_EQ(
        ReadLogCsv(header + "12:00:00.000,Сложить,1,1,1,1,1,0.5,0.5,,,2,done,window,\n").size(),
        1u);
}

}  // namespace
