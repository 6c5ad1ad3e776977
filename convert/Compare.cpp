// SPDX-License-Identifier: MIT
#include "convert/Compare.h"

#include "convert/CompareInput.h"
#include "convert/Convert.h"
#include "convert/Interrupt.h"
#include "core/Failure.h"
#include "core/FrameMetrics.h"
#include "core/OutputFile.h"
#include "core/PsnrText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace Convert {
namespace {

using FrameDifference::DbText;
using FrameDifference::Psnr;
using FrameMetrics::Metrics;
using FrameMetrics::Summary;

// How many frames an input has, as far as the comparison read it: exact, or more than `count`.
struct Length
{
    // Frames counted; when exact is false, the input has more than this many.
    std::int32_t count = 0;
    bool exact = true;

    // Compares both fields, so "10 frames" and "more than 10 frames" are unequal.
    bool operator==(const Length&) const = default;
};

// An input read in frame order on request, so that B can run ahead of A by the offset.
class Cursor
{
public:
    // Holds a reference: the input must outlive the cursor.
    explicit Cursor(CompareInput& input) : input_(input) {}

    // Reads up to frame `k`; false when the input ends before it.
    bool Reach(std::int32_t k)
    {
        // Frame k has been read once read_ exceeds k. For example, Reach(2) from the start calls
        // Next three times and leaves read_ at 3. Once the input has ended, Next is never called
        // again.
        while (!ended_ && read_ <= k) {
            if (input_.Next()) {
                ++read_;
            } else {
                ended_ = true;
            }
        }
        return read_ > k;
    }

    // The input's length, reading on until its end or past `beyond` frames, and at least one
    // frame further than read so far.
    Length Frames(std::int32_t beyond)
    {
        // A count the input knows up front is trusted without reading; after the end, only what
        // was actually read counts.
        if (!ended_ && input_.Count()) {
            return {*input_.Count()};
        }
        Reach(std::max(beyond, read_));
        // After a successful Reach(m), read_ is m + 1. For example, b.Frames(10) reads up to frame
        // 10; if that frame exists, the result is "more than 10", otherwise the exact number read.
        return ended_ ? Length{read_} : Length{read_ - 1, false};
    }

