// SPDX-License-Identifier: MIT
// The command line: --help, --version, and the options table against what the program does and
// what the documentation says.
#include "convert/Options.h"
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

namespace ConvertTest {
namespace {

using Convert::OptionRow;

TEST_F(QnmConvert, HelpAndVersionGoToStdout)
{
    const Result help = Convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--every K"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    EXPECT_EQ(
        ChildProcess::Run("sh", {"-c", std::string(QNM_CONVERT) + " --version >/dev/full"}).status,
        1);
    EXPECT_EQ(Convert({"--bogus"}).status, 2);
}

// Whether `text` names the option `name` itself: "--start" is not in "--start-number".
bool NamesOption(const std::string& text, const std::string& name)
{
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (end == text.size() || (text[end] != '-' && (text[end] < 'a' || text[end] > 'z'))) {
            return true;
        }
    }
    return false;
}

// The entries of the manual page's OPTIONS section: each ".TP" tag line and the text after it,
// with roff's "\-" read as "-".
std::vector<std::pair<std::string, std::string>> ManPageOptions()
{
    const Bytes bytes = ReadAll(QNM_CONVERT_MAN_PAGE);
    std::istringstream page(std::string(bytes.begin(), bytes.end()));
    std::vector<std::pair<std::string, std::string>> entries;
    bool inside = false, tag = false;
    for (std::string line; std::getline(page, line);) {
        for (auto at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
            line.erase(at, 1);
        }
        if (line.starts_with(".SH ")) {
            inside = line == ".SH OPTIONS";
        } else if (inside && line == ".TP") {
            entries.emplace_back();
            tag = true;
        } else if (inside && !entries.empty()) {
            (tag ? entries.back().first : entries.back().second) += line + "\n";
            tag = false;
        }
    }
    return entries;
}

// Every row is in --help and the manual page, and every option of a run in README; a row that
// only making QNM files reads says so in both texts, and one that only --compare reads names it.
TEST_F(QnmConvert, EveryOptionIsDocumentedAsItsRowSays)
{
    const std::string help = Convert({"--help"}).output;
    const auto page = ManPageOptions();
    const Bytes readme = ReadAll(QNM_README);
    const std::string readmeText(readme.begin(), readme.end());
    for (const OptionRow& row : Convert::OptionTable()) {
        SCOPED_TRACE(row.name);
        const std::string_view helpText(row.help);
        const std::string words(helpText.substr(0, helpText.find('\n')));
        const std::string head =
            std::string(row.alias != nullptr ? row.alias + std::string(", ") : "") + row.name +
            (row.value != nullptr ? " " + std::string(row.value) : "");
        EXPECT_NE(help.find("\n  " + head + "  "), std::string::npos) << help;
        EXPECT_NE(help.find(words), std::string::npos) << help;
        const auto entry = std::find_if(page.begin(), page.end(), [&](const auto& e) {
            return NamesOption(e.first, row.name);
        });
        ASSERT_NE(entry, page.end()) << "no .TP entry in the manual page's OPTIONS";
        const unsigned runs = row.uses & ~Convert::kInfo;
        EXPECT_EQ(words.starts_with("making QNM files only:"), runs == Convert::kMaking);
        EXPECT_EQ(entry->second.starts_with("Making QNM files only:"), runs == Convert::kMaking)
            << entry->second;
        if (runs == Convert::kComparing) {
            EXPECT_TRUE(words.starts_with("--compare:")) << words;
            EXPECT_TRUE(NamesOption(entry->second, "--compare")) << entry->second;
        }
        if (row.given != nullptr) {
            EXPECT_TRUE(NamesOption(readmeText, row.name)) << "README does not name it";
        }
    }
}

// Each option is taken by the runs its row serves or tolerates, and refused by the others as a
// usage error that names it (or, for --compare, what --compare takes).
TEST_F(QnmConvert, EachOptionGoesOnlyWithTheRunsItsRowAllows)
{
    const std::string clip = Clip(2);
    const std::string qnm = Animation("a.qnm", 4, 4, 2);
    const std::map<std::string, std::string> sample{
        {"--size", "2x2"},       {"--start", "0.1"},         {"--duration", "0.1"},
        {"--frames", "1"},       {"--every", "2"},           {"--fps", "30"},
        {"--start-number", "3"}, {"--background", "white"},  {"--offset", "1"},
        {"--input-size", "4x4"}, {"--input-format", "gray"}, {"--input-rate", "30"},
    };
    // The options of a raw input's geometry are tried on one (each of them alone settles it).
    const std::string raw = dir_.Write("a_4x4_gray.yuv", Bytes(32, 7));
    struct Run
    {
        unsigned use;
        std::vector<std::string> arguments;
        std::string output; // removed after each run
    };
    const auto runsOf = [&](const std::string& input) {
        return std::vector<Run>{
            {Convert::kMaking, {input, P("o.qnm")}, P("o.qnm")},
            {Convert::kExporting, {qnm, P("o.mkv")}, P("o.mkv")},
            {Convert::kExporting, {qnm, P("o.mp4")}, P("o.mp4")},
            {Convert::kInfo, {"--info", input == clip ? qnm : input}, ""},
            {Convert::kComparing, {"--compare", input == clip ? qnm : input, qnm}, ""},
        };
    };
    for (const OptionRow& row : Convert::OptionTable()) {
        if (row.given == nullptr) {
            continue; // a run of its own
        }
        std::vector<std::string> option{row.name};
        if (row.value != nullptr) {
            ASSERT_TRUE(sample.contains(row.name)) << row.name << " wants a sample value here";
            option.push_back(sample.at(row.name));
        }
        const bool rawOnly = std::string_view(row.name).starts_with("--input-");
        for (const Run& run : runsOf(rawOnly ? raw : clip)) {
            std::vector<std::string> arguments = option;
            arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const Convert::ExportFormat* format = Convert::ExportFormatOf(run.output);
            const bool allowed = ((row.uses | row.tolerated) & run.use) != 0 &&
                                 (format == nullptr || row.fits == nullptr || row.fits(*format));
            const Result r = Convert(arguments);
            if (allowed) {
                EXPECT_NE(r.status, 2) << r.errors;
            } else {
                EXPECT_EQ(r.status, 2);
                EXPECT_NE(r.errors.find(run.use == Convert::kComparing ? "--compare takes only"
                                                                       : row.name),
                          std::string::npos)
                    << r.errors;
            }
            std::error_code ignored;
            fs::remove(run.output, ignored);
        }
    }
}

} // namespace
} // namespace ConvertTest
