// SPDX-License-Identifier: GPL-3.0-or-later
// The grammar every Hungarian text composes with: the article as a name is read out, the
// suffix of a number, a list joined with "és".
#include "core/hungarian.h"

#include <gtest/gtest.h>

TEST(Hungarian, ArticleAsTheNameIsReadOut) {
    const struct {
        const char* name;
        const char* article;
    } cases[] = {
        // Port and group names: read as a word where they start like one, else letter by
        // letter (el-pé-té, er-ef, es-i-em).
        {"COM5", "a"},
        {"ttyUSB0", "a"},
        {"/dev/ttyS0", "a"},
        {"dialout", "a"},
        {"LPT1", "az"},
        {"rfcomm0", "az"},
        {"uucp", "az"},
        {"ACM0", "az"},
        {"serial", "a"},
        {"lock", "a"},
        {"netdev", "a"},
        {"sys", "a"},
        {"Info", "az"},
        {"x", "az"},
        {"", "a"},
        // Program names as /proc gives them.
        {"fldigi", "az"},
        {"flrig", "az"},
        {"gpsd", "a"},
        {"minicom", "a"},
        {"screen", "a"},
        {"strace", "a"},
        {"wsjtx", "a"},
        {"ModemManager", "a"},
        {"option", "az"},
        // Accented vowels, Hungarian and other Latin ones, capital or not; an accented
        // second letter makes a word too.
        {"Ádám", "az"},
        {"ébred", "az"},
        {"Ősz", "az"},
        {"ügyfél", "az"},
        {"Ürge", "az"},
        {"Émile", "az"},
        {"Øresund", "az"},
        {"ça", "a"},
        {"Ñandú", "a"},
        {"Škoda", "a"},
        {"rövid", "a"},
        // Numbers by their first word read out: egy, öt, ezer take "az".
        {"1", "az"},
        {"5", "az"},
        {"2", "a"},
        {"10", "a"},
        {"50", "az"},
        {"100", "a"},
        {"512", "az"},
        {"1000", "az"},
        {"15000", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Article(c.name), c.article) << c.name;
    }
    EXPECT_EQ(Article("COM5", true), "A");
    EXPECT_EQ(Article("Ádám", true), "Az");
    EXPECT_EQ(WithArticle("LPT1", true), "Az LPT1");
}

TEST(Hungarian, NumberSuffixFollowsTheLastWordReadOut) {
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {1, "1-es"},   {3, "3-as"},     {5, "5-ös"},       {6, "6-os"},   {10, "10-es"},
        {20, "20-as"}, {28, "28-as"},   {40, "40-es"},     {43, "43-as"}, {45, "45-ös"},
        {60, "60-as"}, {100, "100-as"}, {1000, "1000-es"}, {0, "0-s"},    {-5, "-5-ös"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberAdjective(c.number), c.text) << c.number;
    }
}

TEST(Hungarian, ListJoinedWithEs) {
    EXPECT_EQ(JoinedList({}), "");
    EXPECT_EQ(JoinedList({"COM5"}), "COM5");
    EXPECT_EQ(JoinedList({"COM5", "COM7"}), "COM5 és COM7");
    EXPECT_EQ(JoinedList({"COM5", "COM6", "COM7"}), "COM5, COM6 és COM7");
}
