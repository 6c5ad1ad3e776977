// SPDX-License-Identifier: MIT
#include "tests/robustness/Unprivileged.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Unprivileged {
namespace {

constexpr uid_t kNobody = 65534;

} // namespace

std::string DropRoot()
{
    if (::geteuid() != 0) {
        return {};
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        return "running as root: could not switch to uid 65534, permission cases will be skipped";
    }
    // Changing the user makes the process undumpable, which would keep LeakSanitizer from
    // inspecting it at exit.
    ::prctl(PR_SET_DUMPABLE, 1);
    return "running as root: switched to uid 65534 so that file permissions apply";
}

bool PermissionsApply()
{
    return ::geteuid() != 0;
}

} // namespace Unprivileged
