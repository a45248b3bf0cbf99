// SPDX-License-Identifier: GPL-3.0-or-later
// The Hungarian article of a name (see article.h).
#include "core/article.h"

#include <string_view>

std::string Article(const std::string& name, bool capital) {
    // Read out as a word or letter by letter: a vowel, or a letter whose name starts with
    // one (ef, el, em, en, er, es, iksz), or 1 (egy) or 5 (öt), takes "az".
    constexpr std::string_view vowelSounds = "aeiouAEIOUflmnrsxFLMNRSX15";
    bool az = !name.empty() && vowelSounds.find(name.front()) != std::string_view::npos;
    // A capital accented vowel (Á, É, Í, Ó, Ö, Ő, Ú, Ü, Ű) starts with 0xC3 or 0xC5 in UTF-8.
    if (!name.empty() && (static_cast<unsigned char>(name.front()) == 0xC3 ||
                          static_cast<unsigned char>(name.front()) == 0xC5)) {
        az = true;
    }
    if (capital) {
        return az ? "Az" : "A";
    }
    return az ? "az" : "a";
}
