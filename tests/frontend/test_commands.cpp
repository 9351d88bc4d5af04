// The calculate and timing commands through their texts, without a window.
#include <gmpxx.h>
#include <cstdint>
#include <memory>
#include <gtest/gtest.h>

#include "commands.h"
#include "expected.h"

using namespace obolochka;

namespace {

namespace expected = bigcalc::expected;

// The literal counts checked below, "90", "70" and "90", are the lengths of these three texts. The
// oracles also need A to be greater than B, as the plain a - b expected of the subtraction holds
// only then.
const std::string kA(expected::kStoredA);
const std::string kB(expected::kStoredB);
const std::string kC(expected::kStoredC);

TCommandTexts Texts(const std::string& a, const std::string& b, const std::string& c,
                    const std::string& repetitions = "1000") {
    TCommandTexts t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.repetitions = repetitions;
    // Each output starts as "old", so a test can tell the three outcomes apart: still "old" means
    // the command left the field alone, "" means it emptied it, and anything else was written.
    t.answer = t.secondAnswer = t.countA = t.countB = t.countC = t.time = "old";
    return t;
}

std::string Dec(const mpz_class& v) { return v.get_str(10); }

// The zero exponent is taken out before GMP sees it: mpz_powm would give 0 for a modulus of 1 and
// divide by zero for a modulus of 0, while the commands are expected to answer 1.
mpz_class PowModOracle(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    if (b == 0) return 1;
    mpz_class r;
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
    return r;
}

// The results of every operation on the window's stored numbers.
TEST(Calculate, DefaultsForEveryOperation) {
    // With no base given, mpz_class reads a leading 0 as octal, so the stored numbers must start
    // with another digit for these oracles to be right.
    const mpz_class a(kA), b(kB), c(kC);
    const struct {
        TOperation op;
        std::string first, second;
    } cases[] = {
        {TOperation::Add, std::string(expected::kStoredSum), kC},
        {TOperation::Sub, Dec(a - b), kC},
        {TOperation::Mul, Dec(a * b), kC},
        {TOperation::Div, std::string(expected::kStoredRemainder),
         std::string(expected::kStoredQuotient)},
        {TOperation::Pow, Dec(PowModOracle(a, b, c)), kC},
        {TOperation::MulMod, Dec(a * b % c), kC},
        {TOperation::Compare, "a больше b", kC},
    };
    for (const auto& row : cases) {
        TCommandTexts t = Texts(kA, kB, kC);
        Calculate(t, row.op);
        EXPECT_EQ(t.answer, row.first) << OperationRow(row.op).caption;
        EXPECT_EQ(t.secondAnswer, row.second) << OperationRow(row.op).caption;
        // These are checked in each row, since the counts depend on the input texts and not on the
        // operation.
        EXPECT_EQ(t.countA, "90");
        EXPECT_EQ(t.countB, "70");
        EXPECT_EQ(t.countC, "90");
        EXPECT_EQ(t.time, "old") << "the calculation does not touch the time";
    }
}

TEST(Calculate, ComparisonVerdictsPassTheCTextThrough) {
    // The order is that of the numbers, not of the texts: as strings "5" would come after "17",
    // and "0005" would differ from "5". An empty field compares as 0.
    const struct {
        const char *a, *b, *verdict;
    } cases[] = {{"5", "5", "a равно b"},
                 {"5", "17", "a меньше b"},
                 {"17", "5", "a больше b"},
                 {"0005", "5", "a равно b"},
                 {"", "0", "a равно b"}};
    for (const auto& c : cases) {
        // The leading zeros of C show whether it was parsed: a C written back as a number would
        // come out as "42".
        TCommandTexts t = Texts(c.a, c.b, "00042");
        Calculate(t, TOperation::Compare);
        EXPECT_EQ(t.answer, c.verdict) << c.a << " vs " << c.b;
        EXPECT_EQ(t.secondAnswer, "00042");
    }
}

TEST(Calculate, FieldsAsTyped) {
    // Empty fields are zero; the counts count characters, leading zeros too.
    TCommandTexts t = Texts("", "7", "");
    Calculate(t, TOperation::Add);
    EXPECT_EQ(t.answer, "7");
    EXPECT_EQ(t.secondAnswer, "0");
    // The three counts are joined to be checked at once: 0 characters in A, 1 in B and 0 in C.
    EXPECT_EQ(t.countA + t.countB + t.countC, "010");

    t = Texts("007", "3", "00010");
    // The product 21 stays above C = 10, so plain multiplication does not reduce by C. C itself
    // comes back as a number, "10", while its count is still that of the five characters typed.
    Calculate(t, TOperation::Mul);
    EXPECT_EQ(t.answer, "21");
    EXPECT_EQ(t.secondAnswer, "10");
    EXPECT_EQ(t.countA, "3");
    EXPECT_EQ(t.countC, "5");

    t = Texts("7", "7", "10");
    // C is added when A does not exceed B: 7 - 7 + 10 = 10 here, and 3 - 7 + 10 = 6 below.
    Calculate(t, TOperation::Sub);
    EXPECT_EQ(t.answer, "10") << "equal operands give C";
    t = Texts("3", "7", "10");
    Calculate(t, TOperation::Sub);
    EXPECT_EQ(t.answer, "6");
    t = Texts("5", "0", "1");
    Calculate(t, TOperation::Pow);
    EXPECT_EQ(t.answer, "1") << "a zero exponent gives 1 whatever C is";
}

// The refusal of a field's number of 2^2080 or more, with the digits it has.
std::string TooLarge(const char* field, const std::string& digits) {
    return expected::FieldTooLarge(field, digits);
}

TEST(Calculate, Refusals) {
    // 2^2080 is about 1.39 * 10^626 and has 627 digits, so 628 nines are too large. Each 320-digit
    // factor fits by itself; only the 640-digit product does not.
    const std::string huge(628, '9');
    const std::string big(320, '9');  // big * big >= 2^2080
    // An empty message marks a row that must be accepted. The last two rows stay negative in
    // different ways: 1 - 5 with no C, and 1 - 5 + 3 = -1, where C is too small to help.
    const struct {
        TOperation op;
        std::string a, b, c, message;
    } cases[] = {
        {TOperation::Add, huge, "1", "1", TooLarge("A", "628 цифр")},
        {TOperation::Compare, "1", huge, "1", TooLarge("B", "628 цифр")},
        {TOperation::Sub, "1", "1", huge, TooLarge("C", "628 цифр")},
        {TOperation::Mul, big, big, "", std::string(expected::kProductTooLarge)},
        {TOperation::Add, std::string(627, '0') + std::string(626, '9'), "1", "0",
         ""},  // 10^626 fits: no refusal
        {TOperation::Div, "17", "000", "5", std::string(expected::kZeroDivisor)},
        {TOperation::MulMod, "3", "4", "", std::string(expected::kMulModZeroModulus)},
        {TOperation::Pow, "3", "4", "0", std::string(expected::kPowZeroModulus)},
        {TOperation::Sub, "1", "5", "", std::string(expected::kNegativeDifference)},
        {TOperation::Sub, "1", "5", "3", std::string(expected::kNegativeDifference)},
    };
    for (const auto& row : cases) {
        TCommandTexts t = Texts(row.a, row.b, row.c);
        try {
            Calculate(t, row.op);
            // Reached only when nothing was thrown, so it fails for a row that expects a message
            // and passes for the row that fits.
            EXPECT_EQ(row.message, "") << "no refusal for " << OperationRow(row.op).caption;
        } catch (const ERefused& e) {
            EXPECT_EQ(e.what(), row.message);
            EXPECT_EQ(t.answer, "") << "no answer to other numbers is left";
            EXPECT_EQ(t.secondAnswer, "");
        }
        // Outside the try, so it holds for accepted and refused rows alike. The count is of the
        // raw text: the row padded with 627 zeros counts 1253 characters although its number has
        // 626 digits.
        EXPECT_EQ(t.countA, std::to_string(row.a.size())) << "counts come first";
    }
}

// A number too large says exactly which numbers fit: 627 digits may be too
// many or not, leading zeros do not count.
TEST(Calculate, TooLargeSaysWhatFits) {
    const mpz_class limit = mpz_class(1) << 2080;
    // The limit and the limit less one both have 627 digits, yet only the second fits, so the
    // digit count alone cannot decide. The zero-padded row is 701 characters long but must be
    // reported as 627 digits, with the remark on leading zeros.
    const struct {
        std::string a;
        std::string message;  // empty: it fits
    } cases[] = {
        {Dec(limit), TooLarge("A", "627 цифр")},
        {Dec(limit - 1), ""},
        {std::string(627, '9'), TooLarge("A", "627 цифр")},
        {std::string(626, '9'), ""},
        {std::string(74, '0') + std::string(627, '9'),
         TooLarge("A", "627 цифр (не считая ведущих нулей)")},
        {std::string(701, '9'), TooLarge("A", "701 цифра")},
        {std::string(702, '9'), TooLarge("A", "702 цифры")},
    };
    for (const auto& row : cases) {
        // With B zero and C empty the sum is A itself, so a refusal can come only from A's own
        // size.
        TCommandTexts t = Texts(row.a, "0", "");
        try {
            Calculate(t, TOperation::Add);
            EXPECT_EQ(row.message, "") << row.a.size();
        } catch (const ERefused& e) { EXPECT_EQ(e.what(), row.message); }
    }
    // The form follows the last digit, except that numbers ending in 11 to 14 take the third one:
    // 23 goes with the second form, but 12 and 111 with the third.
    EXPECT_EQ(RussianCount(1, "цифра", "цифры", "цифр"), "1 цифра");
    EXPECT_EQ(RussianCount(12, "цифра", "цифры", "цифр"), "12 цифр");
    EXPECT_EQ(RussianCount(111, "цифра", "цифры", "цифр"), "111 цифр");
    EXPECT_EQ(RussianCount(23, "цифра", "цифры", "цифр"), "23 цифры");
}

TEST(Calculate, SumBeyondTheRecordIsRefused) {
    // 2^2079 + 2^2079 with no modulus is 2^2080.
    const std::string half = mpz_class(mpz_class(1) << 2079).get_str();
    TCommandTexts t = Texts(half, half, "");
    // Both operands fit on their own, so it is the result that is refused here.
    EXPECT_THROW(Calculate(t, TOperation::Add), ERefused);
    t = Texts(half, half, "1");
    Calculate(t, TOperation::Add);
    // C is taken off the sum once: 2^2080 - 1 is left, not the remainder 0 that a reduction modulo
    // 1 would give. The sum passes the limit on the way, and only the final value has to fit.
    EXPECT_EQ(t.answer, Dec((mpz_class(1) << 2080) - 1));
    // The subtraction at the edge: A + C passes 2^2080, A + C - B fits.
    t = Texts("5", half, Dec((mpz_class(1) << 2080) - 1));
    Calculate(t, TOperation::Sub);
    // A + C is 2^2080 + 4 on the way, and the answer is 2^2079 + 4.
    EXPECT_EQ(t.answer, Dec((mpz_class(1) << 2080) - 1 + 5 - mpz_class(half)));
}

// A clock that steps by a fixed number of seconds at each reading, from a
// time of day.
struct FakeClock {
    double seconds;
    double step;
    rtl::TDateTime operator()() {
        // The value before the step is returned, so two successive readings differ by exactly one
        // step. The times expected below rely on this: any further reading between a run's start
        // and its end would lengthen the measured time by another step.
        const double now = seconds;
        seconds += step;
        // A TDateTime counts in days, hence the division by the 86400 seconds of a day; 36000 is
        // ten in the morning.
        return now / 86400.0;
    }
};

TEST(Timing, ResultsAfterTheRun) {
    // However many repetitions run, the result must be that of a single calculation, so no
    // repetition may feed on the result of the one before. The last row also shows that leading
    // zeros in the repetition text are accepted.
    const struct {
        TOperation op;
        std::string repetitions, first, second;
    } cases[] = {
        {TOperation::Div, "1000", std::string(expected::kStoredRemainder),
         std::string(expected::kStoredQuotient)},
        {TOperation::Compare, "1000", kA, kC},  // Out still holds its copy of A
        {TOperation::Add, "0", kA, kC},         // nothing runs
        {TOperation::Pow, "3", Dec(PowModOracle(mpz_class(kA), mpz_class(kB), mpz_class(kC))), kC},
        {TOperation::MulMod, "0001000", Dec(mpz_class(kA) * mpz_class(kB) % mpz_class(kC)), kC},
    };
    for (const auto& row : cases) {
        TCommandTexts t = Texts(kA, kB, kC, row.repetitions);
        TimeOperation(t, row.op, FakeClock{36000.0, 2.005});
        EXPECT_EQ(t.answer, row.first) << OperationRow(row.op).caption;
        EXPECT_EQ(t.secondAnswer, row.second) << OperationRow(row.op).caption;
        // Seconds and milliseconds, the latter without padding: 2.005 s is "2:5", not "2:005".
        EXPECT_EQ(t.time, "2:5");
        EXPECT_EQ(t.countA + t.countB + t.countC, "907090");
    }

    // The comparison's C is shown in canonical form after timing.
    TCommandTexts t = Texts("1", "2", "007", "5");
    // Calculate would leave this C as "007". No clock is passed, so the time is real and is not
    // checked.
    TimeOperation(t, TOperation::Compare);
    EXPECT_EQ(t.secondAnswer, "7");
}

TEST(Timing, RunsEveryRepetition) {
    TCommandTexts t = Texts(kA, kB, kC, "1000");
    TTimingRun run = PrepareTiming(t, TOperation::Compare);
    std::atomic<long long> progress{0};
    RunRepetitions(run, rtl::Now, &progress);
    EXPECT_EQ(run.done, 1000);
    EXPECT_EQ(progress.load(), 1000);

    // A cancel set before the run stops it after the first chunk.
    run = PrepareTiming(t, TOperation::Compare);
    // The first chunk is a single repetition and the flag counts only after it, so even a run
    // cancelled at once has a result and a time to report. The null progress pointer is allowed.
    std::atomic<bool> cancel{true};
    RunRepetitions(run, rtl::Now, nullptr, &cancel);
    EXPECT_EQ(run.done, 1);
}

// The timed records lie within one page each, wherever the run is placed
// (on the stack here, on the heap as the window's runs are).
TEST(Timing, RecordsWithinOnePage) {
    const auto withinPage = [](const arifmetic::TBigNum& r) {
        const auto first = reinterpret_cast<std::uintptr_t>(r.data());
        // The last byte is at first + size - 1. Without the - 1 a record that ends exactly at a
        // page's end would seem to reach the next: 96 bytes from address 4000 end at 4095, still
        // page 0.
        return first / 4096 == (first + sizeof r - 1) / 4096;
    };
    TCommandTexts t = Texts(kA, kB, kC, "10");
    const TTimingRun onStack = PrepareTiming(t, TOperation::Add);
    // A copy at another address must keep the property, so it has to come from the type's own
    // layout and alignment.
    const auto onHeap = std::make_unique<TTimingRun>(onStack);
    // The cast gives both pointers the same const type, which the braced list needs to be deduced.
    for (const TTimingRun* run : {&onStack, static_cast<const TTimingRun*>(onHeap.get())})
        for (const arifmetic::TBigNum* r : {&run->a, &run->b, &run->c, &run->out})
            EXPECT_TRUE(withinPage(*r));
}

TEST(Timing, RepetitionTextMustBeAnInteger) {
    for (const char* text : {"", "a", "12a"}) {
        // Texts of one, two and three characters make the joined counts "123", so a swapped count
        // would show.
        TCommandTexts t = Texts("1", "22", "333", text);
        try {
            TimeOperation(t, TOperation::Add);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
        EXPECT_EQ(t.countA + t.countB + t.countC, "123") << "counts are written first";
        // Still "old", not empty: the conversion fails before the answers are cleared, unlike a
        // refusal.
        EXPECT_EQ(t.answer, "old");
        EXPECT_EQ(t.secondAnswer, "old");
        EXPECT_EQ(t.time, "old");
    }
}

// A refusal leaves neither answer nor time to other numbers; a repetition
// text that is no number changes nothing but the counts (above).
TEST(Timing, RefusesBeforeTheLoop) {
    const struct {
        TOperation op;
        std::string a, b;
    } cases[] = {{TOperation::Div, "17", "0"}, {TOperation::Add, std::string(700, '7'), "1"}};
    for (const auto& row : cases) {
        // The outputs start as "old", so the empty texts checked below prove that the refusal
        // cleared them.
        TCommandTexts t = Texts(row.a, row.b, "1", "1000000");
        EXPECT_THROW(TimeOperation(t, row.op), ERefused);
        EXPECT_EQ(t.time, "");
        EXPECT_EQ(t.answer, "");
        EXPECT_EQ(t.secondAnswer, "");
        EXPECT_EQ(t.countA, std::to_string(row.a.size()));
    }
}

TEST(Timing, ElapsedTimeShowsWholeSeconds) {
    const struct {
        double start, step;
        const char* shown;
    } cases[] = {
        {36000.0, 75.25, "75:250"},  // minutes are not dropped
        {36000.0, 2.005, "2:5"},
        {36000.123, 0.015, "0:15"},  // a hair below 15 ms, rounded
        {36000.0, 0.0, "0:0"},
    };
    for (const auto& c : cases) {
        // No repetitions are asked for, so the time shown comes from the clock's step alone.
        TCommandTexts t = Texts("1", "2", "3", "0");
        TimeOperation(t, TOperation::Add, FakeClock{c.start, c.step});
        EXPECT_EQ(t.time, c.shown);
    }
    EXPECT_EQ(FormatElapsed(3600000), "3600:0");
}

// ---- The figures of a timing run ----------------------------------------------

TEST(TimingFigures, DurationInItsUnit) {
    // Three significant digits with trailing zeros dropped. The unit is settled after rounding:
    // 999.6 ns rounds to 1000 and so becomes 1 мкс, while 999.4 ns stays 999 нс. Seconds are the
    // largest unit, and 1234 keeps all its whole digits.
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {1.72e-9, "1,72 нс"}, {0.5e-9, "0,5 нс"},     {999.4e-9, "999 нс"},   {999.6e-9, "1 мкс"},
        {2.5e-6, "2,5 мкс"},  {312.04e-6, "312 мкс"}, {0.0025094, "2,51 мс"}, {0.0999, "99,9 мс"},
        {0.99996, "1 с"},     {75.26, "75,3 с"},      {1234.4, "1234 с"},     {0.0, "0 нс"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.shown) << c.seconds;
}

// Three significant digits, but whole digits are never rounded away.
TEST(TimingFigures, RateGroupedInThrees) {
    // Rounding comes before grouping: 999.6 becomes 1000 and only then is split as 1 000.
    const struct {
        double perSecond;
        const char* shown;
    } cases[] = {
        {398.4, "398"},   {39841.2, "39 841"}, {578034682.0, "578 034 682"},
        {999.6, "1 000"}, {1000.0, "1 000"},   {12.345, "12,3"},
        {0.25, "0,25"},   {7.0, "7"},          {123456789012.0, "123 456 789 012"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRate(c.perSecond), c.shown) << c.perSecond;
}

// A run as RunRepetitions leaves it: done of N repetitions in the given seconds.
TTimingRun RunOf(long long done, long long repetitions, double seconds) {
    TTimingRun run;
    run.repetitions = repetitions;
    run.done = done;
    // A quarter of a day, so the elapsed time has to come from the difference of the readings, not
    // from t1 alone.
    run.t0 = 0.25;
    run.t1 = run.t0 + seconds / 86400.0;
    return run;
}

TEST(TimingFigures, Report) {
    // Fewer repetitions done than asked for is what marks a run as cancelled, so 0 of 0 is a
    // completed one. The figures are quotients: 0.3075 s / 123 = 2.5 ms, and 123 / 0.3075 = 400 a
    // second. With no repetitions or no time they cannot be formed, and their lines are left out.
    const struct {
        const char* name;
        TTimingRun run;
        std::string report;
    } cases[] = {
        {"completed", RunOf(1000, 1000, 2.51),
         "Выполнено повторений: 1000 из 1000\n"
         "Время одной операции: 2,51 мс\n"
         "Операций в секунду: 398"},
        {"cancelled", RunOf(123, 1000000, 0.3075),
         "Измерение отменено: время и результат — по выполненным повторениям\n"
         "Выполнено повторений: 123 из 1000000\n"
         "Время одной операции: 2,5 мс\n"
         "Операций в секунду: 400"},
        {"nothing to run", RunOf(0, 0, 0.0), "Выполнено повторений: 0 из 0"},
        {"no time passed", RunOf(1000, 1000, 0.0), "Выполнено повторений: 1000 из 1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimingReport(c.run), c.report) << c.name;
}

// What the progress dialog shows once the run has ended: the time in seconds
// to the millisecond, minutes not dropped.
TEST(TimingFigures, FinishedRunReport) {
    EXPECT_EQ(FinishedRunReport(RunOf(1000, 1000, 2.51)),
              "Измерение завершено\n"
              "Выполнено повторений: 1000 из 1000\n"
              "Время выполнения: 2,510 с\n"
              "Время одной операции: 2,51 мс\n"
              "Операций в секунду: 398");
    // 2.699 s / 603 = 4.476 ms, shown as 4,48, and 603 / 2.699 = 223.4, shown as 223.
    EXPECT_EQ(FinishedRunReport(RunOf(603, 1000000, 2.699)),
              "Измерение отменено: время и результат — по выполненным повторениям\n"
              "Выполнено повторений: 603 из 1000000\n"
              "Время выполнения: 2,699 с\n"
              "Время одной операции: 4,48 мс\n"
              "Операций в секунду: 223");
    EXPECT_EQ(FinishedRunReport(RunOf(0, 0, 0.0)),
              "Измерение завершено\nВыполнено повторений: 0 из 0\nВремя выполнения: 0,000 с");
    // The milliseconds are padded to three digits here, so 7 ms is 0,007, where the time field's
    // own format would have 0:7.
    const struct {
        long long milliseconds;
        const char* shown;
    } cases[] = {
        {2699, "2,699 с"}, {2005, "2,005 с"}, {75250, "75,250 с"}, {7, "0,007 с"}, {0, "0,000 с"}};
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.milliseconds), c.shown) << c.milliseconds;
}

// The time left: whole seconds below a minute, minutes below an hour, then
// hours and minutes; rounded at each boundary to the larger unit.
TEST(TimingFigures, RemainingTime) {
    // 3569 s is 59.48 minutes and stays 59 мин; 3571 s is 59.52, rounds to 60 and becomes 1 ч.
    // Below half a second the text still says 1 с, not 0.
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {40.2, "≈ 40 с"},           {0.2, "≈ 1 с"},          {59.4, "≈ 59 с"},
        {59.6, "≈ 1 мин"},          {719.0, "≈ 12 мин"},     {3569.0, "≈ 59 мин"},
        {3571.0, "≈ 1 ч"},          {3900.0, "≈ 1 ч 5 мин"}, {7200.0, "≈ 2 ч"},
        {45000.0, "≈ 12 ч 30 мин"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRemaining(c.seconds), c.shown) << c.seconds;

    // At the rate so far; nothing in the first second or before anything ran.
    EXPECT_EQ(RemainingEstimate(100, 1100, 4.0), "≈ 40 с");
    // The 999397 repetitions left, at 2.699 s / 603 each, take about 4473 s, or 74.6 minutes,
    // which rounds to 75.
    EXPECT_EQ(RemainingEstimate(603, 1000000, 2.699), "≈ 1 ч 15 мин");
    EXPECT_EQ(RemainingEstimate(500, 1000, 0.999), "");
    EXPECT_EQ(RemainingEstimate(0, 1000, 5.0), "");
    EXPECT_EQ(RemainingEstimate(1000, 1000, 5.0), "");
}

// The report of a real run: the figures follow from its own clock readings.
TEST(TimingFigures, ReportOfARun) {
    TCommandTexts t = Texts(kA, kB, kC, "2000");
    TTimingRun run = PrepareTiming(t, TOperation::MulMod);
    RunRepetitions(run, FakeClock{36000.0, 5.0});
    // The readings pass through fractions of a day, where 5 s is not exact in binary, so a small
    // tolerance is needed.
    EXPECT_NEAR(ElapsedSeconds(run), 5.0, 1e-6);
    EXPECT_EQ(TimingReport(run),
              "Выполнено повторений: 2000 из 2000\n"
              "Время одной операции: 2,5 мс\n"
              "Операций в секунду: 400");
}

}  // namespace
