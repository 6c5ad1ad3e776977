// SPDX-License-Identifier: MIT
#include "core/RawNameClues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace RawGeometry {
namespace {

// A name longer than a file system allows gives no more clues; the limit keeps the work small.
constexpr std::size_t kMaxNameLength = 255;
// Frame sides from a name are kept within what a real frame has.
constexpr std::int64_t kMaxSide = 1 << 16;

// A size word and the frame it stands for. SizeOf matches it as a whole word, and TakeSizeWithRate
// matches names ending in 'p' as a prefix followed by a rate.
struct NamedSize
{
    std::string_view name;
    std::int32_t width, height;
};

// "1080i", "4k", "uhd", "cif" and the other names not ending in 'p' only ever match a whole word,
// so "1080i50" gives no size.
constexpr std::array kNamedSizes{
    NamedSize{"qcif", 176, 144},    NamedSize{"cif", 352, 288},     NamedSize{"4cif", 704, 576},
    NamedSize{"720p", 1280, 720},   NamedSize{"1080p", 1920, 1080}, NamedSize{"1080i", 1920, 1080},
    NamedSize{"2160p", 3840, 2160}, NamedSize{"4k", 3840, 2160},    NamedSize{"uhd", 3840, 2160},
};

// Names people give formats besides FFmpeg's own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAliases{{
    {"i420", "yuv420p"},
    {"iyuv", "yuv420p"},
    {"yuy2", "yuyv422"},
    {"yuyv", "yuyv422"},
    {"uyvy", "uyvy422"},
    {"y8", "gray"},
}};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c)
{
    // '*' is a word character so "1920*1080" stays one word; capitals are not, which is why every
    // caller lowers the text first.
    return IsDigit(c) || (c >= 'a' && c <= 'z') || c == '*';
}

std::string Lower(std::string_view name)
{
    // Text past kMaxNameLength characters is dropped before anything else looks at it; bytes
    // outside A–Z pass unchanged.
    std::string text(name.substr(0, kMaxNameLength));
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Words of letters and digits ('*' too, for 1920*1080); a dot stays inside a word only between
// digits, as in 29.97fps.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // The loop runs one past the end so the last word is flushed by the same test; "clip_29.97fps"
    // gives "clip" and "29.97fps", while "v.2" splits at the dot.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool inside =
            i < text.size() &&
            (IsWordChar(text[i]) || (text[i] == '.' && i > start && IsDigit(text[i - 1]) &&
                                     i + 1 < text.size() && IsDigit(text[i + 1])));
        if (!inside) {
            if (i > start) {
                words.push_back(text.substr(start, i - start));
            }
            // Start moves past the separator, and a run of separators adds no empty word because i
            // > start is then false.
            start = i + 1;
        }
    }
    return words;
}

// The leading digits of `word` as a number, and what follows them.
std::optional<std::pair<std::int64_t, std::string_view>> LeadingNumber(std::string_view word)
{
    std::size_t digits = 0;
    // At most nine digits are read, so the value stays below 10^9. The next test refuses a word
    // whose digits run on past nine, and a word not starting with a digit; "1920x1080" gives
    // (1920, "x1080").
    while (digits < word.size() && digits < 9 && IsDigit(word[digits])) {
        ++digits;
    }
    if (digits == 0 || (digits < word.size() && IsDigit(word[digits]))) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(word.data(), word.data() + digits, value);
    return std::pair{value, word.substr(digits)};
}

