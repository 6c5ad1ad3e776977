// SPDX-License-Identifier: MIT
// The conversion of one raw frame through the SIMD row steps, a row at a time: the samples of a
// row read onto the 14-bit scale, each chroma line filtered across once (kept while the rows
// below still need it), then the filter down and the matrix straight into the planes. The frame
// is read once and nothing frame-sized is held; the steps' integers are the reference's.
#include "render/RawSampleReader.h"
#include "render/YuvToRgbKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace RawVideo {
namespace {

std::size_t Index(std::int64_t i)
{
    return static_cast<std::size_t>(i);
}

// The taps of a frame size, kept from one frame to the next (a video's frames share them).
struct Plan
{
    std::int64_t width = 0, height = 0;
    int shiftX = -1, shiftY = -1;
    std::vector<Taps> across, down;
    RepeatingTaps repeating;
    GatheredTaps gathered; // for lines whose taps do not repeat
};

const Plan& PlanFor(const SampleFormat& format, std::int64_t width, std::int64_t height)
{
    thread_local Plan plan;
    if (plan.width != width || plan.height != height || plan.shiftX != format.chromaShiftX ||
        plan.shiftY != format.chromaShiftY) {
        plan = {};
        plan.across = TapsFor(format.chromaShiftX, format.ChromaWidth(width), width);
        plan.down = TapsFor(format.chromaShiftY, format.ChromaHeight(height), height);
        plan.repeating = FindRepeatingTaps(plan.across, format.chromaShiftX);
        if (format.chromaShiftX > 0 && plan.repeating.begin == plan.repeating.end) {
            plan.gathered = GatherTaps(plan.across);
        }
        plan.width = width;
        plan.height = height;
        plan.shiftX = format.chromaShiftX;
        plan.shiftY = format.chromaShiftY;
    }
    return plan;
}

// Row y of a plane (0: Y, 1: Cb, 2: Cr; chroma rows for 1 and 2) on the 14-bit scale; false
// when a sample is past the format's depth.
bool ReadRow(const RowKernels& kernels, const SampleFormat& format, const SampleReader& reader,
             std::span<const std::uint8_t> frame, int plane, std::int64_t y, std::int64_t n,
             std::int32_t* out)
{
    const std::uint8_t* row = frame.data() + reader.RowStart(plane, y);
    const auto count = static_cast<std::int32_t>(n);
    const bool yuyv = format.layout == Layout::Yuyv;
    switch (format.layout) {
    case Layout::Planar:
        if (format.bitDepth > 8) {
            return kernels.widen16(row, format.bitDepth, count, out);
        }
        kernels.widen8(row, 1, 0, count, out);
        return true;
    case Layout::Nv12:
    case Layout::Nv21:
        if (plane == 0) {
            kernels.widen8(row, 1, 0, count, out);
        } else {
            kernels.widen8(row, 2, (plane == 1) == (format.layout == Layout::Nv12) ? 0 : 1, count,
                           out);
        }
        return true;
    case Layout::Yuyv:
    case Layout::Uyvy:
        // YUYV: Y0 Cb Y1 Cr; UYVY: Cb Y0 Cr Y1.
        if (plane == 0) {
            kernels.widen8(row, 2, yuyv ? 0 : 1, count, out);
        } else {
            kernels.widen8(row, 4, (yuyv ? 1 : 0) + (plane == 2 ? 2 : 0), count, out);
        }
        return true;
    case Layout::Rgb24:
    case Layout::Bgr24:
    case Layout::Gbrp:
        break;
    }
    return true;
}

// One chroma sample across, summed in 64 bits as the reference sums it (a damaged file's samples
// may be far past their depth).
std::int32_t AcrossAt(const std::int32_t* chroma, const Taps& t)
{
    std::int64_t sum = 0;
    for (int k = 0; k < t.count; ++k) {
        sum += std::int64_t{t.weight[k]} * chroma[t.at[k]];
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>((sum + kTapOne / 2) >> kTapShift, kTapCeiling));
}

// The lines of one chroma plane filtered across to full width, the last few kept: the rows of a
// frame need them in order, each within a window of kMaxTaps lines.
class ChromaLines
{
public:
    ChromaLines(const RowKernels& kernels, const SampleFormat& format, const SampleReader& reader,
                std::span<const std::uint8_t> frame, const Plan& plan, int plane)
        : kernels_(kernels), format_(format), reader_(reader), frame_(frame), plan_(plan),
          plane_(plane), chromaWidth_(format.ChromaWidth(plan.width)),
          line_(Index(chromaWidth_ + kRowPadding)),
          wide_(Index(kSlots * (plan.width + kRowPadding))), held_{}
    {
        held_.fill(-1);
    }

