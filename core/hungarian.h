// SPDX-License-Identifier: GPL-3.0-or-later
// Hungarian grammar for the texts that put a name, a number or a list into a sentence:
// the article, the suffix of a number, and a list joined with "és". Every Hungarian text
// (core/texts_hu.*) composes with these and nothing else.
#pragma once

#include <string>
#include <vector>

// "a" or "az", the article that goes before `name` as it is read out: "az" before a vowel,
// accented ones included ("az Ádám", "az ördög"); a name that starts like a word is read as
// one ("a COM5", "a serial", "a screen", "a ModemManager"), one that does not letter by letter
// ("az LPT1", "az fldigi", "a gpsd"); a number as its first word ("az 1", "a 10", "az 50");
// capitalised for the start of a sentence.
std::string Article(const std::string& name, bool capital = false);

// The name with its article: "a COM5", "Az LPT1".
std::string WithArticle(const std::string& name, bool capital = false);

// The number with its adjective suffix as in "10-es kód", "28-as kód", "45-ös kód": the
// suffix follows the vowels of the number's last word as it is read out.
std::string NumberAdjective(int number);

// The items as a Hungarian list: "COM5", "COM5 és COM7", "COM5, COM6 és COM7".
std::string JoinedList(const std::vector<std::string>& items);
