// qnm-scaler-memory: time and peak resident memory of t_scale_to_dib for one size, to show that
// the scaler's own memory does not grow with the source's width or height.
//   qnm-scaler-memory SRC_W SRC_H TARGET_W TARGET_H [DRAWS]
// The planes come from calloc and are never written, so they stay unbacked zero pages: the peak
// resident memory printed is the scaler's own (plus the target and the program), not the planes.
// Exit status 0 when every draw returned 0.
#include "render/Scaler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SRC_W SRC_H TARGET_W TARGET_H [DRAWS]\n", argv[0]);
        return 2;
    }
    const auto sw = static_cast<std::int32_t>(std::atol(argv[1]));
    const auto sh = static_cast<std::int32_t>(std::atol(argv[2]));
    const auto tw = static_cast<std::int32_t>(std::atol(argv[3]));
    const auto th = static_cast<std::int32_t>(std::atol(argv[4]));
    const int draws = argc > 5 ? std::atoi(argv[5]) : 2;
    const auto plane = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh);
    auto r = Zeroed<std::uint8_t>(plane), g = Zeroed<std::uint8_t>(plane),
         b = Zeroed<std::uint8_t>(plane);
    auto target = Zeroed<std::uint32_t>(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th));
    if (!r || !g || !b || !target) {
        std::fprintf(stderr, "cannot allocate the planes\n");
        return 1;
    }
    const long before = PeakKiB();
    int failures = 0;
    for (int i = 0; i < draws; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        failures += t_scale_to_dib(r.get(), g.get(), b.get(), target.get(), sw, sh, tw, th, tw) != 0;
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
        std::printf("draw %d: %.1f ms\n", i + 1, ms.count());
    }
    std::printf("peak RSS %ld KiB (%ld KiB before the first draw)\n", PeakKiB(), before);
    return failures == 0 ? 0 : 1;
}