    bool Ended() const { return ended_; }

private:
    CompareInput& input_;
    // Frames read so far, which is also the index of the next frame.
    std::int32_t read_ = 0;
    bool ended_ = false;
};

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string JsonNumber(double psnr)
{
    // JSON has no infinity, so an infinite PSNR goes out as null.
    return std::isinf(psnr) ? "null" : Format("%.4f", psnr);
}

std::string JsonSsim(double ssim)
{
    // An SSIM that is NaN goes out as null.
    return std::isnan(ssim) ? "null" : Format("%.6f", ssim);
}

std::string JsonLength(const Length& length)
{
    // An inexact length has no single number, so it is written as null.
    return length.exact ? std::to_string(length.count) : "null";
}

std::string LengthText(const char* side, const std::string& path, const Length& length)
{
    // Gives, for example, "B (out.mkv) has more than 10 frames"; the singular is used only for
    // exactly one frame.
    return std::string(side) + " (" + path + ") has " + (length.exact ? "" : "more than ") +
           std::to_string(length.count) +
           (length.count == 1 && length.exact ? " frame" : " frames");
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Prints the comparison as it goes, as lines or as one JSON object.
class Report
{
public:
    explicit Report(const Options& o) : a_(o.input), b_(o.output), json_(o.json), offset_(o.offset)
    {
    }

    // The frame size, for JSON's head: known once the first frame is read.
    void SetSize(std::int32_t width, std::int32_t height)
    {
        // Called twice by Compare, after opening and again at the first compared pair; the JSON
        // head uses whatever is set when Begin first runs.
        width_ = width;
        height_ = height;
    }

    void Frame(std::int32_t k, const Metrics& m)
    {
        const FrameDifference::Stats& s = m.difference;
        // In JSON, each frame is one entry of the "frames" array; in text, it is one line.
        if (json_) {
            Item("{\"frame\":" + std::to_string(k) + ",\"b_frame\":" + std::to_string(k + offset_) +
                 ",\"psnr_r\":" + JsonNumber(Psnr(s.Mse(0))) +
                 ",\"psnr_g\":" + JsonNumber(Psnr(s.Mse(1))) +
                 ",\"psnr_b\":" + JsonNumber(Psnr(s.Mse(2))) + ",\"psnr\":" + JsonNumber(m.Psnr()) +
                 ",\"ssim_r\":" + JsonSsim(m.ssim.channel[0]) + ",\"ssim_g\":" +
                 JsonSsim(m.ssim.channel[1]) + ",\"ssim_b\":" + JsonSsim(m.ssim.channel[2]) +
                 ",\"ssim\":" + JsonSsim(m.ssim.overall) +
                 ",\"max_difference\":" + std::to_string(s.maxDifference) +
                 ",\"differing_pixels\":" + std::to_string(s.differingPixels) + "}");
        } else {
            Write(FrameName(k) + "  " + FrameDifference::PsnrText(s) + "  " +
                  FrameDifference::SsimText(m.ssim) + "  max |A-B| " +
                  std::to_string(s.maxDifference) + "  differing pixels " +
                  std::to_string(s.differingPixels) + "\n");
        }
    }

    // A's frame k has no frame of B to go with it.
    void Missing(std::int32_t k)
    {
        // Missing entries keep B's index, so a negative offset shows as a negative b_frame.
        if (json_) {
            Item("{\"frame\":" + std::to_string(k) + ",\"b_frame\":" + std::to_string(k + offset_) +
                 ",\"missing\":true}");
        } else {
            Write("frame " + std::to_string(k) + "  no frame " + std::to_string(k + offset_) +
                  " in B\n");
        }
    }

    void End(const Summary& s, std::int32_t missing, const std::optional<Length>& lengthA,
             const std::optional<Length>& lengthB)
    {
        // Lengths are known only when --frames was not given; without both of them, nothing is
        // said about lengths.
        const bool differ = lengthA && lengthB && !(*lengthA == *lengthB);
        if (differ) {
            // stdout is flushed before writing to stderr, so that on a shared terminal the warning
            // follows the lines already printed.
            std::fflush(stdout);
            std::fprintf(stderr, "qnm-convert: the lengths differ: %s, %s\n",
                         LengthText("A", a_, *lengthA).c_str(),
                         LengthText("B", b_, *lengthB).c_str());
        }
        if (json_) {
            // Writes the head even when no frame entry did, so a run with zero frames still gives
            // an empty "frames" array.
            Begin();
            const auto lengths = [&](const std::optional<Length>& l) {
                return l ? JsonLength(*l) : std::string("null");
            };
            Write("],\n\"summary\":{\"compared\":" + std::to_string(s.Compared()) +
                  ",\"identical\":" + std::to_string(s.Identical()) + ",\"missing\":" +
                  std::to_string(missing) + ",\"psnr_mean\":" + JsonNumber(s.MeanPsnr()) +
                  ",\"psnr_mean_r\":" + JsonNumber(s.MeanPsnr(0)) + ",\"psnr_mean_g\":" +
                  JsonNumber(s.MeanPsnr(1)) + ",\"psnr_mean_b\":" + JsonNumber(s.MeanPsnr(2)) +
                  ",\"psnr_min\":" + JsonNumber(s.MinPsnr()) + ",\"worst_frame\":" +
                  (s.WorstFrame() < 0 ? "null" : std::to_string(s.WorstFrame())) +
                  ",\"ssim_mean\":" + JsonSsim(s.MeanSsim()) + ",\"ssim_mean_r\":" +
                  JsonSsim(s.MeanSsim(0)) + ",\"ssim_mean_g\":" + JsonSsim(s.MeanSsim(1)) +
                  ",\"ssim_mean_b\":" + JsonSsim(s.MeanSsim(2)) +
                  ",\"ssim_min\":" + JsonSsim(s.MinSsim()) + ",\"a_frames\":" + lengths(lengthA) +
                  ",\"b_frames\":" + lengths(lengthB) +
                  ",\"lengths_differ\":" + (differ ? "true" : "false") + "}}\n");
        } else {
            // The worst frame is named only when the minimum PSNR is finite, that is when some
            // frame differed.
            Write("summary  frames compared " + std::to_string(s.Compared()) + "  identical " +
                  std::to_string(s.Identical()) +
                  (missing > 0 ? "  missing " + std::to_string(missing) : std::string()) +
                  "  PSNR mean " + DbText(s.MeanPsnr()) + " dB  min " + DbText(s.MinPsnr()) +
                  " dB" +
                  (!std::isinf(s.MinPsnr()) ? " (frame " + std::to_string(s.WorstFrame()) + ")"
                                            : std::string()) +
                  "  SSIM mean " + FrameDifference::SsimFigure(s.MeanSsim()) + "  min " +
                  FrameDifference::SsimFigure(s.MinSsim()) + "\n");
        }
    }

    // The comparison cannot go on: the message goes to stderr, and JSON is closed with it.
    void Trouble(const std::string& message)
    {
        // If the head and the "frames" array are already open, they are closed with the error.
        // Otherwise a small object with the paths and the error is written. In text mode, nothing
        // goes to stdout.
        if (json_ && begun_) {
            Write("],\n\"error\":" + JsonString(message) + "}\n");
        } else if (json_) {
            Write("{\"a\":" + JsonString(a_) + ",\"b\":" + JsonString(b_) +
                  ",\n\"error\":" + JsonString(message) + "}\n");
        }
        std::fflush(stdout);
        std::fprintf(stderr, "qnm-convert: %s\n", message.c_str());
    }

    // Whether everything written reached stdout.
    bool Flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

private:
    std::string FrameName(std::int32_t k) const
    {
        // B's index is shown only when the offset makes it differ from A's.
        return "frame " + std::to_string(k) +
               (offset_ != 0 ? " (B " + std::to_string(k + offset_) + ")" : std::string());
    }

    // One entry of JSON's "frames".
    void Item(const std::string& entry)
    {
        Begin();
        // The first entry follows the opening bracket on a new line; each later entry is preceded
        // by a comma.
        Write(std::string(items_++ == 0 ? "\n" : ",\n") + entry);
    }

    void Begin()
    {
        // Idempotent: the head is written once, by whichever of Item or End comes first.
        if (begun_) {
            return;
        }
        begun_ = true;
        Write("{\"a\":" + JsonString(a_) + ",\"b\":" + JsonString(b_) +
              ",\"width\":" + std::to_string(width_) + ",\"height\":" + std::to_string(height_) +
              ",\"offset\":" + std::to_string(offset_) + ",\n\"frames\":[");
    }

    void Write(const std::string& text) { std::fputs(text.c_str(), stdout); }

    std::string a_, b_;
    bool json_;
    std::int32_t offset_;
    std::int32_t width_ = 0, height_ = 0;
    bool begun_ = false;
    // Number of frame entries written, which decides the separator.
    std::int32_t items_ = 0;
};

std::string Size(const CompareInput& input)
{
    return std::to_string(input.Width()) + " x " + std::to_string(input.Height());
}

void CheckSizes(const CompareInput& a, const CompareInput& b)
{
    // Any difference in width or height refuses the pair.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        throw Failure(b.Path(), "frames of " + Size(b) + " pixels, A's (" + a.Path() + ") are " +
                                    Size(a) + ": frames of different sizes are not compared");
    }
}

