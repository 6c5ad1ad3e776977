// SPDX-License-Identifier: MIT
#include "core/AnimationFile.h"

#include "core/FullIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Module1 {

AnimationFile::AnimationFile(AnimationFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AnimationFile& AnimationFile::operator=(AnimationFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

AnimationFile AnimationFile::Open(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw Failure(path, std::strerror(errno));
    }
    AnimationFile file(fd);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        throw Failure(path, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw Failure(path, std::strerror(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure(path, "not a regular file");
    }
    return file;
}

void AnimationFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::int64_t AnimationFile::Size() const
{
    struct stat info
    {
    };
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        return -1;
    }
    return info.st_size;
}

AnimationFile::Version AnimationFile::CurrentVersion() const
{
    // The clock first: a change made after it was read gets a change time at or after it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info
    {
    };
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        return {};
    }
    return {info.st_size, info.st_ctim.tv_sec, info.st_ctim.tv_nsec,
            Settled(info.st_ctim.tv_sec, info.st_ctim.tv_nsec, now.tv_sec, now.tv_nsec)};
}

bool AnimationFile::Settled(std::int64_t changedSeconds, std::int64_t changedNanoseconds,
                            std::int64_t nowSeconds, std::int64_t nowNanoseconds)
{
    // The coarsest change-time step of a Linux file system is FAT's 2 s; the kernel's clock for
    // file times may lag the real-time clock by a few ms more.
    constexpr std::int64_t kMargin = 3;
    return changedSeconds < nowSeconds - kMargin ||
           (changedSeconds == nowSeconds - kMargin && changedNanoseconds <= nowNanoseconds);
}

std::int64_t AnimationFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> dst) const
{
    if (fd_ < 0 || offset < 0) {
        return -1;
    }
    const std::int64_t done = FullIo::ReadAt(fd_, offset, dst);
    if (done >= 0) {
        std::fill(dst.begin() + static_cast<std::ptrdiff_t>(done), dst.end(), std::uint8_t{0});
    }
    return done;
}

} // namespace Module1
