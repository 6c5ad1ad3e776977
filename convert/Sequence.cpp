// SPDX-License-Identifier: MIT
#include "convert/Sequence.h"

#include "core/Failure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <glob.h>
#include <map>
#include <optional>
#include <string_view>

namespace Convert {
namespace {

namespace fs = std::filesystem;

// The extensions a folder's images have; other files in it (notes, sidecars) are left alone.
constexpr std::array<std::string_view, 16> kImageExtensions{
    "png", "jpg", "jpeg", "bmp", "tif", "tiff", "webp", "gif",
    "tga", "ppm", "pgm",  "pbm", "pam", "exr",  "dpx",  "qoi"};

// Turns an input name into the list of image files to read, or an empty list when FFmpeg is to
// open the name itself. ResolveInput tries in order: a folder gives its regular files with image
// extensions whose names do not start with a dot, an existing file is left alone, a name with % is
// parsed for one %d or %0Nd directive and its folder scanned, and a name with *, ? or [ is
// expanded by glob. Numbered files are returned only when numbers are missing, which throws unless
// gaps are skipped, or when the first number is 100000 or more. Folder and glob lists are sorted
// by NaturalLess, which compares digit runs by their value.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsImageName(const fs::path& name)
{
    const std::string extension = Lower(name.extension().string());
    return extension.size() > 1 &&
           std::find(kImageExtensions.begin(), kImageExtensions.end(),
                     std::string_view(extension).substr(1)) != kImageExtensions.end();
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error); // follows symbolic links
}

std::vector<std::string> FolderImages(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.front() != '.' && IsImageName(path) && IsRegularFile(path)) {
            files.push_back(path.string());
        }
    }
    if (error) {
        throw Failure(folder, "cannot read the folder: " + error.message());
    }
    if (files.empty()) {
        throw Failure(folder, "no images in this folder (png, jpg, tif, webp, exr...)");
    }
    std::sort(files.begin(), files.end(), NaturalLess);
    return files;
}

bool HasGlobCharacters(const std::string& path)
{
    return path.find_first_of("*?[") != std::string::npos;
}

std::vector<std::string> GlobFiles(const std::string& pattern)
{
    glob_t found{};
    const int result = glob(pattern.c_str(), GLOB_ERR, nullptr, &found);
    std::vector<std::string> files;
    if (result == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            if (IsRegularFile(found.gl_pathv[i])) {
                files.emplace_back(found.gl_pathv[i]);
            }
        }
    }
    globfree(&found);
    if (result == GLOB_NOSPACE) {
        throw std::bad_alloc();
    }
    if (files.empty()) {
        throw Failure(pattern, "no file matches this pattern");
    }
    std::sort(files.begin(), files.end(), NaturalLess);
    return files;
}

// The one number directive of a file name pattern: "%d" or "%0Nd" (FFmpeg's image sequence
// syntax, "%%" for a per cent sign).
struct NumberPattern
{
    std::string prefix, suffix; // "%%" already made "%"
    int width = 0;              // the padding: 4 for %04d

    std::string Name(std::int64_t n) const
    {
        std::string digits = std::to_string(n);
        if (static_cast<int>(digits.size()) < width) {
            digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
        }
        return prefix + digits + suffix;
    }

    // The number `name` has in this pattern, if it is one of its names.
    std::optional<std::int64_t> Number(const std::string& name) const
    {
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix)) {
            return std::nullopt;
        }
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
                return std::isdigit(c) != 0;
            })) {
            return std::nullopt;
        }
        const std::int64_t n = std::stoll(digits);
        return Name(n) == name ? std::optional(n) : std::nullopt;
    }
};

std::optional<NumberPattern> ParsePattern(const std::string& name)
{
    NumberPattern pattern;
    bool found = false;
    std::string* into = &pattern.prefix;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            *into += name[i];
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            *into += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int width = 0;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) != 0) {
            width = width * 10 + (name[j] - '0');
            ++j;
        }
        if (found || j >= name.size() || name[j] != 'd' || width > 9) {
            return std::nullopt; // not one FFmpeg reads as a sequence: left to it
        }
        found = true;
        pattern.width = width;
        into = &pattern.suffix;
        i = j;
    }
    if (!found) {
        return std::nullopt;
    }
    return pattern;
}

// A numbered pattern's files when numbers are missing between its first and last; none when
// the numbers run without a gap (FFmpeg reads it as it is).
InputFiles NumberedFiles(const std::string& path, bool skipGaps)
{
    const fs::path full(path);
    const std::optional<NumberPattern> pattern = ParsePattern(full.filename().string());
    if (!pattern) {
        return {};
    }
    const fs::path folder = full.has_parent_path() ? full.parent_path() : fs::path(".");
    std::map<std::int64_t, std::string> numbered;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (const auto n = pattern->Number(it->path().filename().string())) {
            numbered.emplace(*n, it->path().string());
        }
    }
    if (numbered.empty()) {
        return {};
    }
    const std::int64_t first = numbered.begin()->first, last = numbered.rbegin()->first;
    const auto count = static_cast<std::int64_t>(numbered.size());
    const std::int64_t missing = last - first + 1 - count;
    // FFmpeg looks for the first file within 100000 numbers of 0.
    if (missing == 0 && first < 100000) {
        return {};
    }
    if (missing > 0 && !skipGaps) {
        std::int64_t gap = first;
        while (numbered.contains(gap)) {
            ++gap;
        }
        const fs::path missingName = folder / pattern->Name(gap);
        throw Failure(path, missingName.string() + " is missing: the sequence runs from " +
                                std::to_string(first) + " to " + std::to_string(last) + " with " +
                                std::to_string(missing) + (missing == 1 ? " number" : " numbers") +
                                " missing (--skip-gaps reads the files there are)");
    }
    InputFiles input;
    input.missing = missing;
    for (auto& [n, name] : numbered) {
        input.files.push_back(std::move(name));
    }
    return input;
}

// The value of the digit run at `at`, as text without leading zeros.
std::string_view DigitRun(std::string_view text, std::size_t& at)
{
    const std::size_t begin = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    std::string_view run = text.substr(begin, at - begin);
    while (run.size() > 1 && run.front() == '0') {
        run.remove_prefix(1);
    }
    return run;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i), y = DigitRun(b, j);
            if (x.size() != y.size()) {
                return x.size() < y.size();
            }
            if (x != y) {
                return x < y;
            }
        } else if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        } else {
            ++i;
            ++j;
        }
    }
    if ((i < a.size()) != (j < b.size())) {
        return j < b.size(); // the shorter first
    }
    return a < b; // equal but for leading zeros: "1" before "01", still a strict order
}

InputFiles ResolveInput(const std::string& path, bool skipGaps)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
        return {FolderImages(path), 0};
    }
    if (fs::exists(status)) {
        return {}; // a file by that name, whatever characters it has
    }
    if (path.find('%') != std::string::npos) {
        return NumberedFiles(path, skipGaps);
    }
    if (HasGlobCharacters(path)) {
        return {GlobFiles(path), 0};
    }
    return {};
}

} // namespace Convert
