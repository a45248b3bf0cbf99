// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the category table and of finding a category by its name or extension.

#include "core/categories.h"

#include <gtest/gtest.h>

// Only letter case is forgiven: "vhf " with its trailing space and the empty text find nothing. RH
// and DV answer to "rhx" and "dvs", so the bare "rh" must fail too.
TEST(CategoryByName, AcceptsExtensionsAndNamesInAnyCase) {
    const struct {
        const char* text;
        std::optional<CategoryId> expected;
    } cases[] = {
        {"vhf", CategoryId::VHF}, {"VHF", CategoryId::VHF}, {"Uhf", CategoryId::UHF},
        {"rhx", CategoryId::RH},  {"RHX", CategoryId::RH},  {"dvs", CategoryId::DV},
        {"DVS", CategoryId::DV},  {"rh", std::nullopt},     {"", std::nullopt},
        {"vhf ", std::nullopt},   {"txt", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CategoryByName(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

TEST(Categories, RowsAreIndexedByTheirOwnId) {
    for (std::size_t i = 0; i < Categories.size(); ++i) {
        // Casting an id to an index finds its row only while the table keeps the enum's order; a
        // row out of place fails here.
        EXPECT_EQ(static_cast<std::size_t>(Categories[i].id), i);
        EXPECT_NE(Categories[i].idleCaption, Categories[i].resetCaption);
    }
}
