// SPDX-License-Identifier: MIT
#include "core/FullIo.h"

#include <cerrno>
#include <unistd.h>

namespace FullIo {

// Repeats pread until `dst` is full, the file ends or a read fails. It returns the bytes read,
// fewer at end of file, and -1 only when the very first read fails.
std::int64_t ReadAt(int fd, std::int64_t offset, std::span<std::uint8_t> dst)
{
    std::size_t done = 0;
    while (done < dst.size()) {
        const ssize_t got = ::pread(fd, dst.data() + done, dst.size() - done,
                                    static_cast<off_t>(offset) + static_cast<off_t>(done));
        // A read interrupted by a signal is retried at the same position.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && done == 0) {
            return -1;
        }
        // A failure after some bytes were read stops here and returns the partial count.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

// Returns 0 once every byte is written, or otherwise an errno value.
int WriteAt(int fd, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A pwrite that writes nothing is reported as ENOSPC, so the loop cannot spin.
        if (put <= 0) {
            return put < 0 ? errno : ENOSPC;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

} // namespace FullIo
