// SPDX-License-Identifier: MIT
// The scopes over the picture's top-right corner (H): a histogram per channel, linear then log,
// with each channel's minimum, mean and maximum; then a waveform, the three channels side by side;
// then nothing. They describe what the picture shows (A, B, the wipe or the difference image, at
// the frames' own values) over the part of the frame on screen, and are painted on the screen
// only, never into a saved or copied frame. Worked out again only when the picture was drawn
// anew, so a playback tick that keeps its picture keeps its scope.
#pragma once

#include "core/Scopes.h"
#include "window/ShownFrames.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QStringList>
#include <cstdint>
#include <optional>

class PictureBox;
class QPainter;

class ScopePanel
{
public:
    enum class Kind { Off, Histogram, LogHistogram, Waveform };

    ScopePanel(PictureBox& picture, const ShownFrames& shown);

    // H: the next scope, or none after the last.
    void Next();
    Kind Shown() const { return kind_; }

    // What the panel describes now (worked out if the picture changed since): its text lines,
    // and the histogram behind them while one is shown.
    QStringList Lines();
    const std::optional<Scopes::Histogram>& HistogramShown();

private:
    // The key of what was worked out: the picture's image stamp, the part of the frame, the kind
    // and the channel; a new draw changes the stamp.
    struct Key
    {
        std::uint64_t image = 0;
        Scaler::Rect area;
        Kind kind = Kind::Off;
        Comparison::Channel channel = Comparison::Channel::Colour;
        int plotWidth = 0;
        bool operator==(const Key&) const = default;
    };
    void Update(int plotWidth);
    void Paint(QPainter& painter);
    // A line of text laid out in the picture's font, kept for the next paints.
    const QStaticText& Laid(const QString& line);
    QImage HistogramPlot(int width, int height) const;
    QImage WaveformPlot(int width, int height) const;
    // The channels shown: all three in colour, the one shown as grey otherwise.
    std::pair<int, int> Channels() const;

    PictureBox& picture_;
    const ShownFrames& shown_;
    Kind kind_ = Kind::Off;
    std::optional<Key> key_;
    std::optional<Scopes::Histogram> histogram_;
    std::optional<Scopes::Waveform> waveform_;
    QStringList lines_;
    QImage plot_;
    QHash<QString, QStaticText> texts_;
    QFont textFont_;
};
