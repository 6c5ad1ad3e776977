// SPDX-License-Identifier: MIT
#include "tests/support/Fixtures.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace Fixtures {

Rgb FlatColour(int k)
{
    // The three channels cycle every 4, 5 and 13 frames, so a colour comes back only after 260
    // frames. Frame 0 is (40,200,0) and frame 1 is (90,170,17).
    return {static_cast<std::uint8_t>(40 + 50 * (k % 4)),
            static_cast<std::uint8_t>(200 - 30 * (k % 5)),
            static_cast<std::uint8_t>(17 * (k % 13))};
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes the list independent of the order the directory lists its entries in.
    std::sort(names.begin(), names.end());
    return names;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qnm-test-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the six X characters in
    // `pattern`.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("no scratch folder in " + pattern);
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored; // a test that failed half-way may leave anything behind
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Path(const std::string& name) const
{
    return name.empty() ? path_ : path_ + "/" + name;
}

std::string ScratchDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    std::string path = Path(name);
    if (!QnmWriter::WriteFile(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string ScratchDir::WriteFlat(const std::string& name, int width, int height, int frames) const
{
    // The colour depends only on the frame number; the pixel coordinates are ignored.
    return Write(name, QnmWriter::Encode(width, height, frames,
                                         [](int k, int, int) { return FlatColour(k); }));
}

} // namespace Fixtures
