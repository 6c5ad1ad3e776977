// SPDX-License-Identifier: MIT
// qnm-make-demo: writes a small moving colour animation, or any other QNM file a script or a test
// needs (flat colours, a hole for pixels, a damaged header, a cut or padded file).
#include "core/FullIo.h"
#include "core/QnmFormat.h"
#include "tools/QnmWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: qnm-make-demo [OPTIONS] OUT.qnm [WIDTH HEIGHT FRAMES]   (default 320 240 48)\n"
    "  --fill demo|bytes|RRGGBB[,RRGGBB...]  the moving demo (default), bytes counting up, or\n"
    "                              flat frames in these colours in turn\n"
    "  --sparse                    leave the pixel data a hole of the right length\n"
    "  --header MAXX MAXY FRAMES   write these header fields as they are (no pixels unless a\n"
    "                              size is given too)\n"
    "  --magic TEXT                four bytes in place of QNM1\n"
    "  --second-word N             the header's second word (default 0)\n"
    "  --append BYTES              add that many bytes counting up after the frames\n"
    "  --length BYTES              cut the file to BYTES, or extend it with a hole\n";

// The parsed command line. Its defaults are the ones the usage text names.
struct Request
{
    std::string out;
    int width = 320, height = 240, frames = 48;
    std::string fill = "demo";
    bool sparse = false;
    // When set, its size and frame fields replace the ones computed from WIDTH HEIGHT FRAMES.
    // Contents still overwrites the magic and the second word.
    std::optional<QnmFormat::Header> header;
    std::string magic = "QNM1";
    std::int32_t secondWord = 0;
    std::int64_t append = 0;
    std::optional<std::int64_t> length;
};

// The whole text must be a decimal that fits in 64 bits, or it throws invalid_argument, which main
// reports as a usage error with status 2.
std::int64_t Number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        throw std::invalid_argument("not a number: '" + std::string(text) + "'");
    }
    return value;
}

// The conversion keeps the low 32 bits, so 4294967295 becomes -1.
std::int32_t Word(std::string_view text)
{
    return static_cast<std::int32_t>(Number(text)); // wraps on purpose: any bit pattern
}

