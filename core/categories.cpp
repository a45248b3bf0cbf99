// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a category by its short name or extension, in any case.

#include "categories.h"

#include "ascii.h"

#include <algorithm>

std::optional<CategoryId> CategoryByName(std::string_view text) {
    auto sameIgnoringCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    };
    for (const DataCategory& category : Categories) {
        if (sameIgnoringCase(text, category.name) || sameIgnoringCase(text, category.extension)) {
            return category.id;
        }
    }
    return std::nullopt;
}
