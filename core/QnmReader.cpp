#include "core/QnmReader.h"

#include <array>

namespace QnmFormat {

std::optional<std::string> ReadHeader(const Module1::AnimationFile& file, const std::string& path,
                                      Header& header)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    const std::int64_t got = file.ReadAt(0, bytes);
    if (got < 0) {
        throw Module1::FileError(path, "the header could not be read");
    }
    header = ParseHeader(bytes);
    if (got < 4 || header.magic != kMagic) {
        return kNotAnAnimation;
    }
    if (got < kHeaderSize) {
        return "damaged Quenmoor animation: the header is incomplete";
    }
    return CheckHeader(header, file.Size());
}

} // namespace QnmFormat