// "25", "29.97", "59.94" as a ratio.
std::optional<std::pair<std::int64_t, std::int64_t>> Rational(std::string_view text)
{
    const auto whole = LeadingNumber(text);
    // The whole part must be 1 to 1000, so "0fps" or "5000fps" gives no rate.
    if (!whole || whole->first < 1 || whole->first > 1000) {
        return std::nullopt;
    }
    std::string_view rest = whole->second;
    if (rest.empty()) {
        return std::pair{whole->first, std::int64_t{1}};
    }
    // After the whole part only a dot and one to three digits may follow; "29.97" builds num 2997,
    // den 100.
    if (rest.front() != '.' || rest.size() < 2 || rest.size() > 4) {
        return std::nullopt;
    }
    std::int64_t num = whole->first, den = 1;
    for (const char c : rest.substr(1)) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        num = num * 10 + (c - '0');
        den *= 10;
    }
    // 29.97 and 59.94 are the NTSC rates 30000/1001 and 60000/1001.
    if (den == 100 && (num == 2997 || num == 5994 || num == 2397)) {
        // (num + 3) * 10 turns 2997 into 30000, 5994 into 60000 and 2397 into 24000, each over
        // 1001; any other fraction stays decimal, so "25.5" is 255/10.
        return std::pair{(num + 3) * 10, std::int64_t{1001}};
    }
    return std::pair{num, den};
}

std::optional<std::pair<std::int32_t, std::int32_t>> SizeOf(std::string_view word)
{
    // Named sizes are tried before the WxH form.
    for (const NamedSize& named : kNamedSizes) {
        if (word == named.name) {
            return std::pair{named.width, named.height};
        }
    }
    // A width must be followed by 'x' or '*' and at least one more character, so "1920x" is no
    // size.
    const auto width = LeadingNumber(word);
    if (!width || width->second.size() < 2 ||
        (width->second.front() != 'x' && width->second.front() != '*')) {
        return std::nullopt;
    }
    const auto height = LeadingNumber(width->second.substr(1));
    // The height must end the word, so "1920x1080p" gives no size; both sides must lie in
    // 1..kMaxSide, which is why the narrowing casts below keep the values.
    if (!height || !height->second.empty() || width->first < 1 || height->first < 1 ||
        width->first > kMaxSide || height->first > kMaxSide) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::int32_t>(width->first),
                     static_cast<std::int32_t>(height->first)};
}

std::optional<std::pair<std::int64_t, std::int64_t>> RateOf(std::string_view word)
{
    // Only the first unit the word ends with is tried; if the number before it is no rate, the
    // word gives none. "50hz" is 50/1 and "29.97fps" is 30000/1001.
    for (const std::string_view unit : {"fps", "hz"}) {
        if (word.size() > unit.size() && word.ends_with(unit)) {
            return Rational(word.substr(0, word.size() - unit.size()));
        }
    }
    return std::nullopt;
}

std::optional<int> DepthOf(std::string_view word)
{
    const auto number = LeadingNumber(word);
    // Accepts "10bit", "10b" or "10bits" with a depth of 8 to 16; "_10b" reaches here as "10b"
    // once the underscore splits the word.
    if (!number || (number->second != "bit" && number->second != "b" && number->second != "bits") ||
        number->first < 8 || number->first > 16) {
        return std::nullopt;
    }
    return static_cast<int>(number->first);
}

const RawVideo::SampleFormat* FormatOf(std::string_view word)
{
    // Aliases are tried first, then the word as an FFmpeg name, then the word with "le" added.
    for (const auto& [alias, name] : kAliases) {
        if (word == alias) {
            return RawVideo::FindFormat(name);
        }
    }
    if (const auto* format = RawVideo::FindFormat(word)) {
        return format;
    }
    // "yuv420p10" for yuv420p10le: the only byte order raw files come in here.
    return word.ends_with("le") ? nullptr : RawVideo::FindFormat(std::string(word) + "le");
}

void AddSize(NameClues& clues, std::pair<std::int32_t, std::int32_t> size)
{
    // A size the name gives twice, as in "1080p_1920x1080", is kept once, at its first place.
    if (std::find(clues.sizes.begin(), clues.sizes.end(), size) == clues.sizes.end()) {
        clues.sizes.push_back(size);
    }
}

