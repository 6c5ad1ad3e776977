// SPDX-License-Identifier: MIT
#include "core/RawAnswers.h"

#include "core/OutputFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace RawAnswers {
namespace {

// Old answers go first once there are this many: the store stays a few tens of kilobytes.
constexpr std::size_t kMaxAnswers = 500;

// One stored answer: the file's length when it was given, the chosen geometry, and the canonical
// path that keys it.
struct Line
{
    std::int64_t length = 0;
    RawGeometry::Geometry geometry;
    std::string path;
};

std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    // Any error, such as a file that no longer exists, gives an empty path, which Recall and
    // Remember treat as having no key.
    return error ? std::string() : canonical.string();
}

std::string Text(const Line& line)
{
    const auto& g = line.geometry;
    std::ostringstream text;
    // Tab-separated with the path last, so a path holding tabs or spaces still reads back whole;
    // the newline ends the record, which is why Remember refuses paths containing one.
    text << line.length << '\t' << g.width << '\t' << g.height << '\t' << g.format->name << '\t'
         << g.rate.num << '\t' << g.rate.den << '\t' << line.path << '\n';
    return text.str();
}

// A line as written by Text; nothing for anything else (an older or damaged store).
std::optional<Line> Parse(const std::string& text)
{
    std::istringstream in(text);
    Line line;
    std::string format;
    auto& g = line.geometry;
    // >> skips the tabs between fields; in.get() then takes the single tab before the path so the
    // path keeps any leading spaces, and an empty path is refused.
    if (!(in >> line.length >> g.width >> g.height >> format >> g.rate.num >> g.rate.den) ||
        in.get() != '\t' || !std::getline(in, line.path) || line.path.empty()) {
        return std::nullopt;
    }
    g.format = RawVideo::FindFormat(format);
    // Dropping lines with an unknown format, a non-positive size or rate, or a size FrameBytes
    // rejects lets Recall dereference FrameBytes without a check.
    const bool usable = g.format != nullptr && g.width > 0 && g.height > 0 && g.rate.num > 0 &&
                        g.rate.den > 0 && g.format->FrameBytes(g.width, g.height).has_value();
    return usable ? std::optional<Line>(line) : std::nullopt;
}

std::vector<Line> ReadStore(const std::string& store)
{
    std::vector<Line> lines;
    std::ifstream in(store);
    std::string text;
    // A missing or unreadable store just yields no lines.
    while (std::getline(in, text)) {
        if (auto line = Parse(text)) {
            lines.push_back(std::move(*line));
        }
    }
    return lines;
}

} // namespace

std::string StorePath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only absolute values are used; a relative or empty variable falls through to the next
    // choice.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/qnmview/raw-geometry";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/qnmview/raw-geometry";
    }
    return {};
}

std::optional<RawGeometry::Geometry> Recall(const std::string& path, std::int64_t length)
{
    const std::string store = StorePath(), canonical = CanonicalPath(path);
    if (store.empty() || canonical.empty()) {
        return std::nullopt;
    }
    for (const Line& line : ReadStore(store)) {
        // Both must match, so once the file changes length no answer is recalled.
        if (line.path == canonical && line.length == length) {
            RawGeometry::Geometry geometry = line.geometry;
            // The frame count is recounted from the length, in whole frames.
            geometry.frames =
                length / *geometry.format->FrameBytes(geometry.width, geometry.height);
            return geometry;
        }
    }
    return std::nullopt;
}

bool Remember(const std::string& path, std::int64_t length, const RawGeometry::Geometry& geometry)
{
    const std::string store = StorePath(), canonical = CanonicalPath(path);
    if (store.empty() || canonical.empty() || canonical.find('\n') != std::string::npos ||
        geometry.format == nullptr) {
        return false;
    }
    std::vector<Line> lines = ReadStore(store);
    // Any older answer for the same path goes, whatever its length, so the new one is appended as
    // the newest.
    std::erase_if(lines, [&](const Line& line) { return line.path == canonical; });
    lines.push_back({length, geometry, canonical});
    // Only the newest kMaxAnswers lines are written: with 501 lines, first is 1 and the oldest is
    // dropped.
    const std::size_t first = lines.size() > kMaxAnswers ? lines.size() - kMaxAnswers : 0;
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        text += Text(lines[i]);
    }
    try {
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        auto out = Output::OutputFile::Create(store, Output::Existing::Replace);
        out.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        out.Commit();
    } catch (const std::exception&) {
        return false; // a read-only home: the answer holds for this open only
    }
    return true;
}

} // namespace RawAnswers
