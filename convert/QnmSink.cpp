// SPDX-License-Identifier: MIT
#include "convert/QnmSink.h"

#include "core/FullIo.h"
#include "core/QnmFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Convert {
namespace {

constexpr std::int64_t kChunk = std::int64_t{4} << 20;

// Reads exactly `length` bytes (the spill and output files were written by us, so a short read
// is an error).
void ReadExactly(int fd, std::uint8_t* to, std::int64_t length, std::int64_t offset,
                 const std::string& path)
{
    const std::int64_t got = FullIo::ReadAt(fd, offset, {to, static_cast<std::size_t>(length)});
    if (got != length) {
        throw Failure(path, got < 0 ? std::strerror(errno) : "a temporary file is short");
    }
}

} // namespace

SpillFile::~SpillFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SpillFile::Open(const std::string& folder, const std::string& outputPath)
{
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = folder + "/.qnm-spill-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            ::unlink(name.c_str());
        }
    }
    if (fd_ < 0) {
        throw Failure(outputPath, std::string("cannot make a temporary file in its folder: ") +
                                      std::strerror(errno));
    }
}

QnmSink::QnmSink(Output::OutputFile& file, std::int64_t planeSize, std::int32_t expected)
    : file_(file), plane_(planeSize), expected_(expected)
{
}

std::int64_t QnmSink::Offset(int channel, std::int32_t frames, std::int32_t k) const
{
    const auto offset =
        QnmFormat::PlaneOffset(plane_, frames, static_cast<QnmFormat::Channel>(channel), k);
    if (!offset) {
        throw Failure(file_.Path(), "the animation is too long for a file");
    }
    return *offset;
}

void QnmSink::WriteSpill(int channel, std::int64_t index, const std::uint8_t* plane)
{
    SpillFile& spill = spill_[static_cast<std::size_t>(channel)];
    if (!spill.IsOpen()) {
        spill.Open(file_.Folder(), file_.Path());
    }
    const int error = FullIo::WriteAt(spill.Descriptor(), index * plane_,
                                      {plane, static_cast<std::size_t>(plane_)});
    if (error != 0) {
        throw Failure(file_.Path(), std::strerror(error));
    }
}

void QnmSink::Add(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue)
{
    const std::uint8_t* planes[3] = {red, green, blue};
    const auto size = static_cast<std::size_t>(plane_);
    for (int c = 0; c < 3; ++c) {
        if (count_ < expected_) {
            file_.WriteAt(Offset(c, expected_, count_), {planes[c], size});
        } else if (c == 0 && expected_ == 0) {
            file_.WriteAt(Offset(0, 0, count_), {planes[c], size});
        } else {
            WriteSpill(c, count_ - expected_, planes[c]);
        }
    }
    ++count_;
}

void QnmSink::Move(std::int64_t from, std::int64_t to, std::int64_t length) const
{
    if (from == to || length == 0) {
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(length, kChunk)));
    // Copy away from the overlap: front to back when moving down, back to front when moving up.
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min(kChunk, length - done);
        const std::int64_t at = to < from ? done : length - done - n;
        ReadExactly(file_.Descriptor(), buffer.data(), n, from + at, file_.Path());
        file_.WriteAt(to + at, {buffer.data(), static_cast<std::size_t>(n)});
        done += n;
    }
}

void QnmSink::CopySpill(int channel, std::int64_t to, std::int64_t length) const
{
    const int fd = spill_[static_cast<std::size_t>(channel)].Descriptor();
    // In the kernel where it can (no copy through user memory; a file system with shared extents
    // does not copy at all), else through a buffer from where it stopped.
    loff_t from = 0;
    loff_t into = to;
    while (from < length) {
        const ssize_t copied = ::copy_file_range(fd, &from, file_.Descriptor(), &into,
                                                 static_cast<std::size_t>(length - from), 0);
        if (copied <= 0) {
            break;
        }
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(length - from, kChunk)));
    for (std::int64_t done = from; done < length;) {
        const std::int64_t n = std::min(kChunk, length - done);
        ReadExactly(fd, buffer.data(), n, done, file_.Path());
        file_.WriteAt(to + done, {buffer.data(), static_cast<std::size_t>(n)});
        done += n;
    }
}

void QnmSink::Finish(std::int32_t width, std::int32_t height)
{
    const std::int32_t n = count_;
    const std::int64_t written = std::min(n, expected_) * plane_; // per block, in place
    const std::int64_t spilled = (n - std::min(n, expected_)) * plane_;
    if (expected_ > 0) {
        // Blue first when the blocks move up and green first when they move down, so neither
        // lands on the other before it has moved.
        const int first = n > expected_ ? 2 : 1;
        Move(Offset(first, expected_, 0), Offset(first, n, 0), written);
        Move(Offset(3 - first, expected_, 0), Offset(3 - first, n, 0), written);
    }
    for (int c = expected_ > 0 ? 0 : 1; c < 3 && spilled > 0; ++c) {
        CopySpill(c, Offset(c, n, 0) + written, spilled);
    }
    if (::ftruncate(file_.Descriptor(), static_cast<off_t>(Offset(2, n, n))) != 0) {
        throw Failure(file_.Path(), std::strerror(errno));
    }
    file_.WriteAt(0, QnmFormat::EncodeHeader(QnmFormat::HeaderFor(width, height, n)));
}

} // namespace Convert
