// SPDX-License-Identifier: MIT
// The viewer's per-frame figures of a whole pair are the converter's: the same PSNR and SSIM of
// every frame, the same missing frames and the same worst frame, at several offsets.
#include "core/MetricSeries.h"
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace ConvertTest {
namespace {

// A figure as --json prints it.
std::string Json(double value, const char* format)
{
    if (std::isinf(value) || std::isnan(value)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The text after `"key":` in `entry`, up to the next comma or brace.
std::string Field(const std::string& entry, const std::string& key)
{
    const std::size_t at = entry.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return "(none)";
    }
    const std::size_t from = at + key.size() + 3;
    return entry.substr(from, entry.find_first_of(",}", from) - from);
}

TEST_F(QnmConvert, MetricSeriesGivesTheConvertersFigures)
{
    std::mt19937 random(29);
    std::vector<int> noise(6 * 24 * 16);
    for (int& n : noise) {
        n = static_cast<int>(random() % 9) - 4;
    }
    const auto base = [](int k, int x, int y) {
        return QnmWriter::Rgb{static_cast<std::uint8_t>(9 * x + 30 * k),
                              static_cast<std::uint8_t>(13 * y + 5 * k),
                              static_cast<std::uint8_t>(180 - 4 * x - 2 * y + k)};
    };
    const std::string a = dir_.Write("a.qnm", QnmWriter::Encode(24, 16, 6, base));
    const std::string b =
        dir_.Write("b.qnm", QnmWriter::Encode(24, 16, 6, [&](int k, int x, int y) {
                       QnmWriter::Rgb c = base(k, x, y);
                       // Frame 3 is left identical; the others get noise of their own in red and
                       // green.
                       const int n = k == 3 ? 0
                                            : noise.at(static_cast<std::size_t>(k) * 384 +
                                                       static_cast<std::size_t>(y) * 24 +
                                                       static_cast<std::size_t>(x));
                       c.r = static_cast<std::uint8_t>(std::clamp(c.r + n * (k + 1), 0, 255));
                       c.g = static_cast<std::uint8_t>(std::clamp(c.g - n, 0, 255));
                       return c;
                   }));
    for (const std::int32_t offset : {0, 1, -2, 3}) {
        SCOPED_TRACE(offset);
        const Result json =
            Convert({"--compare", "--json", "--offset", std::to_string(offset), a, b});
        ASSERT_EQ(json.status, 1) << json.errors;
        FrameMetrics::MetricSeries series(Module1::OpenSource(a).source,
                                          Module1::OpenSource(b).source, offset);
        std::thread worker([&] { series.Run(); });
        worker.join();
        for (std::int32_t k = 0; k < 6; ++k) {
            const std::size_t at = json.output.find("{\"frame\":" + std::to_string(k) + ",");
            ASSERT_NE(at, std::string::npos) << json.output;
            const std::string entry = json.output.substr(at, json.output.find('}', at) - at);
            const auto& metrics = series.At(k);
            ASSERT_EQ(metrics.has_value(), Field(entry, "missing") == "(none)") << entry;
            if (!metrics) {
                continue;
            }
            EXPECT_EQ(Json(metrics->Psnr(), "%.4f"), Field(entry, "psnr")) << entry;
            EXPECT_EQ(Json(metrics->ssim.overall, "%.6f"), Field(entry, "ssim")) << entry;
            EXPECT_EQ(Json(metrics->ssim.channel[0], "%.6f"), Field(entry, "ssim_r")) << entry;
        }
        EXPECT_EQ(std::to_string(series.WorstFrame()), Field(json.output, "worst_frame"));
    }
}

} // namespace
} // namespace ConvertTest
