// SPDX-License-Identifier: MIT
// Frames to planes and back for every size a frame can have. libswscale works in whole vectors
// and cannot be instrumented by a sanitizer, so the planes the converter fills are fenced with
// guard bytes, and the planes it reads end at an inaccessible page: a write past a plane shows
// as a changed guard byte, a read past one as a crash.
#include "convert/PlaneScaler.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Convert::FramePtr;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGuard = 256;
constexpr std::uint8_t kGuardByte = 0xA5;

// A decoded frame as a decoder hands it over: FFmpeg's buffers, every byte of every plane set.
FramePtr PatternFrame(AVPixelFormat format, int width, int height)
{
    FramePtr frame = Convert::NewFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    Convert::AllocateBuffers(frame.get());
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(width * 977 + height);
    for (int p = 0; p < 4 && frame->buf[p] != nullptr; ++p) {
        for (std::size_t i = 0; i < frame->buf[p]->size; ++i) {
            seed = seed * 1103515245u + 12345u;
            frame->buf[p]->data[i] = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    return frame;
}

// What swscale makes of `frame` when nothing is tight: the gbrp planes as red, green, blue;
// a frame with transparency goes to gbrap and over black, as the converter shows it.
Bytes Reference(const AVFrame* frame)
{
    const int w = frame->width, h = frame->height;
    const int stride = (w + 63) / 64 * 64 + 64;
    const std::size_t plane = std::size_t(stride) * (h + 4);
    Bytes padded(4 * plane);
    std::uint8_t* planes[4] = {padded.data(), padded.data() + plane, padded.data() + 2 * plane,
                               padded.data() + 3 * plane};
    const int strides[4] = {stride, stride, stride, stride};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const bool alpha = (av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    SwsContext* s = sws_getContext(w, h, format, w, h, alpha ? AV_PIX_FMT_GBRAP : AV_PIX_FMT_GBRP,
                                   SWS_BICUBIC | Convert::kExactFlags, nullptr, nullptr, nullptr);
    sws_scale(s, frame->data, frame->linesize, 0, h, planes, strides);
    sws_freeContext(s);
    for (std::size_t i = 0; alpha && i < plane; ++i) {
        for (int c = 0; c < 3; ++c) {
            planes[c][i] = static_cast<std::uint8_t>((planes[c][i] * planes[3][i] + 127) / 255);
        }
    }
    Bytes rgb;
    for (int c : {2, 0, 1}) { // gbrp: green, blue, red
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = planes[c] + std::size_t(y) * stride;
            rgb.insert(rgb.end(), row, row + w);
        }
    }
    return rgb;
}

// A plane with guard bytes on both sides.
struct GuardedPlane
{
    explicit GuardedPlane(std::size_t length) : bytes(length + 2 * kGuard, kGuardByte), size(length)
    {
    }
    std::uint8_t* Data() { return bytes.data() + kGuard; }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (bytes[i] != kGuardByte || bytes[kGuard + size + i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }
    Bytes Content() const
    {
        return {bytes.begin() + kGuard, bytes.begin() + static_cast<std::ptrdiff_t>(kGuard + size)};
    }
    Bytes bytes;
    std::size_t size;
};

// A plane whose last byte is the last one before an inaccessible page.
class FencedPlane
{
public:
    explicit FencedPlane(std::size_t size)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        mapped_ = (size + page - 1) / page * page + page;
        base_ = static_cast<std::uint8_t*>(
            ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - size;
    }
    ~FencedPlane() { ::munmap(base_, mapped_); }
    FencedPlane(const FencedPlane&) = delete;
    FencedPlane& operator=(const FencedPlane&) = delete;
    std::uint8_t* Data() { return data_; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t mapped_ = 0;
};

TEST(PlaneScaler, EverySizeOfEveryPixelFamilyStaysInsideItsPlanes)
{
    av_log_set_level(AV_LOG_QUIET);
    // One format per family a decoder gives: grey (8 and 16 bits, with alpha), palette, 1-bit,
    // planar YUV at every subsampling and depth, semi-planar and packed YUV, packed and planar
    // RGB (8 and 16 bits, with alpha).
    const AVPixelFormat formats[] = {
        AV_PIX_FMT_GRAY8,     AV_PIX_FMT_GRAY16BE,  AV_PIX_FMT_YA8,      AV_PIX_FMT_PAL8,
        AV_PIX_FMT_MONOBLACK, AV_PIX_FMT_YUV420P,   AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
        AV_PIX_FMT_YUV410P,   AV_PIX_FMT_YUV420P10, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NV12,
        AV_PIX_FMT_YUYV422,   AV_PIX_FMT_YUVA420P,  AV_PIX_FMT_RGB24,    AV_PIX_FMT_BGRA,
        AV_PIX_FMT_RGB48BE,   AV_PIX_FMT_RGBA64BE,  AV_PIX_FMT_GBRP,     AV_PIX_FMT_GBRP16,
    };
    for (const AVPixelFormat format : formats) {
        for (int height = 1; height <= 5; ++height) {
            for (int width = 1; width <= 33; ++width) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " +
                             std::to_string(width) + "x" + std::to_string(height));
                const FramePtr frame = PatternFrame(format, width, height);
                const std::size_t size = std::size_t(width) * height;
                GuardedPlane red(size), green(size), blue(size);
                Convert::FrameToPlanes converter(width, height);
                converter.Convert(frame.get(), {red.Data(), green.Data(), blue.Data()}, "in");
                ASSERT_TRUE(red.GuardsIntact() && green.GuardsIntact() && blue.GuardsIntact());
                Bytes rgb = red.Content();
                for (const GuardedPlane* p : {&green, &blue}) {
                    rgb.insert(rgb.end(), p->bytes.begin() + kGuard,
                               p->bytes.begin() + static_cast<std::ptrdiff_t>(kGuard + size));
                }
                ASSERT_TRUE(rgb == Reference(frame.get()));
            }
        }
    }
}

// An MP4 export's frames, 4:2:0 (padded to an even size) and 4:4:4: the planes are read only
// where they lie, and padding repeats the last column and row.
TEST(PlaneScaler, EverySizeOfPlanesIsReadOnlyWhereItLies)
{
    const Convert::ExportFormat* mp4 = Convert::ExportFormatOf("a.mp4");
    ASSERT_NE(mp4, nullptr);
    for (const bool fullChroma : {false, true}) {
        for (int height = 1; height <= 5; ++height) {
            for (int width = 1; width <= 33; ++width) {
                const Convert::EncodedFrame encoded =
                    Convert::EncodedFrameOf(*mp4, width, height, fullChroma);
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(encoded.format)) + " " +
                             std::to_string(width) + "x" + std::to_string(height));
                ASSERT_EQ(encoded.width, fullChroma ? width : (width + 1) / 2 * 2);
                ASSERT_EQ(encoded.height, fullChroma ? height : (height + 1) / 2 * 2);
                const std::size_t size = std::size_t(width) * height;
                FencedPlane red(size), green(size), blue(size);
                for (std::size_t i = 0; i < size; ++i) {
                    red.Data()[i] = static_cast<std::uint8_t>(i * 7);
                    green.Data()[i] = static_cast<std::uint8_t>(255 - i * 3);
                    blue.Data()[i] = static_cast<std::uint8_t>(i * i);
                }
                FramePtr frame = Convert::NewFrame();
                frame->format = encoded.format;
                frame->width = encoded.width;
                frame->height = encoded.height;
                Convert::AllocateBuffers(frame.get());
                Convert::PlanesToFrame(width, height, encoded)
                    .Convert({red.Data(), green.Data(), blue.Data()}, frame.get());
                // Luma is never subsampled: each one is BT.709's of its own pixel (or of the
                // edge pixel it repeats), so a row read at the wrong stride or offset shows.
                for (int y = 0; y < encoded.height; ++y) {
                    for (int x = 0; x < encoded.width; ++x) {
                        const std::size_t i =
                            std::size_t(std::min(y, height - 1)) * width + std::min(x, width - 1);
                        const double luma =
                            16 + 219.0 / 255 *
                                     (0.2126 * red.Data()[i] + 0.7152 * green.Data()[i] +
                                      0.0722 * blue.Data()[i]);
                        ASSERT_NEAR(frame->data[0][y * frame->linesize[0] + x], luma, 1.0)
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

} // namespace
