// SPDX-License-Identifier: MIT
// Turning the rate box's text (frames per second) into a timer interval.
#pragma once

#include <optional>
#include <string_view>

namespace RateText {

// The number at the start of `text`, read the same way in every locale ("12.5" is twelve and a
// half, "24fps" is 24, "2e1" is 2: no exponent); 0 when the text does not begin with a number.
double LeadingNumber(std::string_view text);

// 1000 / rate in whole milliseconds, halves to even; nothing when the text gives no usable
// interval (no number, 0, a negative rate, or more than 65535 ms). A rate of 2000 or more gives 0.
std::optional<int> IntervalFromText(std::string_view text);

} // namespace RateText
