// SPDX-License-Identifier: MIT
#include "render/YuvToRgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace RawVideo {
namespace {

constexpr int kShift = 14;
constexpr std::int32_t kOne = 1 << kShift;
constexpr std::int32_t kCeiling = 16383;

// Where each sample of a frame lies in its bytes.
class SampleReader
{
public:
    SampleReader(const SampleFormat& format, std::int64_t width, std::int64_t height,
                 std::span<const std::uint8_t> frame)
        : format_(format), width_(width), height_(height), frame_(frame),
          chromaWidth_(format.ChromaWidth(width)), chromaHeight_(format.ChromaHeight(height))
    {
    }

    // Plane 0 is Y (or G, B, R for gbrp: 0, 1, 2 in file order), 1 Cb, 2 Cr; chroma coordinates
    // for 1 and 2.
    unsigned At(int plane, std::int64_t x, std::int64_t y) const
    {
        switch (format_.layout) {
        case Layout::Planar:
        case Layout::Gbrp:
            return Sample(PlaneStart(plane) + (y * PlaneWidth(plane) + x));
        case Layout::Nv12:
        case Layout::Nv21:
            if (plane == 0) {
                return frame_[static_cast<std::size_t>(y * width_ + x)];
            }
            return frame_[static_cast<std::size_t>(
                width_ * height_ + y * 2 * chromaWidth_ + 2 * x +
                ((plane == 1) == (format_.layout == Layout::Nv12) ? 0 : 1))];
        case Layout::Yuyv:
        case Layout::Uyvy:
            return Packed(plane, x, y);
        case Layout::Rgb24:
        case Layout::Bgr24:
            return frame_[static_cast<std::size_t>((y * width_ + x) * 3 + plane)];
        }
        return 0;
    }

private:
    std::int64_t PlaneWidth(int plane) const
    {
        return plane == 0 || !format_.hasChroma || format_.IsRgb() ? width_ : chromaWidth_;
    }
    std::int64_t PlaneStart(int plane) const
    {
        if (format_.IsRgb()) {
            return plane * width_ * height_;
        }
        return plane == 0 ? 0 : width_ * height_ + (plane - 1) * chromaWidth_ * chromaHeight_;
    }
    unsigned Sample(std::int64_t index) const
    {
        const auto at = static_cast<std::size_t>(index * format_.BytesPerSample());
        return format_.BytesPerSample() == 1 ? frame_[at] : frame_[at] | (frame_[at + 1] << 8);
    }
    // YUYV: Y0 Cb Y1 Cr; UYVY: Cb Y0 Cr Y1. x is a luma column for Y, a chroma one otherwise.
    unsigned Packed(int plane, std::int64_t x, std::int64_t y) const
    {
        const std::int64_t row = y * chromaWidth_ * 4;
        const bool yuyv = format_.layout == Layout::Yuyv;
        std::int64_t at = 0;
        if (plane == 0) {
            at = (x / 2) * 4 + (yuyv ? 0 : 1) + (x % 2) * 2;
        } else {
            at = x * 4 + (yuyv ? 1 : 0) + (plane == 2 ? 2 : 0);
        }
        return frame_[static_cast<std::size_t>(row + at)];
    }

