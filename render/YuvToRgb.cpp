// SPDX-License-Identifier: MIT
#include "render/YuvToRgb.h"

#include "render/ChromaTaps.h"
#include "render/RawSampleReader.h"
#include "render/YuvToRgbKernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace RawVideo {
namespace {

constexpr int kShift = kTapShift;
constexpr std::int32_t kOne = kTapOne;
constexpr std::int32_t kCeiling = kTapCeiling;

// The 32-bit result of a sum worked out in 64 bits: what the SIMD lanes give, wrapping where
// samples far outside their range (a hostile file) pass 2^31, without undefined behaviour.
std::int32_t Wrapped(std::int64_t value)
{
    // The cast through uint32 keeps the low 32 bits modulo 2^32, and the cast to int32 reads them
    // as two's complement, so 2^31 becomes -2^31.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A sample of `depth` bits on the 14-bit scale the matrix works on.
std::int32_t To14(unsigned sample, int depth)
{
    // 8-bit 255 becomes 255 << 6 = 16320. 16-bit 65535 becomes 65535 >> 2 = 16383, dropping the
    // two low bits.
    return depth <= 14 ? static_cast<std::int32_t>(sample << (14 - depth))
                       : static_cast<std::int32_t>(sample >> (depth - 14));
}

// The rows of one frame at full size on the 14-bit scale, Cb and Cr brought up from their own
// size: the chroma rows filtered across once per frame, then down per output row.
class FullRows
{
public:
    // Row() reads width_ and TapsFor reads chromaHeight_; both are declared before the members
    // built from them, so this initialiser order holds. reader_ and format_ are held by reference
    // and must outlive the object.
    FullRows(const SampleReader& reader, const SampleFormat& format, std::int64_t width,
             std::int64_t height)
        : reader_(reader), format_(format), width_(width), chromaWidth_(format.ChromaWidth(width)),
          chromaHeight_(format.ChromaHeight(height)),
          down_(TapsFor(format.chromaShiftY, chromaHeight_, height)), y_(Row()), u_(Row()),
          v_(Row())
    {
        // Without chroma, wide_ stays empty and u_ and v_ keep the zeros Row() gave them.
        // CoefficientsFor sets every chroma coefficient to 0 in that case, so those zeros never
        // reach the output.
        if (format.hasChroma) {
            const auto across = TapsFor(format.chromaShiftX, chromaWidth_, width);
            wide_[0] = Across(1, across);
            wide_[1] = Across(2, across);
        }
    }

    // Each call overwrites the same three rows, so Y(), U() and V() hold row y only until the next
    // Fill. y indexes down_, so it must lie in [0, height).
    void Fill(std::int64_t y)
    {
        SourceRow(0, y, width_, y_);
        if (format_.hasChroma) {
            Down(wide_[0], y, u_);
            Down(wide_[1], y, v_);
        }
    }
    const std::vector<std::int32_t>& Y() const { return y_; }
    const std::vector<std::int32_t>& U() const { return u_; }
    const std::vector<std::int32_t>& V() const { return v_; }

private:
    static std::size_t Index(std::int64_t i) { return static_cast<std::size_t>(i); }
    std::vector<std::int32_t> Row() const { return std::vector<std::int32_t>(Index(width_)); }

    // One source row of a plane on the 14-bit scale.
    void SourceRow(int plane, std::int64_t y, std::int64_t count,
                   std::vector<std::int32_t>& row) const
    {
        for (std::int64_t x = 0; x < count; ++x) {
            row[Index(x)] = To14(reader_.At(plane, x, y), format_.bitDepth);
        }
    }

    // libswscale holds these rows as 15-bit numbers: an overshoot past the top sample value is
    // cut to what they hold (16383 on this scale). Sums stay within 32 bits: 16383 x 1.4 x 2^14.
    std::vector<std::int32_t> Across(int plane, const std::vector<Taps>& taps) const
    {
        // Cb or Cr filtered to full width but still at chroma height: row y of the chroma plane
        // starts at y × width_.
        std::vector<std::int32_t> wide(Index(width_ * chromaHeight_));
        std::vector<std::int32_t> row(Index(chromaWidth_));
        for (std::int64_t y = 0; y < chromaHeight_; ++y) {
            SourceRow(plane, y, chromaWidth_, row);
            std::int32_t* out = wide.data() + y * width_;
            for (std::int64_t x = 0; x < width_; ++x) {
                const Taps& t = taps[Index(x)];
                // 16-bit samples times a 14-bit weight pass 2^31: summed in 64 bits.
                std::int64_t sum = 0;
                for (int k = 0; k < t.count; ++k) {
                    sum += std::int64_t{t.weight[k]} * row[Index(t.at[k])];
                }
                // Rounds to nearest, since >> on a negative sum floors in C++20, then cuts only at
                // the top. Values below zero pass through unchanged.
                out[x] = static_cast<std::int32_t>(
                    std::min<std::int64_t>((sum + kOne / 2) >> kShift, kCeiling));
            }
        }
        return wide;
    }

    // Tap by tap over the whole row, so that the loop runs over contiguous samples. Summed as
    // 32-bit lanes sum: a damaged file's samples, far past their depth, wrap.
    void Down(const std::vector<std::int32_t>& wide, std::int64_t y,
              std::vector<std::int32_t>& out) const
    {
        // down_ holds one tap set per output row, mapping row y to the wide chroma rows it blends.
        const Taps& t = down_[Index(y)];
        // Each sum starts at half of kOne, so the shift after the taps rounds to nearest.
        std::vector<std::int64_t> sums(out.size(), kOne / 2);
        for (int k = 0; k < t.count; ++k) {
            const std::int32_t* from = wide.data() + t.at[k] * width_;
            const std::int64_t weight = t.weight[k];
            for (std::int64_t x = 0; x < width_; ++x) {
                sums[Index(x)] += weight * from[x];
            }
        }
        for (std::size_t x = 0; x < out.size(); ++x) {
            // Wrapping before the shift gives the same result as the 32-bit SIMD lanes, even for
            // damaged input.
            out[x] = Wrapped(sums[x]) >> kShift;
        }
    }

    const SampleReader& reader_;
    const SampleFormat& format_;
    std::int64_t width_, chromaWidth_, chromaHeight_;
    std::vector<Taps> down_;
    // The Cb and Cr planes, widened once per frame by the constructor.
    std::array<std::vector<std::int32_t>, 2> wide_;
    std::vector<std::int32_t> y_, u_, v_;
};

struct Weights
{
    // Luma weights of red and blue. Green's weight is 1 - kr - kb.
    double kr, kb;
};

Weights WeightsOf(Matrix matrix)
{
    switch (matrix) {
    case Matrix::Bt709:
        return {0.2126, 0.0722};
    case Matrix::Bt2020:
        return {0.2627, 0.0593};
    case Matrix::Bt601:
        // Bt601 and any value not listed both take the BT.601 weights below.
        break;
    }
    return {0.299, 0.114};
}

void CopyRgb(const SampleReader& reader, const SampleFormat& format, std::int64_t width,
             std::int64_t height, const RgbPlanes& planes)
{
    // gbrp's planes are G, B, R; rgb24 and bgr24 name their order.
    const std::span<std::uint8_t> order[3] = {format.layout == Layout::Gbrp    ? planes.green
                                              : format.layout == Layout::Rgb24 ? planes.red
                                                                               : planes.blue,
                                              format.layout == Layout::Gbrp ? planes.blue
                                                                            : planes.green,
                                              format.layout == Layout::Gbrp    ? planes.red
                                              : format.layout == Layout::Rgb24 ? planes.blue
                                                                               : planes.red};
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                order[c][static_cast<std::size_t>(y * width + x)] =
                    static_cast<std::uint8_t>(reader.At(c, x, y));
            }
        }
    }
}

