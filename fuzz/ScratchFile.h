// SPDX-License-Identifier: MIT
// What every fuzz target needs to hand an input to code that reads files: a scratch path of this
// process (in memory where /dev/shm exists) and a write that stops the run on any failure.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace ScratchFile {

// A failed check ends the run at once, so libFuzzer keeps the input that caused it.
inline void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

inline std::string Path(const std::string& name)
{
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/qnm-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

inline void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        Check(put > 0);
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

} // namespace ScratchFile
