// SPDX-License-Identifier: MIT
// The open animation file: a read-only POSIX descriptor read with pread. No memory mapping, so a
// file that shrinks while it is open gives short reads rather than SIGBUS.
#pragma once

#include "core/Failure.h"

#include <cstdint>
#include <span>
#include <string>

namespace Module1 {

class AnimationFile
{
public:
    AnimationFile() = default;
    ~AnimationFile() { Close(); }
    AnimationFile(AnimationFile&& other) noexcept;
    AnimationFile& operator=(AnimationFile&& other) noexcept;
    AnimationFile(const AnimationFile&) = delete;
    AnimationFile& operator=(const AnimationFile&) = delete;

    // Opens a regular file for reading. Throws Failure when it is missing, unreadable, or not
    // a regular file (a directory, a FIFO or a device is refused without blocking).
    static AnimationFile Open(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Current length of the file in bytes, or -1 when it cannot be told.
    std::int64_t Size() const;

    // Tells one state of the file's bytes from another: every write or truncation moves the
    // change time (which no program can set back) or the length. But the change time moves in
    // steps of the file system's clock (a few ms, up to 2 s on some file systems), so a file
    // changed in the current step can change again without its version moving: only a version
    // whose change time lies some steps in the past (`settled`) tells for sure that a later
    // change shows as another version.
    struct Version
    {
        std::int64_t size = -1;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool settled = false;
        bool operator==(const Version&) const = default;
    };
    // The file's version now; size -1 when it cannot be told.
    Version CurrentVersion() const;
    // Whether a change time is far enough before `now` (the real-time clock, read before the
    // change time was) for any later change to get another one.
    static bool Settled(std::int64_t changedSeconds, std::int64_t changedNanoseconds,
                        std::int64_t nowSeconds, std::int64_t nowNanoseconds);

    // Fills `dst` from byte `offset`. Bytes past the end of the file become zeros. Returns how
    // many bytes came from the file, or -1 when the read failed outright; `dst` is then untouched.
    std::int64_t ReadAt(std::int64_t offset, std::span<std::uint8_t> dst) const;

private:
    explicit AnimationFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace Module1
