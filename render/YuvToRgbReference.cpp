// SPDX-License-Identifier: MIT
#include "render/YuvToRgb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace RawVideo {
namespace {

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
// in 16.16 fixed point (not quite 1/2 for an odd size); its filter has
// five taps, the first at that position less 1.5 rounded towards zero (so just right of the
// start one tap of the kernel is left out), weights normalised to 1; taps past an end repeat the
// edge sample. Fewer taps on lines under seven samples, as there.
struct Taps
{
    int count = 0;
    std::int64_t at[5];
    double weight[5];
};

Taps TapsAt(std::int64_t i, int shift, std::int64_t from, std::int64_t to)
{
    Taps taps{};
    if (shift == 0) {
        taps.count = 1;
        taps.at[0] = i;
        taps.weight[0] = 1;
        return taps;
    }
    const double step = static_cast<double>(((from << 16) + to / 2) / to) / 65536.0;
    const double position = (static_cast<double>(i) + 0.5) * step - 0.5;
    taps.count = static_cast<int>(std::clamp<std::int64_t>(from - 2, 1, 5));
    const auto first = static_cast<std::int64_t>(std::trunc(position - (taps.count - 2) / 2.0));
    double sum = 0;
    for (int t = 0; t < taps.count; ++t) {
        taps.at[t] = std::clamp<std::int64_t>(first + t, 0, from - 1);
        taps.weight[t] = Bicubic(position - static_cast<double>(first + t));
        sum += taps.weight[t];
    }
    for (int t = 0; t < taps.count; ++t) {
        taps.weight[t] /= sum;
    }
    return taps;
}

// One chroma plane at full size, in the file's sample values.
std::vector<double> UpsampledChroma(const SampleReader& reader, int plane,
                                    const SampleFormat& format, std::int64_t width,
                                    std::int64_t height)
{
    const std::int64_t cw = format.ChromaWidth(width), ch = format.ChromaHeight(height);
    // The rows filtered across are held as 15-bit numbers there: an overshoot above the top
    // sample value is cut to what they hold.
    const double ceiling = 32767.0 / std::ldexp(1.0, 15 - format.bitDepth);
    std::vector<double> wide(static_cast<std::size_t>(width * ch));
    for (std::int64_t y = 0; y < ch; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const Taps taps = TapsAt(x, format.chromaShiftX, cw, width);
            double sum = 0;
            for (int t = 0; t < taps.count; ++t) {
                sum += taps.weight[t] * reader.At(plane, taps.at[t], y);
            }
            wide[static_cast<std::size_t>(y * width + x)] = std::min(sum, ceiling);
        }
    }
    std::vector<double> full(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        const Taps taps = TapsAt(y, format.chromaShiftY, ch, height);
        for (std::int64_t x = 0; x < width; ++x) {
            double sum = 0;
            for (int t = 0; t < taps.count; ++t) {
                sum += taps.weight[t] * wide[static_cast<std::size_t>(taps.at[t] * width + x)];
            }
            full[static_cast<std::size_t>(y * width + x)] = sum;
        }
    }
    return full;
}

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

std::uint8_t ToByte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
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

} // namespace

void ToRgbReference(const SampleFormat& format, const Colour& colour, std::int32_t width,
                    std::int32_t height, std::span<const std::uint8_t> frame,
                    const RgbPlanes& planes)
{
    const SampleReader reader(format, width, height, frame);
    if (format.IsRgb()) {
        CopyRgb(reader, format, width, height, planes);
        return;
    }
    const double scale = std::ldexp(1.0, format.bitDepth - 8);
    // Gray is taken as full range whatever the file says, as libswscale takes it.
    const bool full = colour.range == Range::Full || !format.hasChroma;
    const double lumaOffset = full ? 0 : 16 * scale;
    const double lumaSpan = full ? std::ldexp(1.0, format.bitDepth) - 1 : 219 * scale;
    const double chromaSpan = full ? std::ldexp(1.0, format.bitDepth) - 1 : 224 * scale;
    const double chromaMid = 128 * scale;
    const Weights k = WeightsOf(colour.matrix);
    const double kg = 1 - k.kr - k.kb;
    std::vector<double> cb, cr;
    if (format.hasChroma) {
        cb = UpsampledChroma(reader, 1, format, width, height);
        cr = UpsampledChroma(reader, 2, format, width, height);
    }
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            const double luma = (reader.At(0, x, y) - lumaOffset) / lumaSpan;
            const double u = format.hasChroma ? (cb[i] - chromaMid) / chromaSpan : 0;
            const double v = format.hasChroma ? (cr[i] - chromaMid) / chromaSpan : 0;
            const double r = luma + 2 * (1 - k.kr) * v;
            const double b = luma + 2 * (1 - k.kb) * u;
            planes.red[i] = ToByte(r);
            planes.blue[i] = ToByte(b);
            planes.green[i] = ToByte((luma - k.kr * r - k.kb * b) / kg);
        }
    }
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
