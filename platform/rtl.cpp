#include "rtl.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace rtl {

namespace {

// "'<text>' is not a valid integer value", every NUL character of the text
// shown as U+2400 so that the message survives what(). Built front to back
// in one buffer (prepending the quote to a temporary string made g++ -O3
// warn about an overlapping copy of impossible length).
std::string ConversionMessage(const std::string& text) {
    static constexpr std::string_view kTail = "' is not a valid integer value";
    std::string message;
    message.reserve(text.size() + kTail.size() + 8);
    message += '\'';
    for (char ch : text) {
        if (ch == '\0')
            message += "\u2400";
        else
            message += ch;
    }
    message += kTail;
    return message;
}

}  // namespace

EConvertError::EConvertError(const std::string& text)
    : std::runtime_error(ConversionMessage(text)) {}

int StrToInt(const std::string& text) {
    if (text.empty()) throw EConvertError(text);
    long long value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') throw EConvertError(text);
        value = value * 10 + (ch - '0');
        if (value > INT_MAX) throw EConvertError(text);
    }
    return static_cast<int>(value);
}

std::string IntToStr(long long value) { return std::to_string(value); }

TDateTime Now() {
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    return duration<double, std::ratio<86400>>(since).count();
}

long long MillisecondsBetween(TDateTime t0, TDateTime t1) {
    return std::llround(std::fabs(t1 - t0) * 86400000.0);
}

void Halt(int code) { std::exit(code); }

}  // namespace rtl
