// SPDX-License-Identifier: MIT
// A window without a toolkit for driving the core, in tests and fuzz targets: a picture area with
// a real pixel surface that checks every blit against its bounds, a scroll bar that behaves like
// the real one (its change handler runs nested inside SetValue), and a message box that only
// counts.
#pragma once

#include "core/Module1.h"
#include "core/Toolkit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FakeWindow {

class Picture : public Toolkit::PictureBox, private Dib_Related::DeviceContext
{
public:
    void Resize(int width, int height);
    int ScaleWidth() const override { return width_; }
    int ScaleHeight() const override { return height_; }
    Dib_Related::DeviceContext& hdc() override { return *this; }
    void Refresh() override { ++refreshes; }

    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    int refreshes = 0;

private:
    void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader& info) override;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

class ScrollBar : public Toolkit::ScrollBar
{
public:
    std::int16_t Value() const override { return value_; }
    void SetValue(std::int16_t value) override;
    std::int16_t Max() const override { return max_; }
    void SetMax(std::int16_t max) override;
    std::int16_t LargeChange() const override { return largeChange_; }
    void SetLargeChange(std::int16_t step) override { largeChange_ = step; }

    std::function<void()> onChange;

private:
    std::int16_t value_ = 0;
    std::int16_t max_ = 0;
    std::int16_t largeChange_ = 1;
};

class Window : public Toolkit::MainWindow
{
public:
    // The scroll bar's change handler shows the frame it moved to, as the real window does.
    explicit Window(Module1::ViewerState& state);

    Toolkit::PictureBox& Picture() override { return picture; }
    Toolkit::ScrollBar& FrameScrollBar() override { return scrollBar; }
    void SetCaption(const std::string& text) override { caption = text; }
    void MsgBox(const std::string& text) override { messages.push_back(text); }

    FakeWindow::Picture picture;
    FakeWindow::ScrollBar scrollBar;
    std::string caption;
    std::vector<std::string> messages;
};

} // namespace FakeWindow
