// SPDX-License-Identifier: MIT
#include "core/Scopes.h"

#include <algorithm>

namespace Scopes {
namespace {

// The area's part inside the frame.
Scaler::Rect Clipped(const Scaler::Frame& frame, const Scaler::Rect& area)
{
    // The edges are worked in 64 bits so area.x + area.width cannot overflow. An area at x -10, 50
    // wide, in a 30-wide frame becomes x 0, 30 wide; no overlap gives an empty rect.
    const std::int64_t x0 = std::max<std::int64_t>(area.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(area.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{area.x} + area.width, frame.width);
    const std::int64_t y1 =
        std::min<std::int64_t>(std::int64_t{area.y} + area.height, frame.height);
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

// Row y of the three planes from column x on; a frame without planes reads from `black`.
struct Rows
{
    std::array<const std::uint8_t*, 3> channel;
};

class RowSource
{
public:
    // A frame without planes gets one row of area.width zeros, shared by every row and channel; a
    // frame with planes allocates nothing.
    RowSource(const Scaler::Frame& frame, const Scaler::Rect& area)
        : frame_(frame), area_(area),
          black_(frame.Black() ? static_cast<std::size_t>(area.width) : 0, std::uint8_t{0})
    {
    }
    Rows At(std::int32_t y) const
    {
        if (frame_.Black()) {
            return {{black_.data(), black_.data(), black_.data()}};
        }
        // The offset is the row's start plus area.x, so callers index columns from 0; ptrdiff_t
        // keeps y * stride from overflowing 32 bits.
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * frame_.stride + area_.x;
        return {{frame_.red + at, frame_.green + at, frame_.blue + at}};
    }

private:
    const Scaler::Frame& frame_;
    Scaler::Rect area_;
    std::vector<std::uint8_t> black_;
};

// Minimum, maximum and sum of every pixel, row by row; the loop is plain so that it vectorises.
struct Totals
{
    // min starts at 255 and max at 0, so the first pixel sets both.
    std::uint8_t min = 255, max = 0;
    std::uint64_t sum = 0;
};

void AddRow(const std::uint8_t* row, std::int32_t width, Totals& totals)
{
    // Sums of at most 2^16 bytes fit 32 bits, which vectorise better than 64.
    constexpr std::int32_t kChunk = 1 << 16;
    // A chunk of 65536 bytes sums to at most 65536 * 255 = 16,711,680, well inside 32 bits; each
    // chunk's sum is then added to the 64-bit total.
    for (std::int32_t start = 0; start < width; start += kChunk) {
        const std::int32_t end = std::min(width, start + kChunk);
        // lo and hi start from the running totals, so the minimum and maximum carry across chunks
        // and rows.
        std::uint8_t lo = totals.min, hi = totals.max;
        std::uint32_t sum = 0;
        for (std::int32_t x = start; x < end; ++x) {
            lo = std::min(lo, row[x]);
            hi = std::max(hi, row[x]);
            sum += row[x];
        }
        totals.min = lo;
        totals.max = hi;
        totals.sum += sum;
    }
}

} // namespace

int SampleStep(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        return 1;
    }
    // The step grows until the grid of ceil(width/step) by ceil(height/step) holds at most
    // kMaxSamples (131072). For 1920x1080, step 3 gives 640*360 = 230,400, too many, and step 4
    // gives 480*270 = 129,600, so 4; 3840x2160 gives 8.
    int step = 1;
    const auto grid = [&](int s) {
        return ((std::int64_t{width} + s - 1) / s) * ((std::int64_t{height} + s - 1) / s);
    };
    while (grid(step) > kMaxSamples) {
        ++step;
    }
    return step;
}

Histogram MakeHistogram(const Scaler::Frame& frame, const Scaler::Rect& wanted)
{
    Histogram histogram;
    const Scaler::Rect area = Clipped(frame, wanted);
    if (area.Empty()) {
        return histogram;
    }
    const int step = SampleStep(area.width, area.height);
    histogram.step = step;
    const RowSource rows(frame, area);
    std::array<Totals, 3> totals;
    auto& counts = histogram.counts;
    // Every row feeds the totals, so min, max and mean cover all pixels, while only every step-th
    // row and column is counted.
    for (std::int32_t y = 0; y < area.height; ++y) {
        const Rows row = rows.At(area.y + y);
        for (int c = 0; c < 3; ++c) {
            AddRow(row.channel[c], area.width, totals[c]);
        }
        if (y % step != 0) {
            continue;
        }
        for (std::int32_t x = 0; x < area.width; x += step) {
            ++counts[0][row.channel[0][x]];
            ++counts[1][row.channel[1][x]];
            ++counts[2][row.channel[2][x]];
        }
        // A counted row adds ceil(width/step) samples, matching the inner loop's columns.
        histogram.samples += static_cast<std::uint64_t>((area.width + step - 1) / step);
    }
    // The mean divides by all the area's pixels, not by the grid's samples.
    const double pixels = static_cast<double>(area.width) * static_cast<double>(area.height);
    for (int c = 0; c < 3; ++c) {
        histogram.stats[c] = {totals[c].min, totals[c].max,
                              static_cast<double>(totals[c].sum) / pixels};
    }
    return histogram;
}

Waveform MakeWaveform(const Scaler::Frame& frame, const Scaler::Rect& wanted, int columns)
{
    Waveform waveform;
    const Scaler::Rect area = Clipped(frame, wanted);
    if (area.Empty() || columns < 1) {
        return waveform;
    }
    const int step = SampleStep(area.width, area.height);
    waveform.columns = columns;
    waveform.step = step;
    const auto bands = static_cast<std::size_t>(columns);
    // The counts hold three channel blocks of kLevels * columns each, red then green then blue, as
    // Waveform::At indexes them.
    waveform.counts.assign(3 * kLevels * bands, 0);
    // The band of each counted column, worked out once for every row.
    std::vector<std::uint32_t> bandOf;
    for (std::int32_t x = 0; x < area.width; x += step) {
        // Bands use x relative to the area, so they run 0 to columns-1; width 1000 with 100
        // columns puts x 999 in band 99. The product is taken in 64 bits.
        bandOf.push_back(
            static_cast<std::uint32_t>(std::int64_t{x} * columns / std::int64_t{area.width}));
    }
    std::uint32_t* const red = waveform.counts.data();
    std::uint32_t* const green = red + kLevels * bands;
    std::uint32_t* const blue = green + kLevels * bands;
    const RowSource rows(frame, area);
    // Rows are stepped like columns; the waveform keeps no min, max or mean, so skipped rows are
    // never read.
    for (std::int32_t y = 0; y < area.height; y += step) {
        const Rows row = rows.At(area.y + y);
        std::size_t i = 0;
        for (std::int32_t x = 0; x < area.width; x += step, ++i) {
            const std::uint32_t band = bandOf[i];
            // A channel value picks the row of its block and the band picks the column, so value 0
            // fills the first row.
            ++red[row.channel[0][x] * bands + band];
            ++green[row.channel[1][x] * bands + band];
            ++blue[row.channel[2][x] * bands + band];
        }
    }
    return waveform;
}

} // namespace Scopes
