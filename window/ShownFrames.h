// SPDX-License-Identifier: MIT
// What the picture shows: A, the loaded animation, alone, or compared with a second one, B. The
// part owns B, the comparison's mode, gain and split, the measure of how the frames differ and the
// redraw cache; A's frame numbers, title, scroll bar and playback stay A's, and A alone is shown
// by the designed ShowFrame.
#pragma once

#include "core/Comparison.h"
#include "core/Module1.h"
#include "window/PictureContent.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class PictureBox;

class ShownFrames final : public PictureContent
{
public:
    ShownFrames(Module1::ViewerState& a, Toolkit::MainWindow& window, PictureBox& picture);

    bool Active() const { return b_.LoadState == 0; }
    // A alone in colour: what the designed ShowFrame draws.
    bool Designed() const { return !Active() && settings_.channel == Comparison::Channel::Colour; }
    const Comparison::ModeRow& Row() const { return Comparison::RowOf(settings_.mode); }

    // Opens `path` as B: false when it was refused or cannot be opened (the user was told why);
    // A and any B before are then as they were.
    bool Open(const std::string& path);
    void Close();
    // A new A was loaded: whatever was measured of the old one is gone.
    void NewA() { statsOf_ = {}; }

    // Shows frame k: A alone through ShowFrame, or the comparison of A's and B's frame k.
    void Show(std::int32_t k);
    // The modes and the gain; each redraws from the planes in memory. False: nothing changed.
    bool Select(Comparison::Mode mode);
    bool Flip() { return Select(Row().flip); }
    bool ChangeGain(int steps);
    // B shows its frame k + offset beside A's frame k; these move the offset or put it back to 0.
    bool MoveOffset(int frames);
    bool ResetOffset() { return MoveOffset(-offset_); }
    // C: colour, then red, green and blue each as grey, for A alone and every mode alike.
    bool NextChannel();
    Comparison::Channel Channel() const { return settings_.channel; }

    // The frame the picture shows, in colour at its own size (A, B, or what a mode joins them
    // into), and the part of it on screen: what the scopes describe. Nothing while the picture
    // does not show the current frames, or for frames of two sizes joined in the picture.
    struct OnScreen
    {
        Scaler::Frame frame;
        Scaler::Rect area;
        std::uint64_t image = 0; // the picture's stamp: moves with every draw
    };
    std::optional<OnScreen> ShownArea() const;

    // B's state, for what acts on both files alike (the matrix and range keys).
    Module1::ViewerState& StateOfB() { return b_; }

    // Every byte of planes the viewer holds: A's, B's, and those a comparison draws through.
    std::uint64_t HeldBytes() const;
    // Sets of three planes more that an A of this size would bring.
    int ExtraPlaneSets(std::int32_t width, std::int32_t height) const;

    // What is on screen at its frames' own size, for saving and copying, and the word the proposed
    // file name carries for it; nothing when it has no such size (a wipe of two sizes).
    std::optional<Scaler::Frame> ShownFrame();
    QString ShownTag() const;

    // PictureContent
    std::optional<Scaler::Frame> ReferenceFrame() const override;
    bool Redraw() override;
    bool ShowsCurrentView() const override;
    void DescribeFiles(QStringList& lines) override;
    void Readout(QStringList& lines, int x, int y) const override;
    void PointerAt(std::optional<int> x) override;
    bool FollowsPointer() const override { return Active() && Row().followsPointer; }
    QString CornerMark() const override;
    std::optional<ShownPixels> PixelsShown() override;
    std::optional<int> SplitAt() const override;

    // B's path and B's frame number less A's, for measuring the pair elsewhere.
    const std::string& PathOfB() const { return b_.FilePath; }
    std::int32_t Offset() const { return offset_; }

private:
    bool RedrawAlone();
    bool RedrawCompared();
    void ShowCompared(std::int32_t k);
    void Measure(std::int32_t k);
    Module1::ShownPicture WhatWouldBeShown(std::int32_t k) const;

    Module1::ViewerState& a_;
    Module1::ViewerState b_;
    Toolkit::MainWindow& window_;
    PictureBox& picture_;
    std::int32_t frame_ = -1;     // the frame number last shown
    std::optional<int> pointerX_; // the picture column under the pointer
    Comparison::Scratch scratch_;
    Comparison::Settings settings_;
    // What the last comparison drew, at the frames' own size; valid while a_.Shown is.
    std::optional<Scaler::Frame> drawn_;
    std::int32_t offset_ = 0; // B's frame number less A's
    // How the frames on screen differ, measured when the info box first asks, and which planes'
    // fillings the measure was made of: the tick's second draw of the same frames, read in full
    // from unchanged files, does not measure them again.
    std::optional<FrameDifference::Stats> stats_;
    bool statsKnown_ = false;
    struct StatsOf
    {
        std::uint64_t fillA = 0, fillB = 0;
        bool operator==(const StatsOf&) const = default;
    };
    StatsOf statsOf_;
    // The frame the mode composed for the picture as last drawn (A's own, B's, or one made in
    // the scratch planes), and the drawing it was composed for.
    std::optional<Scaler::Frame> composed_;
    std::optional<Module1::ShownPicture> composedFor_;
};
