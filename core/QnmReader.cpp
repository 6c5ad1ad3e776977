// SPDX-License-Identifier: MIT
#include "core/QnmReader.h"

#include <array>
#include <limits>

namespace QnmFormat {

std::optional<std::string> ReadHeader(const Module1::AnimationFile& file, const std::string& path,
                                      Header& header, ShortFile shortFile)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    const std::int64_t got = file.ReadAt(0, bytes);
    if (got < 0) {
        throw Failure(path, "the header could not be read");
    }
    header = ParseHeader(bytes);
    if (got < 4 || header.magic != kMagic) {
        return kNotAnAnimation;
    }
    if (got < kHeaderSize) {
        return "damaged Quenmoor animation: the header is incomplete";
    }
    // A file of any length can hold the header's promise as far as the fields go.
    return CheckHeader(header, shortFile == ShortFile::Refuse
                                   ? file.Size()
                                   : std::numeric_limits<std::int64_t>::max());
}

} // namespace QnmFormat
