// SPDX-License-Identifier: MIT
// The rate box: frames per second in, timer interval out.
#include "window/RateText.h"

#include <clocale>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct RateCase
{
    const char* text;
    std::optional<int> interval; // nothing: the text gives no usable interval
};

const RateCase kRates[] = {
    {"24", 42},    {"25", 40},    {"12.5", 80},  {"16", 62}, // 62.5 rounds to even
    {"48", 21},    {"24fps", 42}, {"2000", 0},   {"1999", 1},   {"1", 1000},       {"12", 83},
    {"0.5", 2000}, {".5", 2000},  {"  30", 33},  {"1e2", 1000}, {"0.0153", 65359}, {"0", {}},
    {"", {}},      {"fps", {}},   {"-24", {}},   {"0.015", {}}, // > 65535 ms
    {"inf", {}},   {"nan", {}},   {"abc24", {}}, {"2e1", 500},  // no exponent: 2
};

TEST(RateText, RateToInterval)
{
    for (const auto& c : kRates) {
        EXPECT_EQ(RateText::IntervalFromText(c.text), c.interval) << '"' << c.text << '"';
    }
}

TEST(RateText, DecimalPointIsAPointInEveryLocale)
{
    // A comma-decimal locale must not turn "12.5" into 12.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    EXPECT_EQ(RateText::IntervalFromText("12.5"), 80);
    std::setlocale(LC_ALL, "C");
}

} // namespace
