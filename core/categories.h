// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The four categories of data files: each one's panel captions, open-dialog filter, file
// extension and start mark, in one table.

#include "core/texts_hu.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The four kinds of repeater data the coder takes. The order is the order of the
// panels on the main window, top to bottom.
enum class CategoryId : std::size_t { VHF = 0, UHF = 1, RH = 2, DV = 3 };

// DV is the last: every table of the categories has this many rows.
inline constexpr std::size_t CategoryCount = static_cast<std::size_t>(CategoryId::DV) + 1;

// true when `table` has one row per category in CategoryId order: row i is category i's, as
// its member `id` says. Each table of the categories asserts it, so that a row missing,
// added or out of place fails to compile.
template <typename Row, std::size_t Rows>
constexpr bool OneRowPerCategory(const std::array<Row, Rows>& table, CategoryId Row::*id) {
    if (Rows != CategoryCount) {
        return false;
    }
    for (std::size_t i = 0; i < Rows; ++i) {
        if (static_cast<std::size_t>(table[i].*id) != i) {
            return false;
        }
    }
    return true;
}

struct DataCategory {
    CategoryId id;
    std::string_view name;         // short name for logs and the command line ("vhf")
    std::string_view idleCaption;  // caption at start (UTF-8)
    std::string_view resetCaption; // caption after an upload (UTF-8)
    std::string_view filter;       // open-dialog filter, "description|pattern"
    std::string_view extension;    // file extension without the dot
    char startMark;                // first byte of an upload on the line
};

// The captions and filters are the designed texts (texts_hu.h).
inline constexpr auto Categories = std::to_array<DataCategory>({
    {CategoryId::VHF, "vhf", VhfIdleCaption, VhfResetCaption, VhfFilter, "vhf", '<'},
    {CategoryId::UHF, "uhf", UhfIdleCaption, UhfResetCaption, UhfFilter, "uhf", '>'},
    {CategoryId::RH, "rhx", RhIdleCaption, RhResetCaption, RhFilter, "rhx", '['},
    {CategoryId::DV, "dvs", DvIdleCaption, DvResetCaption, DvFilter, "dvs", ']'},
});
static_assert(OneRowPerCategory(Categories, &DataCategory::id));

inline constexpr const DataCategory& CategoryOf(CategoryId id) {
    return Categories[static_cast<std::size_t>(id)];
}

// The category whose extension or short name is `text`, compared without regard to case
// ("VHF", "vhf" and "Vhf" all name the VHF repeaters).
std::optional<CategoryId> CategoryByName(std::string_view text);