    const SampleFormat& format_;
    std::int64_t width_, height_;
    std::span<const std::uint8_t> frame_;
    std::int64_t chromaWidth_, chromaHeight_;
};

// FFmpeg's bicubic filter (B = 0, C = 0.6) at distance d.
double Bicubic(double d)
{
    constexpr double B = 0.0, C = 0.6;
    d = std::fabs(d);
    if (d < 1) {
        return ((12 - 9 * B - 6 * C) * d * d * d + (-18 + 12 * B + 6 * C) * d * d + (6 - 2 * B)) /
               6;
    }
    if (d < 2) {
        return ((-B - 6 * C) * d * d * d + (6 * B + 30 * C) * d * d + (-12 * B - 48 * C) * d +
                (8 * B + 24 * C)) /
               6;
    }
    return 0;
}

// Taps and weights that bring a chroma line of `from` samples to `to` as libswscale does: output i
// sits at ((i + 0.5) x step - 0.5) in the chroma line (centred siting), the step being from / to
// in 16.16 fixed point (not quite 1/2 for an odd size); its filter has five taps, the first at
// that position less 1.5 rounded towards zero (so just right of the start one tap of the kernel
// is left out), weights normalised to 1 << 14; taps past an end repeat the edge sample. Fewer
// taps on lines under seven samples, as there.
struct Taps
{
    int count = 0;
    std::array<std::int64_t, 5> at{};
    std::array<std::int32_t, 5> weight{};
};

Taps TapsAt(std::int64_t i, std::int64_t from, std::int64_t to)
{
    Taps taps{};
    const std::int64_t fixedStep = ((from << 16) + to / 2) / to; // 16.16, rounded as there
    const double step = static_cast<double>(fixedStep) / 65536.0;
    const double position = (static_cast<double>(i) + 0.5) * step - 0.5;
    taps.count = static_cast<int>(std::clamp<std::int64_t>(from - 2, 1, 5));
    const auto first = static_cast<std::int64_t>(std::trunc(position - (taps.count - 2) / 2.0));
    std::array<double, 5> weights{};
    double sum = 0;
    for (int t = 0; t < taps.count; ++t) {
        taps.at[t] = std::clamp<std::int64_t>(first + t, 0, from - 1);
        weights[t] = Bicubic(position - static_cast<double>(first + t));
        sum += weights[t];
    }
    // Rounded to 14 bits; what rounding loses or adds goes to the largest tap.
    std::int32_t total = 0;
    int largest = 0;
    for (int t = 0; t < taps.count; ++t) {
        taps.weight[t] = static_cast<std::int32_t>(std::lround(weights[t] / sum * kOne));
        total += taps.weight[t];
        largest = taps.weight[t] > taps.weight[largest] ? t : largest;
    }
    taps.weight[largest] += kOne - total;
    return taps;
}

std::vector<Taps> TapsFor(int shift, std::int64_t from, std::int64_t to)
{
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (std::int64_t i = 0; i < to; ++i) {
        if (shift == 0) {
            taps[static_cast<std::size_t>(i)] = {1, {i}, {kOne}};
        } else {
            taps[static_cast<std::size_t>(i)] = TapsAt(i, from, to);
        }
    }
    return taps;
}

// A sample of `depth` bits on the 14-bit scale the matrix works on.
std::int32_t To14(unsigned sample, int depth)
{
    return depth <= 14 ? static_cast<std::int32_t>(sample << (14 - depth))
                       : static_cast<std::int32_t>(sample >> (depth - 14));
}

// The rows of one frame at full size on the 14-bit scale, Cb and Cr brought up from their own
// size: the chroma rows filtered across once per frame, then down per output row.
class FullRows
{
public:
    FullRows(const SampleReader& reader, const SampleFormat& format, std::int64_t width,
             std::int64_t height)
        : reader_(reader), format_(format), width_(width), chromaWidth_(format.ChromaWidth(width)),
          chromaHeight_(format.ChromaHeight(height)),
          down_(TapsFor(format.chromaShiftY, chromaHeight_, height)), y_(Row()), u_(Row()),
          v_(Row())
    {
        if (format.hasChroma) {
            const auto across = TapsFor(format.chromaShiftX, chromaWidth_, width);
            wide_[0] = Across(1, across);
            wide_[1] = Across(2, across);
        }
    }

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
                out[x] = static_cast<std::int32_t>(
                    std::min<std::int64_t>((sum + kOne / 2) >> kShift, kCeiling));
            }
        }
        return wide;
    }

    // Tap by tap over the whole row, so that the loop runs over contiguous samples.
    void Down(const std::vector<std::int32_t>& wide, std::int64_t y,
              std::vector<std::int32_t>& out) const
    {
        const Taps& t = down_[Index(y)];
        std::fill(out.begin(), out.end(), kOne / 2);
        for (int k = 0; k < t.count; ++k) {
            const std::int32_t* from = wide.data() + t.at[k] * width_;
            const std::int32_t weight = t.weight[k];
            for (std::int64_t x = 0; x < width_; ++x) {
                out[Index(x)] += weight * from[x];
            }
        }
        for (auto& value : out) {
            value >>= kShift;
        }
    }

    const SampleReader& reader_;
    const SampleFormat& format_;
    std::int64_t width_, chromaWidth_, chromaHeight_;
    std::vector<Taps> down_;
    std::array<std::vector<std::int32_t>, 2> wide_;
    std::vector<std::int32_t> y_, u_, v_;
};

