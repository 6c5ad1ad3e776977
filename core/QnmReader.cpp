// SPDX-License-Identifier: MIT
#include "core/QnmReader.h"

#include <array>
#include <limits>

namespace QnmFormat {

std::optional<std::string> ReadHeader(const Module1::AnimationFile& file, const std::string& path,
                                      Header& header, ShortFile shortFile)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    // The buffer starts zeroed, so fields past a short read parse as zero; a negative count means
    // the read failed outright.
    const std::int64_t got = file.ReadAt(0, bytes);
    if (got < 0) {
        throw Failure(path, "the header could not be read");
    }
    header = ParseHeader(bytes);
    // Fewer than 4 bytes cannot hold the magic, whatever the zero fill parses to.
    if (got < 4 || header.magic != kMagic) {
        return kNotAnAnimation;
    }
    // The magic is present but the fields are cut short: a damaged animation, not a foreign file.
    if (got < kHeaderSize) {
        return "damaged Quenmoor animation: the header is incomplete";
    }
    // A file of any length can hold the header's promise as far as the fields go.
    return CheckHeader(header, shortFile == ShortFile::Refuse
                                   ? file.Size()
                                   : std::numeric_limits<std::int64_t>::max());
}

bool ReadFrame(const Module1::AnimationFile& file, const Header& header, std::int32_t k,
               const std::array<std::span<std::uint8_t>, 3>& planes)
{
    bool whole = true;
    for (int c = 0; c < 3; ++c) {
        const auto offset =
            PlaneOffset(header.MaxX, header.MaxY, header.FrameCount, static_cast<Channel>(c), k);
        // whole sits last in the && so one failed channel does not skip reading the others; a
        // missing offset skips only that plane's read.
        whole = offset && file.ReadAt(*offset, planes[static_cast<std::size_t>(c)]) >= 0 && whole;
    }
    return whole;
}

} // namespace QnmFormat
