// SPDX-License-Identifier: MIT
#include "convert/Compare.h"

#include "convert/CompareInput.h"
#include "convert/Convert.h"
#include "convert/Interrupt.h"
#include "core/Failure.h"
#include "core/OutputFile.h"
#include "core/PsnrText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace Convert {
namespace {

using FrameDifference::DbText;
using FrameDifference::Psnr;
using FrameDifference::Stats;

// What a comparison came to: the summary line.
struct Summary
{
    std::int32_t compared = 0;
    std::int32_t identical = 0;
    double mseSum = 0;
    double minPsnr = std::numeric_limits<double>::infinity();
    std::int32_t minFrame = -1;

    void Add(std::int32_t k, const Stats& s)
    {
        ++compared;
        identical += s.Identical() ? 1 : 0;
        mseSum += s.Mse();
        if (Psnr(s.Mse()) < minPsnr) {
            minPsnr = Psnr(s.Mse());
            minFrame = k;
        }
    }
    // Of the mean squared error over all frames, as FFmpeg's psnr filter sums up.
    double MeanPsnr() const { return compared == 0 ? Psnr(0) : Psnr(mseSum / compared); }
};

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string JsonNumber(double psnr)
{
    return std::isinf(psnr) ? "null" : Format("%.4f", psnr);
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
    explicit Report(const Options& o) : a_(o.input), b_(o.output), json_(o.json) {}

    // The frame size, for JSON's head: known once the first frame is read.
    void SetSize(std::int32_t width, std::int32_t height)
    {
        width_ = width;
        height_ = height;
    }

    void Frame(std::int32_t k, const Stats& s)
    {
        if (json_) {
            Begin();
            Write(std::string(k == 0 ? "\n" : ",\n") + "{\"frame\":" + std::to_string(k) +
                  ",\"psnr_r\":" + JsonNumber(Psnr(s.Mse(0))) + ",\"psnr_g\":" +
                  JsonNumber(Psnr(s.Mse(1))) + ",\"psnr_b\":" + JsonNumber(Psnr(s.Mse(2))) +
                  ",\"psnr\":" + JsonNumber(Psnr(s.Mse())) +
                  ",\"max_difference\":" + std::to_string(s.maxDifference) +
                  ",\"differing_pixels\":" + std::to_string(s.differingPixels) + "}");
        } else {
            Write("frame " + std::to_string(k) + "  " + FrameDifference::PsnrText(s) +
                  "  max |A-B| " + std::to_string(s.maxDifference) + "  differing pixels " +
                  std::to_string(s.differingPixels) + "\n");
        }
    }

    void End(const Summary& s)
    {
        if (json_) {
            Begin();
            Write("],\n\"summary\":{\"compared\":" + std::to_string(s.compared) +
                  ",\"identical\":" + std::to_string(s.identical) + ",\"psnr_mean\":" +
                  JsonNumber(s.MeanPsnr()) + ",\"psnr_min\":" + JsonNumber(s.minPsnr) + "}}\n");
        } else {
            Write("summary  frames compared " + std::to_string(s.compared) + "  identical " +
                  std::to_string(s.identical) + "  PSNR mean " + DbText(s.MeanPsnr()) +
                  " dB  min " + DbText(s.minPsnr) + " dB" +
                  (s.minFrame >= 0 && !std::isinf(s.minPsnr)
                       ? " (frame " + std::to_string(s.minFrame) + ")"
                       : std::string()) +
                  "\n");
        }
    }

    // The comparison cannot go on: the message goes to stderr, and JSON is closed with it.
    void Trouble(const std::string& message)
    {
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
    void Begin()
    {
        if (begun_) {
            return;
        }
        begun_ = true;
        Write("{\"a\":" + JsonString(a_) + ",\"b\":" + JsonString(b_) +
              ",\"width\":" + std::to_string(width_) + ",\"height\":" + std::to_string(height_) +
              ",\n\"frames\":[");
    }

    void Write(const std::string& text) { std::fputs(text.c_str(), stdout); }

    std::string a_, b_;
    bool json_;
    std::int32_t width_ = 0, height_ = 0;
    bool begun_ = false;
};

std::string Size(const CompareInput& input)
{
    return std::to_string(input.Width()) + " x " + std::to_string(input.Height());
}

void CheckSizes(const CompareInput& a, const CompareInput& b)
{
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
    if (!a.Count() || !b.Count() || o.shortest) {
        return;
    }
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

} // namespace

int Compare(const Options& o)
{
    Report report(o);
    const auto trouble = [&](const std::string& message) {
        report.Trouble(message);
        return kTrouble;
    };
    try {
        const std::unique_ptr<CompareInput> a = CompareInput::Open(o.input, o);
        const std::unique_ptr<CompareInput> b = CompareInput::Open(o.output, o);
        report.SetSize(a->Width(), a->Height());
        CheckCounts(*a, *b, o);
        Summary summary;
        for (std::int32_t k = 0; !o.frames || k < *o.frames; ++k) {
            const bool hasA = a->Next();
            const bool hasB = b->Next();
            if (!hasA || !hasB) {
                if (hasA != hasB && !o.shortest) {
                    EndedEarly(hasA ? *b : *a, k, o);
                }
                if (o.frames && !hasA && !hasB) {
                    EndedEarly(*a, k, o);
                }
                break;
            }
            if (k == 0) {
                CheckSizes(*a, *b);
                report.SetSize(a->Width(), a->Height());
            }
            const Stats stats = FrameDifference::Measure(a->Planes(), b->Planes(),
                                                         static_cast<std::size_t>(a->Width()) *
                                                             static_cast<std::size_t>(a->Height()));
            report.Frame(k, stats);
            summary.Add(k, stats);
        }
        report.End(summary);
        if (!report.Flushed()) {
            return trouble(std::string("cannot write the output: ") + std::strerror(errno));
        }
        return summary.identical == summary.compared ? kIdentical : kDiffer;
    } catch (const Interrupted&) {
        trouble("interrupted");
        return kInterrupted;
    } catch (const Failure& e) {
        return trouble(e.what());
    } catch (const std::bad_alloc&) {
        return trouble("not enough memory for frames of this size");
    } catch (const std::exception& e) {
        return trouble(e.what());
    }
}

} // namespace Convert
