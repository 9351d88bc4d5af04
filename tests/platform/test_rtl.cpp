/*
 * Checks text-to-integer conversion and the clock helpers. The conversion cases cover leading
 * zeros, the largest accepted value, 2147483647, and refusals, where the whole message is
 * compared; the clock cases work on times held as fractions of a day.
 */
#include "rtl.h"

#include <gtest/gtest.h>

namespace {

TEST(StrToInt, ConvertsDecimalText) {
    EXPECT_EQ(rtl::StrToInt("0"), 0);
    EXPECT_EQ(rtl::StrToInt("0001000"), 1000);
    EXPECT_EQ(rtl::StrToInt("9999999"), 9999999);
    EXPECT_EQ(rtl::StrToInt("2147483647"), 2147483647);
}

TEST(StrToInt, RefusesWithTheConversionMessage) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "'' is not a valid integer value"},
        {"a", "'a' is not a valid integer value"},
        {"12 3", "'12 3' is not a valid integer value"},
        {"-5", "'-5' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"ж", "'ж' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            rtl::StrToInt(c.text);
            // A non-fatal failure, so the loop still goes through the remaining cases.
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const rtl::EConvertError& e) { EXPECT_STREQ(e.what(), c.message); }
    }
}

TEST(StrToInt, NulCharactersShowInTheMessage) {
    try {
        // The explicit length 3 keeps the NUL and the z; built from the literal alone, the string
        // would end after the 1.
        rtl::StrToInt(std::string("1\0z", 3));
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1\u2400z' is not a valid integer value");
    }
}

TEST(Clock, RoundsDifferencesToTheNearestMillisecond) {
    // 10:00:00.123 and 10:00:00.138 as fractions of a day: their difference
    // lies a hair below 15 ms and must not be truncated to 14.
    const rtl::TDateTime t0 = (36000.123) / 86400.0;
    const rtl::TDateTime t1 = (36000.138) / 86400.0;
    EXPECT_EQ(rtl::MillisecondsBetween(t0, t1), 15);
    EXPECT_EQ(rtl::MillisecondsBetween(t1, t0), 15);
    // 75.25 s is 75 * 1000 + 250 = 75250 ms.
    EXPECT_EQ(rtl::MillisecondsBetween(0.0, 75.25 / 86400.0), 75250);
}

TEST(Clock, IsMonotonic) {
    const rtl::TDateTime t0 = rtl::Now();
    const rtl::TDateTime t1 = rtl::Now();
    // Equal readings pass, since both calls may fall within one clock tick.
    EXPECT_GE(t1, t0);
}

}  // namespace
