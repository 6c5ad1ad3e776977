// SPDX-License-Identifier: MIT
// What the tests of qnm-convert share: it is run as a user runs it. Fixtures are made with
// FFmpeg's own generators and the project's QNM writer; decoded frames are compared with what
// `ffmpeg -pix_fmt gbrp -f rawvideo` gives for the same input, byte for byte.
#pragma once

#include "convert/ExportFormats.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ConvertTest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using ChildProcess::Result;

// Runs qnm-convert with `arguments`; `whileRunning` gets its process id meanwhile.
Result Convert(const std::vector<std::string>& arguments,
               const std::function<void(pid_t)>& whileRunning = {});

// Waits until process `pid` holds an unnamed file (O_TMPFILE) open: its output is being written.
void WaitForUnnamedFile(pid_t pid);

// The name of an export to `format`: a frame number pattern for one file per frame.
std::string ExportName(const Convert::ExportFormat& format, const std::string& stem);

// FFmpeg's command line, for fixtures and reference frames.
void Ffmpeg(std::vector<std::string> arguments);

std::size_t Occurrences(const std::string& text, const std::string& part);

Bytes ReadAll(const std::string& path);

// A QNM file's frames in `ffmpeg -pix_fmt gbrp -f rawvideo` order: per frame green, blue, red.
struct Qnm
{
    int width = 0, height = 0, frames = 0;
    Bytes gbrp;
};

Qnm ReadQnm(const std::string& path);

// Frame k of a gbrp raw stream.
Bytes RawFrame(const Bytes& raw, std::size_t frameBytes, std::size_t k);

class QnmConvert : public ::testing::Test
{
protected:
    std::string P(const std::string& name) const { return dir_.Path(name); }

    // A 10 fps test clip of `frames` frames, 64 x 48, H.264 4:2:0.
    std::string Clip(int frames = 20);

    // What `ffmpeg -pix_fmt gbrp -f rawvideo` gives for `input`, after `filter` (FFmpeg options).
    Bytes Reference(const std::string& input, const std::vector<std::string>& filter = {});

    // A QNM file whose pixels all differ, with few colours per frame (GIF keeps them exactly).
    std::string Animation(const std::string& name, int width, int height, int frames);

    Fixtures::ScratchDir dir_;
};

} // namespace ConvertTest
