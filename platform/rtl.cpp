#include "rtl.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace rtl {

namespace {

// The text with every NUL character as U+2400, so that it survives what().
std::string Printable(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        if (ch == '\0')
            shown += "\u2400";
        else
            shown += ch;
    }
    return shown;
}

}  // namespace

EConvertError::EConvertError(const std::string& text)
    : std::runtime_error("'" + Printable(text) + "' is not a valid integer value") {}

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
