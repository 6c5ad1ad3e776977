// The one key table and the places that show it: every key name is a real key, no key does two
// things, and the usage text and the README list exactly the table's lines, in its order.
#include "window/KeyTable.h"

#include <QKeySequence>
#include <QString>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>; // keys, description

template <typename Rows> Lines TableLines(const Rows& rows)
{
    Lines lines;
    for (const KeyTable::Row& row : rows) {
        lines.emplace_back(KeyTable::Keys(row), std::string(row.description));
    }
    return lines;
}

// The lines under `heading` up to the next empty line, split by `format` into keys and text.
Lines Section(const std::string& text, const std::string& heading, const std::regex& format)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != heading) {
    }
    Lines lines;
    while (std::getline(in, line) && !line.empty()) {
        std::smatch match;
        if (std::regex_match(line, match, format)) {
            lines.emplace_back(match[1], match[2]);
        } else if (line != "|---|---|") {
            ADD_FAILURE() << "not a table line: " << line;
        }
    }
    return lines;
}

std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KeyTable, NamesRealKeysEachDoingOneThing)
{
    std::set<int> seen;
    for (const KeyTable::Row& row : KeyTable::kKeys) {
        for (const KeyTable::Key& key : row.keys) {
            if (key.name.empty()) {
                continue;
            }
            const QString name = QString::fromUtf8(key.name.data(), qsizetype(key.name.size()));
            const QKeySequence sequence =
                QKeySequence::fromString(name, QKeySequence::PortableText);
            EXPECT_EQ(sequence.count(), 1) << key.name;
            EXPECT_EQ(sequence.toString(QKeySequence::PortableText), name) << key.name;
            EXPECT_TRUE(seen.insert(sequence[0].toCombined()).second) << key.name << " twice";
        }
    }
    EXPECT_EQ(KeyTable::KeyFor(KeyTable::Action::Open), "Ctrl+O");
    EXPECT_EQ(KeyTable::KeyFor(KeyTable::Action::PlayStop), "Space");
}

TEST(KeyTable, UsageTextListsTheTable)
{
    // Two spaces, the keys, at least two spaces, the description.
    const std::regex format("  (\\S(?:.*\\S)?) {2,}(\\S.*)");
    const std::string help = KeyTable::HelpText();
    EXPECT_EQ(Section(help, help.substr(0, help.find('\n')), format), TableLines(KeyTable::kKeys));
    EXPECT_EQ(Section(help, "Mouse on the picture:", format), TableLines(KeyTable::kMouse));
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(KeyTable, ReadmeListsTheTable)
{
    const std::string readme = ReadFile(QNM_README);
    const std::regex format("\\| (.+?) \\| (.+) \\|");
    EXPECT_EQ(Section(readme, "| Key | What it does |", format), TableLines(KeyTable::kKeys));
    EXPECT_EQ(Section(readme, "| Mouse on the picture | What it does |", format),
              TableLines(KeyTable::kMouse));
}

} // namespace