void Convert(const SampleFormat& format, const Colour& colour, std::int32_t width,
             std::int32_t height, std::span<const std::uint8_t> frame, const RgbPlanes& planes,
             MatrixRowKernel kernel)
{
    const SampleReader reader(format, width, height, frame);
    if (format.IsRgb()) {
        CopyRgb(reader, format, width, height, planes);
        return;
    }
    // Worked out once per frame and passed to the kernel for every row.
    const MatrixCoefficients m = CoefficientsFor(format, colour);
    FullRows rows(reader, format, width, height);
    const auto w = static_cast<std::size_t>(width);
    for (std::int64_t y = 0; y < height; ++y) {
        rows.Fill(y);
        // The output planes are packed width bytes per row, so row y starts at y × width.
        const auto at = static_cast<std::size_t>(y) * w;
        kernel(m, rows.Y().data(), rows.U().data(), rows.V().data(), width,
               {planes.red.data() + at, planes.green.data() + at, planes.blue.data() + at});
    }
}

} // namespace

MatrixCoefficients CoefficientsFor(const SampleFormat& format, const Colour& colour)
{
    // Gray is taken as full range whatever the file says, as libswscale takes it.
    const bool full = colour.range == Range::Full || !format.hasChroma;
    const int depth = format.bitDepth;
    // The largest sample on the 14-bit scale: 8-bit gives 255 << 6 = 16320, 10-bit gives 1023 << 4
    // = 16368, and 16-bit gives 65535 >> 2 = 16383.
    const double top = depth <= 14 ? static_cast<double>(((1 << depth) - 1) << (14 - depth))
                                   : static_cast<double>(((1 << depth) - 1) >> (depth - 14));
    // Limited range spans 219 and 224 eight-bit steps, each 64 units on the 14-bit scale: 14016
    // for luma and 14336 for chroma.
    const double lumaSpan = full ? top : 219 * 64;
    const double chromaSpan = full ? top : 224 * 64;
    const Weights k = WeightsOf(colour.matrix);
    const double kg = 1 - k.kr - k.kb;
    // Maps a full span to 255 in fixed point. For 8-bit full range, luma = 255 × 2^kMatrixShift /
    // 16320, so Y 16320 gives 255.
    const double unit = 255.0 * (1 << kMatrixShift);
    auto fixed = [](double value) { return static_cast<std::int32_t>(std::lround(value)); };
    MatrixCoefficients m;
    // Limited-range black, 16 at 8 bits, is 1024 on the 14-bit scale.
    m.lumaOffset = full ? 0 : 16 * 64;
    m.luma = fixed(unit / lumaSpan);
    m.vToRed = format.hasChroma ? fixed(2 * (1 - k.kr) * unit / chromaSpan) : 0;
    m.uToBlue = format.hasChroma ? fixed(2 * (1 - k.kb) * unit / chromaSpan) : 0;
    // For BT.601 the factor before unit / chromaSpan is 2 × 0.886 × 0.114 / 0.587, about 0.344.
    m.uToGreen = format.hasChroma ? fixed(2 * (1 - k.kb) * k.kb / kg * unit / chromaSpan) : 0;
    m.vToGreen = format.hasChroma ? fixed(2 * (1 - k.kr) * k.kr / kg * unit / chromaSpan) : 0;
    return m;
}