std::string Frames(std::int32_t n)
{
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

// When both frame counts are known up front, a mismatch is found before any frame is read.
void CheckCounts(const CompareInput& a, const CompareInput& b, const Options& o)
{
    // With either count unknown, or with --shortest, the check is left to the reading loop.
    if (!a.Count() || !b.Count() || o.shortest) {
        return;
    }
    // For example, A with 100 frames and B with 90 and no --frames: wanted is 100, so B is refused
    // before any frame is decoded.
    const std::int32_t wanted = o.frames.value_or(std::max(*a.Count(), *b.Count()));
    for (const CompareInput* input : {&a, &b}) {
        if (*input->Count() < wanted) {
            throw Failure(input->Path(),
                          "has " + Frames(*input->Count()) +
                              (o.frames ? ", fewer than --frames " + std::to_string(wanted)
                                        : ", the other has " + Frames(wanted) +
                                              ": choose the frames to compare with --frames N "
                                              "or --shortest"));
        }
    }
    // Sizes are checked here only when both inputs report a nonzero width; otherwise the first
    // compared pair checks them.
    if (a.Width() != 0 && b.Width() != 0) {
        CheckSizes(a, b);
    }
}

// One input ended after `k` frames, the other did not.
[[noreturn]] void EndedEarly(const CompareInput& shorter, std::int32_t k, const Options& o)
{
    throw Failure(shorter.Path(),
                  "ends after " + Frames(k) +
                      (o.frames ? ", fewer than --frames " + std::to_string(*o.frames)
                                : " and the other has more: choose the frames to compare with "
                                  "--frames N or --shortest"));
}

// --frames counts A's frames; B is read up to their partners.
Options OptionsOfB(const Options& o)
{
    // B needs frames up to A's last plus the offset. For example, --frames 100 with offset 5 reads
    // B to 105. The sum is taken in 64 bits and clamped, so offset -200 gives 1 rather than a
    // negative or overflowing count.
    Options b = o;
    if (o.frames) {
        const std::int64_t last = std::int64_t{*o.frames} + o.offset;
        b.frames = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(last, 1, std::numeric_limits<std::int32_t>::max()));
    }
    return b;
}

// The lengths of both inputs once the comparison stopped at the end of one of them; nullopt
// when --frames chose the frames, so that the lengths were not asked.
std::pair<std::optional<Length>, std::optional<Length>> Lengths(Cursor& a, Cursor& b,
                                                                const Options& o)
{
    // With --frames, both cursors may have stopped early, so lengths would mean nothing.
    if (o.frames) {
        return {};
    }
    // Whichever input ended is measured exactly; the other is read to one frame past that count to
    // tell whether it is longer.
    if (a.Ended()) {
        const Length lengthA = a.Frames(0);
        return {lengthA, b.Frames(lengthA.count)};
    }
    const Length lengthB = b.Frames(0);
    return {a.Frames(lengthB.count), lengthB};
}

