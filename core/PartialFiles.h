// SPDX-License-Identifier: MIT
// The hidden partial files this process has under a name, so that a signal handler about to end
// the process can remove them: a file being written where the file system has no unnamed files,
// and a complete one between getting its hidden name and its rename over the target.
#pragma once

#include <string>

namespace Output::PartialFiles {

// Remembers `path` until Forget. Returns the slot to forget it by; -1 when the name is too long
// or too many are remembered already (the file is then only removed the ordinary way).
int Remember(const std::string& path) noexcept;
// Forgets the name in `slot` (nothing for -1); the file itself is left as it is.
void Forget(int slot) noexcept;
// Removes every file remembered. Async-signal-safe: for a handler that ends the process.
void RemoveAll() noexcept;

} // namespace Output::PartialFiles
