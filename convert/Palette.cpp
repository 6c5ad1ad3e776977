/*
 * Quantize maps a frame's pixels to at most 256 opaque colours. It first tries the frame's own
 * colours. Past 256 of them, it counts pixels in a histogram of 5-bit-per-channel cells that also
 * keeps the true channel sums. MedianCut then reorders the non-empty cells in place, so that every
 * box is a contiguous range of the same vector, and Quantize reads that order after the call. Each
 * box's palette entry is the rounded mean of its pixels, and each pixel takes the index of the box
 * holding its cell.
 */
#include "convert/Palette.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Convert {
namespace {

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Opaque 0xFFRRGGBB; for example (255, 128, 0) gives 0xFFFF8000.
    return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// The frame's own colours, or false when there are more than 256.
bool ExactPalette(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                  std::int64_t pixels, std::uint8_t* indices,
                  std::array<std::uint32_t, 256>& palette)
{
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    for (std::int64_t i = 0; i < pixels; ++i) {
        const std::uint32_t colour = Rgb(red[i], green[i], blue[i]);
        auto found = index.find(colour);
        if (found == index.end()) {
            // A 257th distinct colour ends the exact attempt, and the histogram path then rewrites
            // every index.
            if (index.size() == 256) {
                return false;
            }
            // Entries follow the order of first appearance, so the first pixel's colour is entry
            // 0.
            const auto next = static_cast<std::uint8_t>(index.size());
            palette[next] = colour;
            found = index.emplace(colour, next).first;
        }
        indices[i] = found->second;
    }
    return true;
}

// One cell of a 5-bit-per-channel histogram with the sums of its true colours.
struct Cell
{
    // Channel 0 shifts by 10, channel 1 by 5 and channel 2 by 0; (31, 0, 1) is key 31745.
    int key = 0; // r5 << 10 | g5 << 5 | b5
    std::int64_t count = 0;
    std::int64_t sum[3] = {};
    int Channel(int c) const { return key >> (10 - 5 * c) & 31; }
};

struct Box
{
    // A half-open range of cells, kept contiguous because MedianCut sorts only within one box.
    std::size_t begin, end; // a range of cells

    int Range(const std::vector<Cell>& cells, int c) const
    {
        int lo = 31, hi = 0;
        for (std::size_t i = begin; i < end; ++i) {
            lo = std::min(lo, cells[i].Channel(c));
            hi = std::max(hi, cells[i].Channel(c));
        }
        return hi - lo;
    }
};

// Splits the box with the widest channel range at its pixel median until there are 256 boxes.
std::vector<Box> MedianCut(std::vector<Cell>& cells)
{
    std::vector<Box> boxes{{0, cells.size()}};
    while (boxes.size() < 256) {
        // boxes.size() marks that no box can be split.
        std::size_t pick = boxes.size();
        int widest = 0, axis = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            for (int c = 0; c < 3; ++c) {
                const int range = boxes[b].Range(cells, c);
                // Only a strictly wider range wins, so ties keep the earlier box and channel. A
                // single cell, or cells that agree on every channel, give no candidate.
                if (range > widest && boxes[b].end - boxes[b].begin > 1) {
                    widest = range;
                    pick = b;
                    axis = c;
                }
            }
        }
        if (pick == boxes.size()) {
            break; // every box holds one cell
        }
        Box& box = boxes[pick];
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = cells.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [axis](const Cell& a, const Cell& b) {
            return a.Channel(axis) < b.Channel(axis);
        });
        std::int64_t total = 0, half = 0;
        for (auto it = first; it != last; ++it) {
            total += it->count;
        }
        // The split is the first point where the running count reaches half the total, and the
        // upper box always keeps one cell; counts 1, 1, 6 split at 2, leaving the heavy cell
        // alone.
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            half += cells[i].count;
            split = i + 1;
            if (2 * half >= total) {
                break;
            }
        }
        // The lower half goes back through the index rather than `box`, because push_back may move
        // the elements.
        boxes.push_back({split, box.end});
        boxes[pick].end = split;
    }
    return boxes;
}

} // namespace

void Quantize(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
              std::int64_t pixels, std::uint8_t* indices, std::array<std::uint32_t, 256>& palette)
{
    palette.fill(0xFF000000u);
    if (ExactPalette(red, green, blue, pixels, indices, palette)) {
        return;
    }
    // One cell for each of the 2^15 triples of 5-bit channels.
    std::vector<Cell> histogram(32768);
    for (std::int64_t i = 0; i < pixels; ++i) {
        Cell& cell = histogram[static_cast<std::size_t>((red[i] >> 3) << 10 | (green[i] >> 3) << 5 |
                                                        (blue[i] >> 3))];
        ++cell.count;
        cell.sum[0] += red[i];
        cell.sum[1] += green[i];
        cell.sum[2] += blue[i];
    }
    // Only non-empty cells are kept, so every box has a count above zero and the mean below never
    // divides by zero.
    std::vector<Cell> cells;
    for (std::size_t key = 0; key < histogram.size(); ++key) {
        if (histogram[key].count > 0) {
            histogram[key].key = static_cast<int>(key);
            cells.push_back(histogram[key]);
        }
    }
    const std::vector<Box> boxes = MedianCut(cells);
    std::vector<std::uint8_t> indexOfKey(32768, 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        std::int64_t count = 0, sum[3] = {};
        for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            count += cells[i].count;
            for (int c = 0; c < 3; ++c) {
                sum[c] += cells[i].sum[c];
            }
            indexOfKey[static_cast<std::size_t>(cells[i].key)] = static_cast<std::uint8_t>(b);
        }
        const auto mean = [&](int c) {
            // Rounds half up: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
            return static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        };
        palette[b] = Rgb(mean(0), mean(1), mean(2));
    }
    for (std::int64_t i = 0; i < pixels; ++i) {
        indices[i] = indexOfKey[static_cast<std::size_t>((red[i] >> 3) << 10 |
                                                         (green[i] >> 3) << 5 | (blue[i] >> 3))];
    }
}

} // namespace Convert
