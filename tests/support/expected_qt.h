// The window's expected values (expected.h) as Qt tests compare them.
#pragma once

#include <QString>

#include <string_view>

#include "expected.h"

namespace bigcalc::expected {

// A UTF-8 text of expected.h as a QString.
inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace bigcalc::expected
