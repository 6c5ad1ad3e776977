// SPDX-License-Identifier: MIT
// Fixture files for tests: written into a scratch folder that is removed afterwards.
#pragma once

#include "tools/QnmWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fixtures {

using QnmWriter::Rgb;

// Every pixel of frame k has one colour, different for every frame.
Rgb FlatColour(int k);

// Every name in `folder`, sorted: a leftover temporary file shows.
std::vector<std::string> FolderNames(const std::string& folder);

// A scratch folder of its own under the system's temporary folder, removed with everything in it
// when the object goes.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // `name` inside the folder, byte for byte; the folder itself for an empty name.
    std::string Path(const std::string& name) const;
    // Writes raw bytes; returns the path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // Writes a width x height animation whose frame k is the flat colour FlatColour(k).
    std::string WriteFlat(const std::string& name, int width, int height, int frames) const;

private:
    std::string path_;
};

} // namespace Fixtures