// "1080p50", "720p60": a size name and a rate in one word.
bool TakeSizeWithRate(std::string_view word, NameClues& clues)
{
    // Only 720p, 1080p and 2160p can carry a rate; "1080p50" leaves "50" for Rational, giving
    // 50/1. value_or keeps a rate found earlier in the name.
    for (const NamedSize& named : kNamedSizes) {
        if (named.name.back() == 'p' && word.size() > named.name.size() &&
            word.starts_with(named.name)) {
            const auto rate = Rational(word.substr(named.name.size()));
            if (rate) {
                AddSize(clues, {named.width, named.height});
                clues.rate = clues.rate.value_or(*rate);
                return true;
            }
        }
    }
    return false;
}

// Test sequences are named Name_1920x1080_60: a bare rate right after the size.
void TakeBareRate(std::string_view word, NameClues& clues)
{
    const auto rate = Rational(word);
    // The rate's integer part must be 10 to 240, so a stray "5" or "1000" after a size is not
    // taken as a rate; 29.97 counts as 29.
    if (rate && rate->first / rate->second >= 10 && rate->first / rate->second <= 240) {
        clues.rate = rate;
    }
}

void TakeWord(std::string_view word, bool afterSize, NameClues& clues)
{
    // The tests run in this order, and a word taken by one is never tried against the later ones.
    // The first rate and first depth found win; later ones are ignored.
    if (const auto size = SizeOf(word)) {
        AddSize(clues, *size);
    } else if (const auto rate = RateOf(word)) {
        clues.rate = clues.rate.value_or(*rate);
    } else if (const auto depth = DepthOf(word)) {
        clues.bitDepth = clues.bitDepth.value_or(*depth);
    } else if (const auto* format = FormatOf(word)) {
        if (std::find(clues.formats.begin(), clues.formats.end(), format) == clues.formats.end()) {
            clues.formats.push_back(format);
        }
    } else if (!TakeSizeWithRate(word, clues) && afterSize && !clues.rate) {
        TakeBareRate(word, clues);
    }
}

} // namespace

NameClues CluesOf(std::string_view name)
{
    NameClues clues;
    const std::string text = Lower(name);
    bool afterSize = false;
    // The words are views into `text`, which must outlive the loop.
    for (const std::string_view word : Words(text)) {
        TakeWord(word, afterSize, clues);
        // afterSize reflects only this word, so "1920x1080_x_60" gives no bare rate; "1080p50"
        // does not set it, since SizeOf refuses it.
        afterSize = SizeOf(word).has_value();
    }
    return clues;
}

const RawVideo::SampleFormat* FormatOfExtension(std::string_view extension)
{
    // A few short extensions map to FFmpeg names; any other extension is looked up as a format
    // name itself, so ".nv12" finds nv12.
    const std::string lower = Lower(extension);
    if (lower == "rgb") {
        return RawVideo::FindFormat("rgb24");
    }
    if (lower == "bgr") {
        return RawVideo::FindFormat("bgr24");
    }
    if (lower == "y" || lower == "gray" || lower == "grey") {
        return RawVideo::FindFormat("gray");
    }
    return RawVideo::FindFormat(lower == "yuyv" ? "yuyv422" : lower == "uyvy" ? "uyvy422" : lower);
}

bool IsRawExtension(std::string_view extension)
{
    const std::string lower = Lower(extension);
    return lower == "yuv" || lower == "raw" || lower == "grey" ||
           FormatOfExtension(lower) != nullptr;
}

std::vector<std::string> RawExtensions()
{
    // The fixed names come first, then each known format name not yet listed, so the list holds
    // each extension once.
    std::vector<std::string> extensions{"yuv",  "raw",  "rgb",  "bgr", "y",
                                        "gray", "grey", "yuyv", "uyvy"};
    for (const auto& format : RawVideo::KnownFormats()) {
        if (std::find(extensions.begin(), extensions.end(), format.name) == extensions.end()) {
            extensions.emplace_back(format.name);
        }
    }
    return extensions;
}

} // namespace RawGeometry
