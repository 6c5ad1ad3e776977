// SPDX-License-Identifier: MIT
// Writing a QNM animation frame by frame with memory that does not grow with the frame count.
//
// The layout puts all red planes first, then all green, then all blue, so where frame k's green
// plane goes depends on the final frame count. With the count expected from the input, every
// plane is written straight to its final offset. Frames past the expected count go to unnamed
// spill files in the output's folder (red too, unless nothing was expected: the red block starts
// at the header whatever the count), and Finish moves the blocks into place with a fixed-size
// buffer. So an input whose count is unknown costs two thirds of the output's size again on disk
// while it runs, and one extra copy of that at the end; a count that was too high costs one move
// of the green and blue blocks within the file.
#pragma once

#include "core/OutputFile.h"

#include <array>
#include <cstdint>

namespace Convert {

// An unnamed temporary file, gone when closed (even if the program is killed).
class SpillFile
{
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Open(const std::string& folder, const std::string& outputPath);
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

class QnmSink
{
public:
    // Writes frames of `planeSize` bytes into `file`, expecting `expected` frames (0: unknown).
    QnmSink(Output::OutputFile& file, std::int64_t planeSize, std::int32_t expected);

    void Add(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue);
    std::int32_t Count() const { return count_; }

    // Moves the planes to their final offsets and writes the header. Throws Failure.
    void Finish(std::int32_t width, std::int32_t height);

private:
    // Where plane `channel` of frame k goes in a file of `frames` frames (frame `frames` of blue
    // is the file's end).
    std::int64_t Offset(int channel, std::int32_t frames, std::int32_t k) const;
    void WriteSpill(int channel, std::int64_t index, const std::uint8_t* plane);
    void Move(std::int64_t from, std::int64_t to, std::int64_t length) const;
    void CopySpill(int channel, std::int64_t to, std::int64_t length) const;

    Output::OutputFile& file_;
    std::int64_t plane_;
    std::int32_t expected_;
    std::int32_t count_ = 0;
    std::array<SpillFile, 3> spill_;
};

} // namespace Convert
