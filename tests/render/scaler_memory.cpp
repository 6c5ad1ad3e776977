// SPDX-License-Identifier: MIT
// scaler_memory: time and memory of t_scale_to_dib for one size, to show that the scaler's own
// memory does not grow with the source's width or height.
//   scaler_memory SRC_W SRC_H TARGET_W TARGET_H [BUDGET_MIB [DRAWS]]
// The planes come from calloc and are never written; reading them makes them resident (zero
// pages), which is allowed: what is checked is the growth beyond the planes. With BUDGET_MIB, the
// address space is capped at what the process has mapped before drawing (the planes included)
// plus that budget, so a scaler that allocates more fails here (std::bad_alloc) instead of
// exhausting the machine, and the exit status is 1 when the peak resident memory grew by more
// than the planes plus the budget. No cap under a sanitizer, which maps terabytes of shadow.
#include "render/Scaler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace {

struct Free
{
    void operator()(void* p) const { std::free(p); }
};

template <typename T> std::unique_ptr<T, Free> Zeroed(std::size_t n)
{
    return std::unique_ptr<T, Free>(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T))));
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's mapped address space now, in bytes.
unsigned long long MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SRC_W SRC_H TARGET_W TARGET_H [BUDGET_MIB [DRAWS]]\n",
                     argv[0]);
        return 2;
    }
    const auto sw = static_cast<std::int32_t>(std::atol(argv[1]));
    const auto sh = static_cast<std::int32_t>(std::atol(argv[2]));
    const auto tw = static_cast<std::int32_t>(std::atol(argv[3]));
    const auto th = static_cast<std::int32_t>(std::atol(argv[4]));
    const long budgetMiB = argc > 5 ? std::atol(argv[5]) : 0;
    const int draws = argc > 6 ? std::atoi(argv[6]) : 2;
    const auto plane = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh);
    auto r = Zeroed<std::uint8_t>(plane), g = Zeroed<std::uint8_t>(plane),
         b = Zeroed<std::uint8_t>(plane);
    auto target =
        Zeroed<std::uint32_t>(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th));
    if (!r || !g || !b || !target) {
        std::fprintf(stderr, "cannot allocate the planes\n");
        return 1;
    }
    if (budgetMiB > 0 && !kSanitized) {
        const rlim_t cap = MappedBytes() + static_cast<rlim_t>(budgetMiB) * 1024 * 1024;
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
    }
    const long before = PeakKiB();
    int failures = 0;
    for (int i = 0; i < draws; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        failures +=
            t_scale_to_dib(r.get(), g.get(), b.get(), target.get(), sw, sh, tw, th, tw) != 0;
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
        std::printf("%dx%d -> %dx%d, draw %d: %.1f ms\n", sw, sh, tw, th, i + 1, ms.count());
    }
    const auto planesKiB = static_cast<long>(3 * plane / 1024);
    const long grown = PeakKiB() - before - planesKiB;
    std::printf("peak RSS %ld KiB: %ld KiB of planes read, %ld KiB more besides\n", PeakKiB(),
                planesKiB, grown);
    if (budgetMiB > 0 && !kSanitized && grown > budgetMiB * 1024) {
        std::printf("over the budget of %ld MiB\n", budgetMiB);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
