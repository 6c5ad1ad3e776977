// SPDX-License-Identifier: MIT
#include "core/FrameSsim.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace FrameSsim {
namespace {

// A plane is cut into 4 x 4 blocks; a window is 2 x 2 neighbouring blocks (64 pixels), so each
// block's sums are computed once and shared by the four windows that hold it.
constexpr int kBlock = 4;
constexpr double kPixels = 64;

// The stabilising constants of SSIM, (0.01 x 255)^2 and (0.03 x 255)^2, scaled to the window's
// sums: the covariances are the unbiased ones, / (64 x 63). C1 is scaled by 64 where the
// means' scale would be 64^2, as FFmpeg's filter has it: the textbook scale reads up to 0.01
// higher than `ffmpeg -lavfi ssim` on noisy frames, and the figures are meant to be compared.
constexpr float kC1 = static_cast<float>(0.01 * 0.01 * 255 * 255 * kPixels);
constexpr float kC2 = static_cast<float>(0.03 * 0.03 * 255 * 255 * kPixels * (kPixels - 1));

// The sums of one row of blocks, one entry per block. Every sum of a window fits 32 bits: 64
// pixels x 2 x 255^2 < 2^23.
struct BlockRow
{
    explicit BlockRow(std::size_t blocks)
        : sumA(blocks), sumB(blocks), sumSquares(blocks), sumProducts(blocks)
    {
    }
    std::vector<std::int32_t> sumA, sumB, sumSquares, sumProducts;
};

// Per column of a band of 4 rows, then per block of 4 columns; both loops are plain integer
// arithmetic over contiguous arrays so that they vectorise.
class BlockSummer
{
public:
    explicit BlockSummer(std::size_t blocks) : columns_(blocks * kBlock) {}

    void Sum(const std::uint8_t* a, const std::uint8_t* b, std::size_t stride, BlockRow& out)
    {
        SumColumns(a, b, stride);
        const std::size_t blocks = out.sumA.size();
        for (std::size_t j = 0; j < blocks; ++j) {
            const std::size_t x = j * kBlock;
            out.sumA[j] = columns_.sumA[x] + columns_.sumA[x + 1] + columns_.sumA[x + 2] +
                          columns_.sumA[x + 3];
            out.sumB[j] = columns_.sumB[x] + columns_.sumB[x + 1] + columns_.sumB[x + 2] +
                          columns_.sumB[x + 3];
            out.sumSquares[j] = columns_.sumSquares[x] + columns_.sumSquares[x + 1] +
                                columns_.sumSquares[x + 2] + columns_.sumSquares[x + 3];
            out.sumProducts[j] = columns_.sumProducts[x] + columns_.sumProducts[x + 1] +
                                 columns_.sumProducts[x + 2] + columns_.sumProducts[x + 3];
        }
    }

private:
    void SumColumns(const std::uint8_t* a, const std::uint8_t* b, std::size_t stride)
    {
        std::int32_t* sumA = columns_.sumA.data();
        std::int32_t* sumB = columns_.sumB.data();
        std::int32_t* squares = columns_.sumSquares.data();
        std::int32_t* products = columns_.sumProducts.data();
        const std::size_t width = columns_.sumA.size();
        for (std::size_t x = 0; x < width; ++x) {
            sumA[x] = sumB[x] = squares[x] = products[x] = 0;
        }
        for (int row = 0; row < kBlock; ++row) {
            const std::uint8_t* pa = a + static_cast<std::size_t>(row) * stride;
            const std::uint8_t* pb = b + static_cast<std::size_t>(row) * stride;
            for (std::size_t x = 0; x < width; ++x) {
                const std::int32_t va = pa[x], vb = pb[x];
                sumA[x] += va;
                sumB[x] += vb;
                squares[x] += va * va + vb * vb;
                products[x] += va * vb;
            }
        }
    }

    BlockRow columns_;
};

// The SSIM of every window whose upper blocks are `upper` and lower blocks `lower`, into
// `scores` (one fewer than the blocks of a row). Floats, as the windows' sums are exact in
// integers and the quotient needs no more; the loop vectorises.
void ScoreWindows(const BlockRow& upper, const BlockRow& lower, std::vector<float>& scores)
{
    const std::size_t windows = scores.size();
    float* out = scores.data();
    for (std::size_t j = 0; j < windows; ++j) {
        const std::int32_t s1 =
            upper.sumA[j] + upper.sumA[j + 1] + lower.sumA[j] + lower.sumA[j + 1];
        const std::int32_t s2 =
            upper.sumB[j] + upper.sumB[j + 1] + lower.sumB[j] + lower.sumB[j + 1];
        const std::int32_t squares = upper.sumSquares[j] + upper.sumSquares[j + 1] +
                                     lower.sumSquares[j] + lower.sumSquares[j + 1];
        const std::int32_t products = upper.sumProducts[j] + upper.sumProducts[j + 1] +
                                      lower.sumProducts[j] + lower.sumProducts[j + 1];
        const std::int32_t means = s1 * s1 + s2 * s2;
        const std::int32_t variances = squares * 64 - means;
        const std::int32_t covariance = products * 64 - s1 * s2;
        const float numerator =
            (static_cast<float>(2 * s1 * s2) + kC1) * (static_cast<float>(2 * covariance) + kC2);
        const float denominator =
            (static_cast<float>(means) + kC1) * (static_cast<float>(variances) + kC2);
        out[j] = numerator / denominator;
    }
}

// Summed in double: a 4K plane has half a million windows, more than a float's sum keeps exact.
double Sum(const std::vector<float>& scores)
{
    double total = 0;
    for (const float score : scores) {
        total += score;
    }
    return total;
}

} // namespace

double PlaneSsim(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                 std::int32_t height)
{
    if (width < kWindow || height < kWindow) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto stride = static_cast<std::size_t>(width);
    const std::size_t blocksAcross = stride / kBlock;
    const auto blocksDown = static_cast<std::size_t>(height) / kBlock;
    BlockSummer summer(blocksAcross);
    BlockRow upper(blocksAcross), lower(blocksAcross);
    std::vector<float> scores(blocksAcross - 1);
    summer.Sum(a, b, stride, upper);
    double total = 0;
    for (std::size_t row = 1; row < blocksDown; ++row) {
        const std::size_t offset = row * kBlock * stride;
        summer.Sum(a + offset, b + offset, stride, lower);
        ScoreWindows(upper, lower, scores);
        total += Sum(scores);
        std::swap(upper, lower);
    }
    return total / static_cast<double>((blocksAcross - 1) * (blocksDown - 1));
}

Ssim Measure(const FrameDifference::Planes& a, const FrameDifference::Planes& b, std::int32_t width,
             std::int32_t height)
{
    Ssim ssim;
    for (int c = 0; c < 3; ++c) {
        ssim.channel[c] = PlaneSsim(a[c], b[c], width, height);
    }
    ssim.overall = (ssim.channel[0] + ssim.channel[1] + ssim.channel[2]) / 3;
    return ssim;
}

double Db(double ssim)
{
    return ssim >= 1 ? std::numeric_limits<double>::infinity() : -10 * std::log10(1 - ssim);
}

} // namespace FrameSsim
