// SPDX-License-Identifier: MIT
// libFuzzer target: every input is written out as an animation file and goes through the real
// start-up load, frame display and reload paths with a window that has a real pixel surface.
//
// The second header word is ignored by the viewer, so the target reads it to choose the picture
// sizes, whether another animation was on screen before, and whether the file shrinks under the
// viewer; the file the viewer sees is the input, byte for byte.
#include "core/MemoryBudget.h"
#include "core/Module1.h"
#include "fuzz/ScratchFile.h"
#include "tests/support/FakeWindow.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

using ScratchFile::Check;
using ScratchFile::WriteAll;

struct Size
{
    int width, height;
};
// From one pixel up to 640 x 480, most of them not dividing any frame size evenly. The load draws
// into one of these; the later frames go into the small ones, so that no input pays for more than
// one large scale and the fuzzer keeps its pace.
constexpr Size kSizes[] = {{1, 1},     {2, 3},     {7, 5},   {64, 48},
                           {317, 225}, {640, 480}, {639, 1}, {1, 479}};
constexpr Size kSmallSizes[] = {{1, 1},   {3, 2},   {5, 7},   {33, 17},
                                {48, 64}, {160, 1}, {1, 120}, {13, 11}};

class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
};

// A good 3 x 2 animation of 4 frames, to be on screen before the input is loaded.
const std::string& PreviousAnimation()
{
    static const std::string path = [] {
        std::uint8_t bytes[20 + 3 * 4 * 6] = {'Q', 'N', 'M', '1', 0, 0, 0, 0, 2, 0,
                                              0,   0,   1,   0,   0, 0, 4, 0, 0, 0};
        for (std::size_t i = 20; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 37);
        }
        const std::string p = ScratchFile::Path("previous.qnm");
        WriteAll(p, bytes, sizeof bytes);
        return p;
    }();
    return path;
}

std::uint32_t SecondWord(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && 4 + i < size; ++i) {
        word |= static_cast<std::uint32_t>(data[4 + i]) << (8 * i);
    }
    return word;
}

bool AllOpaque(const FakeWindow::Picture& picture, bool blackOnly)
{
    for (const std::uint32_t p : picture.Pixels()) {
        if ((p >> 24) != 0xFF || (blackOnly && p != 0xFF000000u)) {
            return false;
        }
    }
    return true;
}

// Shows frame k and checks what must hold whatever the file held.
void Show(Module1::ViewerState& state, FakeWindow::Window& window, std::int32_t k,
          bool expectBlack = false)
{
    const int before = window.picture.refreshes;
    try {
        Module1::ShowFrame(state, window, k);
    } catch (const std::bad_alloc&) {
        return;
    }
    const bool drawn = window.picture.refreshes != before;
    Check(drawn == (state.LoadState == 0 && k >= 0 && k < state.FrameCount));
    if (drawn) {
        Check(window.caption == std::to_string(k));
        Check(AllOpaque(window.picture, expectBlack));
    }
}

// What the load of the input must leave: the new animation whole (with no planes while its frames
// hold no byte of the file), or, when it was refused or could not be opened, exactly what was
// loaded before.
void CheckLoad(const Module1::ViewerState& state, const FakeWindow::Window& window,
               const std::string& path,
               const std::tuple<std::int32_t, std::int32_t, std::int32_t>& previous,
               std::int16_t previousMax)
{
    if (window.messages.empty() && state.LoadState == 0 && state.FilePath == path) {
        Check(window.scrollBar.Max() == state.FrameCount - 1);
        const std::int64_t pixels =
            state.FrameCount > 0 ? std::int64_t{state.MaxX + 1} * (state.MaxY + 1) : 0;
        Check(static_cast<std::int64_t>(state.RedPlane.size()) == pixels ||
              state.RedPlane.size() == 0);
        return;
    }
    Check(window.messages.size() <= 1);
    Check(std::make_tuple(state.MaxX, state.MaxY, state.FrameCount) == previous);
    Check(window.scrollBar.Max() == previousMax);
    Check((state.FileNumber != nullptr) == (state.LoadState == 0));
}

// Frames taller than 2^24 rows go to the plain reference scaler, which under the sanitizers
// takes minutes for one draw, and a frame of 10^7 pixels took 3 to 6 s to load and draw, over
// the fuzzer's 10 s limit on a busy machine. The budget of an 8 MiB machine refuses frames above
// about a million pixels (and so exercises the refusal) while leaving every path of the scaler
// reachable.
void LimitMemory()
{
    static const bool limited = [] {
        MemoryBudget::SetForTesting(
            MemoryBudget::Limits{MemoryBudget::kUnlimited, MemoryBudget::kUnlimited, 8u << 20});
        return true;
    }();
    (void)limited;
}

void Run(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFile::Path("input.qnm");
    LimitMemory();
    WriteAll(path, data, size);
    const std::uint32_t knobs = SecondWord(data, size);

    NullBuffer nothing;
    std::ostream errors(&nothing);
    Module1::ViewerState state;
    FakeWindow::Window window(state);
    Module1::Main(state, [] {});
    window.picture.Resize(kSizes[knobs & 7].width, kSizes[knobs & 7].height);
    if ((knobs & 0x40) != 0) {
        Module1::Form_Load(state, window, PreviousAnimation(), errors);
        Check(state.LoadState == 0 && window.messages.empty());
        Show(state, window, 3);
    }
    const auto previous = std::make_tuple(state.MaxX, state.MaxY, state.FrameCount);
    const std::int16_t previousMax = window.scrollBar.Max();
    Module1::Form_Load(state, window, path, errors);
    CheckLoad(state, window, path, previous, previousMax);

    const Size second = kSmallSizes[(knobs >> 3) & 7];
    window.picture.Resize(second.width, second.height);
    for (const std::int32_t k : {0, state.FrameCount - 1, state.FrameCount, -1}) {
        Show(state, window, k);
    }
    if ((knobs & 0x80) != 0 && state.LoadState == 0 && state.FilePath == path) {
        // The file shrinks to its header while it plays: every frame now reads as black.
        Check(::truncate(path.c_str(), 20) == 0);
        Show(state, window, state.FrameCount - 1, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Run(data, size);
    return 0;
}
