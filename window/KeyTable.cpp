// SPDX-License-Identifier: MIT
#include "window/KeyTable.h"

#include <algorithm>

namespace KeyTable {
namespace {

// Descriptions start at this column after the two-space indent. For example, "Left, Right" (11
// characters) gets 16 - 11 = 5 spaces, so its description begins after 18 characters.
constexpr std::size_t kKeysColumn = 16;

void AppendSection(std::string& text, std::string_view heading, const auto& rows)
{
    text += heading;
    text += '\n';
    for (const Row& row : rows) {
        const std::string keys = Keys(row);
        // Keys wider than the column push the description on, two spaces after them.
        const std::size_t gap = keys.size() + 2 < kKeysColumn ? kKeysColumn - keys.size() : 2;
        text += "  " + keys + std::string(gap, ' ');
        text += row.description;
        text += '\n';
    }
}

} // namespace

std::string Keys(const Row& row)
{
    std::string text;
    for (const Key& key : row.keys) {
        // A one-key row's second Key keeps its default empty name and is skipped, so no trailing
        // ", " appears.
        if (key.name.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += key.name;
    }
    return text;
}

std::string_view KeyFor(Action action)
{
    // Only kKeys is searched, in table order, so ToggleFullScreen gives "F" rather than "F11", and
    // mouse rows never answer.
    for (const Row& row : kKeys) {
        for (const Key& key : row.keys) {
            if (!key.name.empty() && key.action == action) {
                return key.name;
            }
        }
    }
    return {};
}

std::string HelpText()
{
    std::string text;
    AppendSection(
        text,
        "Keys (a focused button keeps Space and Return, the rate box its editing keys):", kKeys);
    text += '\n';
    AppendSection(text, "Mouse on the picture:", kMouse);
    return text;
}

} // namespace KeyTable
