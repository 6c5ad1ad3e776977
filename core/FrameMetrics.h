// SPDX-License-Identifier: MIT
// The figures of one compared pair of frames (PSNR's error sums and SSIM) and what a clip's
// figures come to, kept in one place so that `qnm-convert --compare` and the viewer's metric
// strip give the same numbers for the same pair.
#pragma once

#include "core/FrameDifference.h"
#include "core/FrameSsim.h"

#include <array>
#include <cstdint>
#include <limits>

namespace FrameMetrics {

struct Metrics
{
    FrameDifference::Stats difference;
    FrameSsim::Ssim ssim;

    // Overall PSNR in dB, +infinity for identical frames.
    double Psnr() const { return FrameDifference::Psnr(difference.Mse()); }
};

// Compares A and B, three planes of width x height bytes each.
Metrics Measure(const FrameDifference::Planes& a, const FrameDifference::Planes& b,
                std::int32_t width, std::int32_t height);

// A clip's figures, frame by frame as they are measured.
class Summary
{
public:
    void Add(std::int32_t frame, const Metrics& m);

    std::int32_t Compared() const { return compared_; }
    std::int32_t Identical() const { return identical_; }
    // Of the mean squared error over all frames, as FFmpeg's psnr filter sums up: channel c, and
    // the three together.
    double MeanPsnr(int c) const;
    double MeanPsnr() const;
    // The mean of the frames' SSIM, as FFmpeg's ssim filter sums up; NaN when no frame had one.
    double MeanSsim(int c) const;
    double MeanSsim() const;
    double MinPsnr() const { return minPsnr_; }
    double MinSsim() const { return minSsim_; }
    // The frame of the lowest overall PSNR, the first of equals (of identical frames, the first
    // compared); -1 before any.
    std::int32_t WorstFrame() const { return worstFrame_; }

private:
    std::int32_t compared_ = 0, identical_ = 0, measuredSsim_ = 0;
    std::array<double, 3> mseSum_{};
    std::array<double, 3> ssimSum_{};
    double minPsnr_ = std::numeric_limits<double>::infinity();
    double minSsim_ = std::numeric_limits<double>::quiet_NaN();
    std::int32_t worstFrame_ = -1;
};

} // namespace FrameMetrics