// Without an offset, inputs of different lengths are refused as before: most likely the wrong
// pair. With one, the ends are expected not to line up.
void CheckEnd(Cursor& a, Cursor& b, std::int32_t k, const Options& o, const CompareInput& inputA,
              const CompareInput& inputB)
{
    // With an offset or --shortest, unequal ends are accepted.
    if (o.offset != 0 || o.shortest) {
        return;
    }
    // A still has frames, so B is the one that ran out.
    if (!a.Ended()) {
        EndedEarly(inputB, k, o);
    }
    // A ended at k. Either --frames asked for more, or B still has frame k and is therefore
    // longer; if B also ended at k, the lengths match and the function returns.
    if (o.frames || b.Reach(k)) {
        EndedEarly(inputA, k, o);
    }
}

} // namespace

// Returns kIdentical, kDiffer, kInterrupted or kTrouble. Every failure passes through
// Report::Trouble, so the JSON output is closed.
int Compare(const Options& o)
{
    Report report(o);
    // Reports the message and gives the trouble exit code, for use in a return statement.
    const auto trouble = [&](const std::string& message) {
        report.Trouble(message);
        return kTrouble;
    };
    try {
        const std::unique_ptr<CompareInput> a = CompareInput::Open(o.input, o);
        // Kept as long as B: its decoder holds on to the options.
        const Options optionsB = OptionsOfB(o);
        const std::unique_ptr<CompareInput> b = CompareInput::Open(o.output, optionsB);
        // Set early so that a JSON head written before any pair is compared still has a size; it
        // is set again at the first pair.
        report.SetSize(a->Width(), a->Height());
        // Counts are compared up front only when frames pair one to one.
        if (o.offset == 0) {
            CheckCounts(*a, *b, o);
        }
        Cursor cursorA(*a), cursorB(*b);
        Summary summary;
        std::int32_t missing = 0;
        bool sized = false;
        // Without --frames the loop has no bound and ends only at a break or a throw.
        for (std::int32_t k = 0; !o.frames || k < *o.frames; ++k) {
            if (!cursorA.Reach(k)) {
                // CheckEnd ignores ends when an offset is given, so a too-short A under --frames
                // is refused here.
                if (o.frames && o.offset != 0) {
                    EndedEarly(*a, k, o);
                }
                CheckEnd(cursorA, cursorB, k, o, *a, *b);
                break;
            }
            const std::int32_t j = k + o.offset;
            // A frame before B's first (j < 0) is reported missing even with --shortest, which
            // stops only when B runs out. For example, offset -2 makes A's frames 0 and 1 missing.
            if (j < 0 || !cursorB.Reach(j)) {
                // Without an offset or --shortest, this throws, so missing frames are reported
                // only when an offset is given.
                CheckEnd(cursorA, cursorB, k, o, *a, *b);
                if (o.shortest && j >= 0) {
                    break;
                }
                report.Missing(k);
                ++missing;
                continue;
            }
            // The sizes are checked at the first pair actually compared, which covers inputs whose
            // size was unknown when CheckCounts ran.
            if (!sized) {
                CheckSizes(*a, *b);
                report.SetSize(a->Width(), a->Height());
                sized = true;
            }
            const Metrics metrics =
                FrameMetrics::Measure(a->Planes(), b->Planes(), a->Width(), a->Height());
            report.Frame(k, metrics);
            summary.Add(k, metrics);
        }
        const auto [lengthA, lengthB] = Lengths(cursorA, cursorB, o);
        // Length warnings go to stderr before the summary is written.
        report.End(summary, missing, lengthA, lengthB);
        // A write error on stdout turns an otherwise good result into trouble, with errno's text.
        if (!report.Flushed()) {
            return trouble(std::string("cannot write the output: ") + std::strerror(errno));
        }
        // Identical only when every compared frame matched and none was missing.
        return summary.Identical() == summary.Compared() && missing == 0 ? kIdentical : kDiffer;
    } catch (const Interrupted&) {
        // The message is reported as trouble, but the exit code stays kInterrupted.
        trouble("interrupted");
        return kInterrupted;
    } catch (const Failure& e) {
        return trouble(e.what());
    } catch (const std::bad_alloc&) {
        // Allocation fails most likely on frame buffers, so the message names the frame size.
        return trouble("not enough memory for frames of this size");
    } catch (const std::exception& e) {
        return trouble(e.what());
    }
}

} // namespace Convert