Request Parse(int argc, char** argv)
{
    Request request;
    std::vector<std::string> positional;
    // Steps i onto the option's argument, so the loop resumes after it. When none is left, the
    // message names the option at argv[i - 1].
    const auto value = [&](int& i) -> std::string {
        if (++i >= argc) {
            throw std::invalid_argument(std::string(argv[i - 1]) + " needs a value");
        }
        return argv[i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fill") {
            request.fill = value(i);
        } else if (arg == "--sparse") {
            request.sparse = true;
        } else if (arg == "--header") {
            // Declarators initialise in order, so MAXX and MAXY take the next two arguments and
            // the frame count the third.
            const std::int32_t maxX = Word(value(i)), maxY = Word(value(i));
            request.header = QnmFormat::Header{0, 0, maxX, maxY, Word(value(i))};
        } else if (arg == "--magic") {
            request.magic = value(i);
        } else if (arg == "--second-word") {
            request.secondWord = Word(value(i));
        } else if (arg == "--append") {
            request.append = Number(value(i));
        } else if (arg == "--length") {
            request.length = Number(value(i));
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw std::invalid_argument("unknown option " + std::string(arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 1 && positional.size() != 4) {
        throw std::invalid_argument("give OUT.qnm and, optionally, WIDTH HEIGHT FRAMES");
    }
    request.out = positional[0];
    if (positional.size() == 4) {
        request.width = static_cast<int>(Number(positional[1]));
        request.height = static_cast<int>(Number(positional[2]));
        request.frames = static_cast<int>(Number(positional[3]));
    } else if (request.header) {
        request.frames = 0;
    }
    if (request.width < 1 || request.height < 1 || request.frames < 0 ||
        request.frames > QnmFormat::kMaxFrameCount || request.magic.size() != 4 ||
        request.append < 0 || (request.length && *request.length < 0)) {
        throw std::invalid_argument("sizes must be positive, frames 0 to 32768, the magic four "
                                    "bytes and lengths not negative");
    }
    return request;
}

// Accepts exactly two hex digits of either case, so "ff" gives 255. Signs, a "0x" prefix and short
// input all throw.
std::uint8_t Hex(std::string_view two)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(two.data(), two.data() + 2, value, 16);
    if (error != std::errc{} || end != two.data() + 2) {
        throw std::invalid_argument("not a colour: '" + std::string(two) + "'");
    }
    return static_cast<std::uint8_t>(value);
}

QnmWriter::PixelFunction PixelsOf(const Request& request)
{
    if (request.fill == "demo") {
        return [w = request.width, h = request.height, n = request.frames](int k, int x, int y) {
            return QnmWriter::DemoPixel(k, x, y, w, h, n);
        };
    }
    if (request.fill == "bytes") {
        return [w = request.width, h = request.height](int k, int x, int y) {
            // Numbers every pixel of every frame in turn. For example, frame 0, x 1, y 0 is number
            // 1, giving 37, 122 and 207.
            const std::uint64_t at = (std::uint64_t(k) * h + y) * w + x;
            const auto v = static_cast<std::uint8_t>(at * 37 + std::uint64_t(k));
            return QnmWriter::Rgb{v, static_cast<std::uint8_t>(v + 85),
                                  static_cast<std::uint8_t>(v + 170)};
        };
    }
    std::vector<QnmWriter::Rgb> colours;
    // Colours are six hex digits each, with a single comma between, so one colour takes seven
    // characters. In "ff0000,00ff00" the colours start at 0 and 7.
    for (std::size_t at = 0; at < request.fill.size(); at += 7) {
        const std::string_view c = std::string_view(request.fill).substr(at, 6);
        if (c.size() != 6 || (at + 6 < request.fill.size() && request.fill[at + 6] != ',')) {
            throw std::invalid_argument("--fill wants demo, bytes or RRGGBB[,RRGGBB...]");
        }
        colours.push_back({Hex(c.substr(0, 2)), Hex(c.substr(2, 2)), Hex(c.substr(4, 2))});
    }
    // Frame k takes colour k modulo the count, so the colours repeat across the frames.
    return [colours](int k, int, int) { return colours[std::size_t(k) % colours.size()]; };
}

std::vector<std::uint8_t> Contents(const Request& request)
{
    std::vector<std::uint8_t> bytes;
    // A sparse file, or one with no frames, holds only the header in memory. Write then extends it
    // with a hole.
    if (!request.sparse && request.frames > 0) {
        bytes = QnmWriter::Encode(request.width, request.height, request.frames, PixelsOf(request));
    } else {
        bytes.resize(QnmFormat::kHeaderSize);
    }
    QnmFormat::Header header = request.header.value_or(
        QnmFormat::HeaderFor(request.width, request.height, request.frames));
    // The second word goes in the reserved field. The magic is copied over the encoded one
    // afterwards, so any four bytes can stand there.
    header.reserved = request.secondWord;
    const auto encoded = QnmFormat::EncodeHeader(header);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    std::memcpy(bytes.data(), request.magic.data(), 4);
    // Appended bytes follow the pattern i * 37 + 11 modulo 256: 11, 48, 85 and so on.
    for (std::int64_t i = 0; i < request.append; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    return bytes;
}

void Write(const Request& request)
{
    const std::vector<std::uint8_t> bytes = Contents(request);
    std::int64_t length = static_cast<std::int64_t>(bytes.size());
    if (request.sparse) {
        // A sparse file takes the full length of its frames even though only the header is in
        // memory.
        length = *QnmFormat::FileLength(
            QnmFormat::HeaderFor(request.width, request.height, request.frames));
    }
    length = request.length.value_or(length);
    const int fd = ::open(request.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // errno is read straight after open, before any other call can change it.
    int error = fd < 0 ? errno : 0;
    if (error == 0) {
        // Only the first `length` bytes are written. ftruncate then cuts the file there, or
        // extends it with zero bytes when `length` is larger.
        const auto kept = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(length));
        error = FullIo::WriteAt(fd, 0, {bytes.data(), kept});
    }
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        error = errno;
    }
    // The first error wins: a failing close is reported only when nothing failed before it.
    if (fd >= 0 && ::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        throw std::runtime_error(request.out + ": " + std::strerror(error));
    }
}

} // namespace

// Exits 2 for a bad command line or --fill, 1 when the file cannot be written, and 0 otherwise.
int main(int argc, char** argv)
{
    Request request;
    try {
        request = Parse(argc, argv);
        PixelsOf(request); // a bad --fill is a usage error even when no pixel is written
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "qnm-make-demo: %s\n%s", e.what(), kUsage);
        return 2;
    }
    try {
        Write(request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qnm-make-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