void MatrixRowReference(const MatrixCoefficients& m, const std::int32_t* y, const std::int32_t* u,
                        const std::int32_t* v, std::int32_t n, const RgbRow& out)
{
    for (std::int32_t i = 0; i < n; ++i) {
        const auto p = static_cast<std::size_t>(i);
        // The rounding half is added once to luma, so it is shared by all three channel sums.
        const std::int64_t luma =
            std::int64_t{m.luma} * (y[p] - m.lumaOffset) + (std::int64_t{1} << (kMatrixShift - 1));
        // Chroma is centred on kChromaMid, so neutral samples give cb and cr of 0 and only luma
        // remains.
        const std::int64_t cb = std::int64_t{u[p]} - kChromaMid;
        const std::int64_t cr = std::int64_t{v[p]} - kChromaMid;
        out.red[p] = Byte(Wrapped(luma + m.vToRed * cr) >> kMatrixShift);
        out.green[p] = Byte(Wrapped(luma - m.uToGreen * cb - m.vToGreen * cr) >> kMatrixShift);
        out.blue[p] = Byte(Wrapped(luma + m.uToBlue * cb) >> kMatrixShift);
    }
}

void ToRgbReference(const SampleFormat& format, const Colour& colour, std::int32_t width,
                    std::int32_t height, std::span<const std::uint8_t> frame,
                    const RgbPlanes& planes)
{
    Convert(format, colour, width, height, frame, planes, MatrixRowReference);
}

void ToRgb(const SampleFormat& format, const Colour& colour, std::int32_t width,
           std::int32_t height, std::span<const std::uint8_t> frame, const RgbPlanes& planes,
           std::int64_t target)
{
    // if constexpr picks the branch at compile time. Big-endian builds always take the reference
    // path and ignore target.
    if constexpr (std::endian::native != std::endian::little) {
        // The row steps load 16-bit samples and byte groups as the CPU's own words.
        Convert(format, colour, width, height, frame, planes, MatrixRowReference);
    } else {
        ToRgbWith(RowKernelsFor(target), format, colour, width, height, frame, planes);
    }
}

Samples SamplesAt(const SampleFormat& format, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> frame, std::int32_t x, std::int32_t y)
{
    const SampleReader reader(format, width, height, frame);
    if (format.IsRgb()) {
        // The same plane order as CopyRgb: red is plane 2 for gbrp, 0 for rgb24 and 2 for any
        // other layout.
        const int red = format.layout == Layout::Gbrp ? 2 : format.layout == Layout::Rgb24 ? 0 : 2;
        const int green = format.layout == Layout::Gbrp ? 0 : 1;
        const int blue = format.layout == Layout::Gbrp ? 1 : format.layout == Layout::Rgb24 ? 2 : 0;
        return {static_cast<std::uint16_t>(reader.At(red, x, y)),
                static_cast<std::uint16_t>(reader.At(green, x, y)),
                static_cast<std::uint16_t>(reader.At(blue, x, y))};
    }
    // Raw samples, not on the 14-bit scale. Chroma coordinates are halved per shift, so with
    // chromaShiftX 1, x 5 reads column 2. Gray frames report 0 for Cb and Cr.
    const std::int64_t cx = x >> format.chromaShiftX, cy = y >> format.chromaShiftY;
    return {static_cast<std::uint16_t>(reader.At(0, x, y)),
            static_cast<std::uint16_t>(format.hasChroma ? reader.At(1, cx, cy) : 0),
            static_cast<std::uint16_t>(format.hasChroma ? reader.At(2, cx, cy) : 0)};
}

} // namespace RawVideo