struct Weights
{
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
    const MatrixCoefficients m = CoefficientsFor(format, colour);
    FullRows rows(reader, format, width, height);
    const auto w = static_cast<std::size_t>(width);
    for (std::int64_t y = 0; y < height; ++y) {
        rows.Fill(y);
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
    const double top = depth <= 14 ? static_cast<double>(((1 << depth) - 1) << (14 - depth))
                                   : static_cast<double>(((1 << depth) - 1) >> (depth - 14));
    const double lumaSpan = full ? top : 219 * 64;
    const double chromaSpan = full ? top : 224 * 64;
    const Weights k = WeightsOf(colour.matrix);
    const double kg = 1 - k.kr - k.kb;
    const double unit = 255.0 * (1 << kMatrixShift);
    auto fixed = [](double value) { return static_cast<std::int32_t>(std::lround(value)); };
    MatrixCoefficients m;
    m.lumaOffset = full ? 0 : 16 * 64;
    m.luma = fixed(unit / lumaSpan);
    m.vToRed = format.hasChroma ? fixed(2 * (1 - k.kr) * unit / chromaSpan) : 0;
    m.uToBlue = format.hasChroma ? fixed(2 * (1 - k.kb) * unit / chromaSpan) : 0;
    m.uToGreen = format.hasChroma ? fixed(2 * (1 - k.kb) * k.kb / kg * unit / chromaSpan) : 0;
    m.vToGreen = format.hasChroma ? fixed(2 * (1 - k.kr) * k.kr / kg * unit / chromaSpan) : 0;
    return m;
}

namespace {

// The 32-bit result of a sum worked out in 64 bits: what the SIMD lanes give, wrapping where
// samples far outside their range (a hostile file) pass 2^31, without undefined behaviour.
std::int32_t Wrapped(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

void MatrixRowReference(const MatrixCoefficients& m, const std::int32_t* y, const std::int32_t* u,
                        const std::int32_t* v, std::int32_t n, const RgbRow& out)
{
    for (std::int32_t i = 0; i < n; ++i) {
        const auto p = static_cast<std::size_t>(i);
        const std::int64_t luma =
            std::int64_t{m.luma} * (y[p] - m.lumaOffset) + (std::int64_t{1} << (kMatrixShift - 1));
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
    Convert(format, colour, width, height, frame, planes,
            target == 0 ? BestMatrixRow() : MatrixRowFor(target));
}

Samples SamplesAt(const SampleFormat& format, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> frame, std::int32_t x, std::int32_t y)
{
    const SampleReader reader(format, width, height, frame);
    if (format.IsRgb()) {
        const int red = format.layout == Layout::Gbrp ? 2 : format.layout == Layout::Rgb24 ? 0 : 2;
        const int green = format.layout == Layout::Gbrp ? 0 : 1;
        const int blue = format.layout == Layout::Gbrp ? 1 : format.layout == Layout::Rgb24 ? 2 : 0;
        return {static_cast<std::uint16_t>(reader.At(red, x, y)),
                static_cast<std::uint16_t>(reader.At(green, x, y)),
                static_cast<std::uint16_t>(reader.At(blue, x, y))};
    }
    const std::int64_t cx = x >> format.chromaShiftX, cy = y >> format.chromaShiftY;
    return {static_cast<std::uint16_t>(reader.At(0, x, y)),
            static_cast<std::uint16_t>(format.hasChroma ? reader.At(1, cx, cy) : 0),
            static_cast<std::uint16_t>(format.hasChroma ? reader.At(2, cx, cy) : 0)};
}

} // namespace RawVideo
