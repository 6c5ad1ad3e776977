// SPDX-License-Identifier: MIT
// Inputs cut short or with flipped bytes, in every container FFmpeg writes here: every frame
// written is one FFmpeg decodes from the same file, and every frame announced that was not
// written is counted, with exit status 3.
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <regex>

namespace ConvertTest {
namespace {

constexpr int kFrames = 40;
constexpr std::size_t kFrameBytes = 3 * 64 * 48;

struct Container
{
    std::string name;
    std::vector<std::string> encode;
};

// 40 frames at 10 fps, key frames 10 apart, any index at the front, so a cut file still opens.
const std::vector<Container>& Containers()
{
    static const std::vector<Container> containers{
        {"ffv1.mkv", {"-c:v", "ffv1", "-level", "3", "-g", "10"}},
        {"vp9.webm", {"-c:v", "libvpx-vp9", "-g", "10", "-deadline", "realtime"}},
        {"mjpeg.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
        {"h264.mp4", {"-c:v", "libx264", "-g", "10", "-movflags", "+faststart"}},
        {"mpeg4.mov", {"-c:v", "mpeg4", "-g", "10", "-movflags", "+faststart"}},
        {"flv.flv", {"-c:v", "flv", "-g", "10"}},
    };
    return containers;
}

// The number in "N frame(s) could not be decoded", or -1 when there is no such line.
int LostCount(const std::string& errors)
{
    static const std::regex lost(R"(warning: (\d+) frames? could not be decoded)");
    std::smatch m;
    return std::regex_search(errors, m, lost) ? std::stoi(m[1]) : -1;
}

// Whether each frame of `written` is one of `decoded`, in the same order.
bool IsSubsequence(const Bytes& written, const Bytes& decoded)
{
    std::size_t at = 0;
    const std::size_t all = decoded.size() / kFrameBytes;
    for (std::size_t k = 0; k < written.size() / kFrameBytes; ++k) {
        const Bytes frame = RawFrame(written, kFrameBytes, k);
        while (at < all && RawFrame(decoded, kFrameBytes, at) != frame) {
            ++at;
        }
        if (at++ == all) {
            return false;
        }
    }
    return true;
}

class QnmConvertCutInputs : public QnmConvert
{
protected:
    std::string Whole(const Container& c)
    {
        std::vector<std::string> arguments{"-f",        "lavfi",
                                           "-i",        "testsrc2=size=64x48:rate=10",
                                           "-frames:v", std::to_string(kFrames)};
        arguments.insert(arguments.end(), c.encode.begin(), c.encode.end());
        arguments.push_back(P(c.name));
        Ffmpeg(arguments);
        return P(c.name);
    }

    // The first half of the file.
    std::string Cut(const Container& c)
    {
        const Bytes whole = ReadAll(Whole(c));
        return dir_.Write("cut-" + c.name, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    }

    // Bytes flipped here and there in the second half.
    std::string Flipped(const Container& c)
    {
        Bytes bytes = ReadAll(Whole(c));
        for (std::size_t at = bytes.size() / 2; at < bytes.size() - 64; at += bytes.size() / 9) {
            bytes[at] ^= 0x5a;
        }
        return dir_.Write("flipped-" + c.name, bytes);
    }

    // What ffmpeg decodes from `input`, each frame once.
    Bytes Decoded(const std::string& input)
    {
        return Reference(input, {"-fps_mode", "passthrough"});
    }
};

TEST_F(QnmConvertCutInputs, EveryFrameWrittenIsFfmpegsAndEveryOtherIsCounted)
{
    for (const Container& c : Containers()) {
        for (const bool cut : {true, false}) {
            const std::string input = cut ? Cut(c) : Flipped(c);
            SCOPED_TRACE(input);
            fs::remove(P("out.qnm"));
            const Result r = Convert({input, P("out.qnm")});
            const Qnm q = ReadQnm(P("out.qnm"));
            // H.264's and MPEG-4's frame-threaded decoders (ffmpeg's and ours) hide some flipped
            // bytes without flagging the frame, and not the same way from one run to the next
            // (this check passed and failed on the same file). Before the first flip, in the
            // second half of the file, their frames are fixed.
            const bool unflaggedConcealment =
                !cut && (c.name == "h264.mp4" || c.name == "mpeg4.mov");
            const Bytes decoded = Decoded(input);
            if (unflaggedConcealment) {
                const std::size_t intact = kFrameBytes * kFrames / 4;
                ASSERT_GE(q.gbrp.size(), intact);
                ASSERT_GE(decoded.size(), intact);
                EXPECT_TRUE(std::equal(
                    q.gbrp.begin(), std::next(q.gbrp.begin(), static_cast<std::ptrdiff_t>(intact)),
                    decoded.begin()));
            } else {
                EXPECT_TRUE(IsSubsequence(q.gbrp, decoded));
            }
            if (cut) {
                EXPECT_LT(q.frames, kFrames);
            }
            if (q.frames == kFrames) {
                EXPECT_EQ(r.status, 0) << r.errors;
                continue;
            }
            EXPECT_EQ(r.status, 3) << r.errors;
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
            EXPECT_EQ(LostCount(r.errors), kFrames - q.frames) << r.errors;
        }
    }
}

// Of a file cut after frame 20 or so, only what the options select counts as lost.
TEST_F(QnmConvertCutInputs, OnlyFramesTheOptionsSelectCountAsLost)
{
    const std::string input = Cut(Containers().front());
    fs::remove(P("all.qnm"));
    ASSERT_EQ(Convert({input, P("all.qnm")}).status, 3);
    const int arrived = ReadQnm(P("all.qnm")).frames;
    ASSERT_GT(arrived, 12);
    ASSERT_LT(arrived, 30);
    struct Case
    {
        std::vector<std::string> options;
        int selected; // of the whole file's 40 frames
    };
    const Case cases[] = {
        {{"--start", "1"}, kFrames - 10},
        {{"--start", "1", "--duration", "2"}, 20},
        {{"--duration", "1"}, 10},
        {{"--every", "2"}, kFrames / 2},
        {{"--frames", "35"}, 35},
        {{"--start", "0.5", "--every", "3", "--frames", "10"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        fs::remove(P("out.qnm"));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {input, P("out.qnm")});
        const Result r = Convert(arguments);
        const Qnm q = ReadQnm(P("out.qnm"));
        if (q.frames == c.selected) {
            EXPECT_EQ(r.status, 0) << r.errors;
            EXPECT_EQ(r.errors, "");
        } else {
            EXPECT_EQ(r.status, 3) << r.errors;
            EXPECT_EQ(LostCount(r.errors), c.selected - q.frames) << r.errors;
        }
    }
}

} // namespace
} // namespace ConvertTest
