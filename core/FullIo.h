// SPDX-License-Identifier: MIT
// Whole reads and writes at an offset of a descriptor: pread and pwrite may do part of the work
// or be interrupted by a signal, so every caller needs the same loop around them.
#pragma once

#include <cstdint>
#include <span>

namespace FullIo {

// Reads into `dst` from byte `offset` until it is full, the file ends or a read fails. Returns how
// many bytes were read, or -1 (errno set) when the very first read failed.
std::int64_t ReadAt(int fd, std::int64_t offset, std::span<std::uint8_t> dst);

// Writes all of `bytes` at `offset`. Returns 0, or the errno of the failure (ENOSPC for a write
// that made no progress).
int WriteAt(int fd, std::int64_t offset, std::span<const std::uint8_t> bytes);

} // namespace FullIo
