// SPDX-License-Identifier: MIT
#include "core/PartialFiles.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace Output::PartialFiles {
namespace {

// A slot is claimed before its name is written and shown to a handler only once the name is
// complete, so a handler never reads half a name.
enum SlotState : int { kFree, kFilling, kReady };

struct Slot
{
    std::atomic<int> state{kFree};
    std::array<char, PATH_MAX> path{};
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

// A few outputs at most are written at once (the PNG files of an export one after another).
std::array<Slot, 8> g_slots;

} // namespace

int Remember(const std::string& path) noexcept
{
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_slots[i].path.data(), path.c_str(), path.size() + 1);
            g_slots[i].state.store(kReady, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Forget(int slot) noexcept
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < g_slots.size()) {
        g_slots[static_cast<std::size_t>(slot)].state.store(kFree, std::memory_order_release);
    }
}

void RemoveAll() noexcept
{
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kReady) {
            ::unlink(slot.path.data());
        }
    }
}

} // namespace Output::PartialFiles
