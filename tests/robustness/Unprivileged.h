// SPDX-License-Identifier: MIT
// Permission checks do not apply to root, so a test that needs them runs as an ordinary user.
#pragma once

#include <string>

namespace Unprivileged {

// When running as root, switches this whole process to the "nobody" user and group (before any
// file of the test is made). Returns a note for the log, or an empty text when nothing changed.
std::string DropRoot();

// Whether a file without read permission is really unreadable for this process.
bool PermissionsApply();

} // namespace Unprivileged
