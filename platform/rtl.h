// The small runtime layer the calculator stands on: integer <-> text
// conversion, a clock and process exit. Free of Qt, so that the arithmetic
// can use it without knowing of the window.
#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

// Raised by StrToInt on text that is not a decimal integer. what() is
// exactly "'<text>' is not a valid integer value", except that a NUL
// character of the text, which would end the C string there, shows as the
// symbol for null, U+2400.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& text);
};

// The value of a text of decimal digits "0".."9" (at least one, at most as
// many as an int holds). Throws EConvertError on the empty text, on any other
// character and on a value above INT_MAX.
int StrToInt(const std::string& text);

// The decimal image of value, with a leading "-" when it is negative.
std::string IntToStr(long long value);

// A point in time in days (the unit of a time of day, 1.0 = 24 hours), read
// from a monotonic clock: it never jumps back, at midnight or when the wall
// clock is set. Only differences of two readings mean anything.
using TDateTime = double;
TDateTime Now();

// The whole milliseconds between two readings, rounded to the nearest
// millisecond (a difference a hair below 15 ms reads as 15). Order-free.
long long MillisecondsBetween(TDateTime t0, TDateTime t1);

// Ends the process at once with the given exit code: no window is asked to
// close, static destructors and atexit handlers run.
[[noreturn]] void Halt(int code);

}  // namespace rtl