    ChromaRows For(const Taps& down)
    {
        ChromaRows rows;
        for (int k = 0; k < down.count; ++k) {
            if (down.weight[k] != 0) { // a zero weight adds nothing, even to a wrapped sum
                rows.row[rows.count] = Line(down.at[k]);
                rows.weight[rows.count] = down.weight[k];
                ++rows.count;
            }
        }
        return rows;
    }

private:
    // Enough for kMaxTaps consecutive lines to sit in distinct slots.
    static constexpr int kSlots = 8;

    const std::int32_t* Line(std::int64_t y)
    {
        const auto slot = static_cast<std::size_t>(y % kSlots);
        std::int32_t* wide = wide_.data() + slot * Index(plan_.width + kRowPadding);
        if (held_[slot] != y) {
            Fill(y, wide);
            held_[slot] = y;
        }
        return wide;
    }

    void Fill(std::int64_t y, std::int32_t* wide)
    {
        const bool withinDepth =
            ReadRow(kernels_, format_, reader_, frame_, plane_, y, chromaWidth_, line_.data());
        if (format_.chromaShiftX == 0) {
            kernels_.limit(line_.data(), static_cast<std::int32_t>(plan_.width), wide);
            return;
        }
        const RepeatingTaps& repeating = plan_.repeating;
        const GatheredTaps& gathered = plan_.gathered;
        std::int64_t simdBegin = 0, simdEnd = 0;
        if (withinDepth && repeating.begin < repeating.end) {
            kernels_.across(line_.data(), repeating, wide);
            simdBegin = repeating.period * repeating.begin;
            simdEnd = repeating.period * repeating.end;
        } else if (withinDepth && gathered.begin < gathered.end) {
            kernels_.acrossGathered(line_.data(), gathered, wide);
            simdBegin = gathered.begin;
            simdEnd = gathered.end;
        }
        for (std::int64_t x = 0; x < plan_.width; ++x) {
            if (x == simdBegin && simdBegin < simdEnd) {
                x = simdEnd - 1;
                continue;
            }
            wide[x] = AcrossAt(line_.data(), plan_.across[Index(x)]);
        }
    }

    const RowKernels& kernels_;
    const SampleFormat& format_;
    const SampleReader& reader_;
    std::span<const std::uint8_t> frame_;
    const Plan& plan_;
    int plane_;
    std::int64_t chromaWidth_;
    std::vector<std::int32_t> line_;
    std::vector<std::int32_t> wide_;
    std::array<std::int64_t, kSlots> held_;
};

void ConvertYuv(const RowKernels& kernels, const SampleFormat& format, const Colour& colour,
                std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame,
                const RgbPlanes& planes)
{
    const SampleReader reader(format, width, height, frame);
    const Plan& plan = PlanFor(format, width, height);
    const MatrixCoefficients m = CoefficientsFor(format, colour);
    std::vector<std::int32_t> luma(Index(std::int64_t{width} + kRowPadding));
    ChromaLines cb(kernels, format, reader, frame, plan, 1);
    ChromaLines cr(kernels, format, reader, frame, plan, 2);
    for (std::int64_t y = 0; y < height; ++y) {
        ReadRow(kernels, format, reader, frame, 0, y, width, luma.data());
        const ChromaRows u = format.hasChroma ? cb.For(plan.down[Index(y)]) : ChromaRows{};
        const ChromaRows v = format.hasChroma ? cr.For(plan.down[Index(y)]) : ChromaRows{};
        const std::size_t at = Index(y * width);
        kernels.downAndMatrix(
            m, luma.data(), u, v, width,
            {planes.red.data() + at, planes.green.data() + at, planes.blue.data() + at});
    }
}

void SplitRgb(const RowKernels& kernels, const SampleFormat& format, std::int32_t width,
              std::int32_t height, std::span<const std::uint8_t> frame, const RgbPlanes& planes)
{
    const std::size_t plane = Index(std::int64_t{width} * height);
    if (format.layout == Layout::Gbrp) {
        std::memcpy(planes.green.data(), frame.data(), plane);
        std::memcpy(planes.blue.data(), frame.data() + plane, plane);
        std::memcpy(planes.red.data(), frame.data() + 2 * plane, plane);
        return;
    }
    const bool rgb = format.layout == Layout::Rgb24;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t at = Index(y * width);
        std::uint8_t* red = planes.red.data() + at;
        std::uint8_t* blue = planes.blue.data() + at;
        kernels.unpack3(frame.data() + 3 * at, width,
                        {rgb ? red : blue, planes.green.data() + at, rgb ? blue : red});
    }
}

} // namespace

void ToRgbWith(const RowKernels& kernels, const SampleFormat& format, const Colour& colour,
               std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame,
               const RgbPlanes& planes)
{
    if (format.IsRgb()) {
        SplitRgb(kernels, format, width, height, frame, planes);
    } else {
        ConvertYuv(kernels, format, colour, width, height, frame, planes);
    }
}

} // namespace RawVideo
