// SPDX-License-Identifier: MIT
#include "window/RateText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace RateText {

double LeadingNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    // Only digits or a point may start the number: from_chars would also take "inf" and "nan".
    if (at == text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) {
        return 0.0;
    }
    double value = 0.0;
    // A decimal number with perhaps a fraction, and no exponent: "2e1" is 2.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value,
                                              std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // A huge rate rounds to interval 0 like any rate over 2000; a tiny one is unusable.
        return 0.0;
    }
    if (error != std::errc{}) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::optional<int> IntervalFromText(std::string_view text)
{
    const double rate = LeadingNumber(text);
    if (!(rate > 0.0)) {
        return std::nullopt;
    }
    const double interval = std::nearbyint(1000.0 / rate); // default rounding: halves to even
    if (interval > 65535.0) {
        return std::nullopt;
    }
    return static_cast<int>(interval);
}

} // namespace RateText
