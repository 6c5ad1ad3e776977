// SPDX-License-Identifier: MIT
// The viewer's keys and mouse actions, in one table that the key handling, the usage text
// (--help), the README and the tests all read. Plain data without Qt, so the usage text can be
// printed before any display is opened.
#pragma once

#include "core/CompareSettings.h"

#include <array>
#include <string>
#include <string_view>

namespace KeyTable {

enum class Action {
    PlayStop,
    StepBack,
    StepForward,
    FirstFrame,
    LastFrame,
    PageBack,
    PageForward,
    Open,
    SaveFrame,
    CopyFrame,
    ToggleFullScreen,
    LeaveFullScreen,
    Quit,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    ZoomOne,
    ZoomTwo,
    ZoomThree,
    ZoomFour,
    PanLeft,
    PanRight,
    PanUp,
    PanDown,
    ToggleInfo,
    GoToFrame,
    CompareWith,
    ShowA,
    FlipAB,
    Wipe,
    Difference,
    GainDown,
    GainUp,
    CloseB,
    OffsetBack,
    OffsetForward,
    OffsetReset,
    NextChannel,
    NextScope,
    SideBySide,
    CycleMatrix,
    ToggleRange,
    ToggleMetricStrip,
    WorstFrame,
    NextWorseFrame,
};

struct Key
{
    // Qt's portable key-sequence text ("Ctrl+O", "PgUp"); empty for an unused slot.
    std::string_view name;
    Action action = Action::PlayStop;
};

// One line of the table: one or two keys and what they do.
struct Row
{
    std::array<Key, 2> keys;
    std::string_view description;
    // A held key repeats its action; the others act once per press.
    bool repeats = false;
};

// clang-format off
inline constexpr std::array kKeys{
    Row{{{{"Space", Action::PlayStop}}},
        "play / stop; playing goes on from the frame on screen"},
    Row{{{{"Left", Action::StepBack}, {"Right", Action::StepForward}}},
        "one frame back / forward, and stop playing", true},
    Row{{{{"Home", Action::FirstFrame}, {"End", Action::LastFrame}}},
        "first / last frame"},
    Row{{{{"PgUp", Action::PageBack}, {"PgDown", Action::PageForward}}},
        "back / forward by the scroll bar's large step, a fifth", true},
    Row{{{{"Ctrl+O", Action::Open}}},
        "open an animation, as the Load... button does"},
    Row{{{{"Ctrl+S", Action::SaveFrame}}},
        "save the frame on screen as a PNG, at the animation's size"},
    Row{{{{"Ctrl+C", Action::CopyFrame}}},
        "copy the frame on screen to the clipboard, as Ctrl+S saves it"},
    Row{{{{"F", Action::ToggleFullScreen}, {"F11", Action::ToggleFullScreen}}},
        "fullscreen on / off"},
    Row{{{{"Esc", Action::LeaveFullScreen}}},
        "leave fullscreen"},
    Row{{{{"Q", Action::Quit}, {"Ctrl+Q", Action::Quit}}},
        "quit"},
    Row{{{{"+", Action::ZoomIn}, {"=", Action::ZoomIn}}},
        "zoom in, twice as large a step, up to 64:1", true},
    Row{{{{"-", Action::ZoomOut}}},
        "zoom out, half as large a step, down to the fitted picture", true},
    Row{{{{"0", Action::ZoomFit}}},
        "fit the frame to the window again, as at start"},
    Row{{{{"1", Action::ZoomOne}}},
        "1:1, one frame pixel per screen pixel"},
    Row{{{{"2", Action::ZoomTwo}, {"3", Action::ZoomThree}}},
        "2:1 / 3:1, each frame pixel a square of 2 / 3 screen pixels"},
    Row{{{{"4", Action::ZoomFour}}},
        "4:1"},
    Row{{{{"Shift+Left", Action::PanLeft}, {"Shift+Right", Action::PanRight}}},
        "while zoomed, move the view left / right by a tenth", true},
    Row{{{{"Shift+Up", Action::PanUp}, {"Shift+Down", Action::PanDown}}},
        "while zoomed, move the view up / down by a tenth", true},
    Row{{{{"I", Action::ToggleInfo}}},
        "info box on / off: file, frame, size, zoom, rate, pixel values"},
    Row{{{{"G", Action::GoToFrame}, {"Ctrl+G", Action::GoToFrame}}},
        "go to a frame by its number"},
    Row{{{{"Ctrl+Shift+O", Action::CompareWith}}},
        "compare with a second animation, B"},
    Row{{{{"X", Action::FlipAB}}},
        "compare: flip the picture between A and B"},
    Row{{{{"W", Action::Wipe}}},
        "compare: wipe, A left of the pointer, B right of it"},
    Row{{{{"D", Action::Difference}}},
        "compare: difference, abs(A - B) per channel times the gain"},
    Row{{{{"[", Action::GainDown}, {"]", Action::GainUp}}},
        "compare: halve / double the difference gain"},
    Row{{{{"S", Action::SideBySide}}},
        "compare: side by side, A left, B right, zoomed together"},
    Row{{{{"A", Action::ShowA}}},
        "compare: back to A alone"},
    Row{{{{"Ctrl+Shift+W", Action::CloseB}}},
        "compare: close B"},
    Row{{{{"Alt+Left", Action::OffsetBack}, {"Alt+Right", Action::OffsetForward}}},
        "compare: B shows the frame one lower / higher than A's", true},
    Row{{{{"Alt+0", Action::OffsetReset}}},
        "compare: B shows A's frame number again"},
    Row{{{{"C", Action::NextChannel}}},
        "one channel as grey: red, green, blue, then colour again"},
    Row{{{{"H", Action::NextScope}}},
        "scopes: histogram, log histogram, waveform, off"},
    Row{{{{"Y", Action::CycleMatrix}}},
        "YUV files: the next matrix, BT.601, BT.709, BT.2020, in turn"},
    Row{{{{"Shift+Y", Action::ToggleRange}}},
        "YUV files: limited / full range"},
    Row{{{{"M", Action::ToggleMetricStrip}}},
        "compare: metric strip on / off, PSNR and SSIM per frame"},
    Row{{{{"J", Action::WorstFrame}, {"Shift+J", Action::NextWorseFrame}}},
        "compare: worst frame (lowest PSNR) / next worse after this"},
};
// clang-format on

// The comparison mode each mode key selects (X flips, as the mode's own row says).
struct ModeKey
{
    Action action;
    Comparison::Mode mode;
};
inline constexpr std::array kModeKeys{
    ModeKey{Action::ShowA, Comparison::Mode::A},
    ModeKey{Action::Wipe, Comparison::Mode::Wipe},
    ModeKey{Action::Difference, Comparison::Mode::Difference},
    ModeKey{Action::SideBySide, Comparison::Mode::SideBySide},
};

// The mouse on the picture, in the same form (names are for people only).
inline constexpr std::array kMouse{
    Row{{{{"double-click", Action::ToggleFullScreen}}}, "fullscreen on / off"},
    Row{{{{"wheel", Action::StepForward}}}, "one frame back / forward per notch"},
    Row{{{{"Ctrl+wheel", Action::ZoomIn}}}, "zoom in / out around the pointer"},
    Row{{{{"drag", Action::PanLeft}}}, "while zoomed, move the view (the pointer is a hand)"},
};

// The row's key names joined by ", ": "Left, Right".
std::string Keys(const Row& row);

// The first key that runs `action`, as "Ctrl+O"; empty when no key does.
std::string_view KeyFor(Action action);

// The keys and mouse sections of the usage text. Each table line is two spaces, the keys, two or
// more spaces and the description; a section ends with an empty line.
std::string HelpText();

} // namespace KeyTable
