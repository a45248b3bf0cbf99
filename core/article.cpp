// SPDX-License-Identifier: GPL-3.0-or-later
// The Hungarian article of a name (see article.h).
#include "core/article.h"

#include <string_view>

std::string Article(const std::string& name, bool capital) {
    const auto isVowel = [](char c) {
        return std::string_view("aeiouyAEIOUY").find(c) != std::string_view::npos;
    };
    bool az = false;
    if (!name.empty()) {
        const auto first = static_cast<unsigned char>(name.front());
        if (first == 0xC3 || first == 0xC5) {
            // An accented vowel (á, é, í, ó, ö, ő, ú, ü, ű, capital or not) in UTF-8.
            az = true;
        } else if (isVowel(name.front()) || name.front() == '1' || name.front() == '5') {
            // A vowel, or 1 (egy) or 5 (öt).
            az = true;
        } else if (name.size() > 1 && isVowel(name[1])) {
            // A consonant and a vowel: read as a word ("a serial", "a COM5", "a lock").
            az = false;
        } else {
            // Spelled out letter by letter ("LPT1", "rfcomm0"): these letters' names start
            // with a vowel (ef, el, em, en, er, es, iksz).
            az = std::string_view("flmnrsxFLMNRSX").find(name.front()) != std::string_view::npos;
        }
    }
    if (capital) {
        return az ? "Az" : "A";
    }
    return az ? "az" : "a";
}
