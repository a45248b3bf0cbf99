// SPDX-License-Identifier: GPL-3.0-or-later
// Hungarian grammar (see hungarian.h).
#include "core/hungarian.h"

#include <string_view>

namespace {

bool IsAsciiVowel(char c) {
    return std::string_view("aeiouAEIOU").find(c) != std::string_view::npos;
}

// The first character of `text` when it is an accented Latin vowel in UTF-8 (á, é, í, ó, ö,
// ő, ú, ü, ű, the other Latin-1 ones and their capitals).
bool StartsWithAccentedVowel(std::string_view text) {
    if (text.size() < 2) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto next = static_cast<unsigned char>(text[1]);
    if ((next & 0xC0) != 0x80) {
        return false;
    }
    const unsigned code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    if (lead >= 0xC3 && lead <= 0xC5) {
        // U+00C0-U+00FF: the Latin-1 letters; all but Ç, Ð, Ñ, ×, Þ, ß, ç, ð, ñ, ÷, þ are vowels.
        if (code >= 0xC0 && code <= 0xFF) {
            return std::u32string_view(U"\u00c7\u00d0\u00d1\u00d7\u00de\u00df\u00e7\u00f0\u00f1"
                                       U"\u00f7\u00fe")
                       .find(static_cast<char32_t>(code)) == std::u32string_view::npos;
        }
        // U+0100-U+017F, Latin Extended-A: ā ă ą ē ĕ ė ę ě ĩ ī ĭ į ı ō ŏ ő ũ ū ŭ ů ű ų and
        // capitals.
        constexpr std::u32string_view vowels =
            U"\u0100\u0101\u0102\u0103\u0104\u0105\u0112\u0113\u0114\u0115\u0116\u0117\u0118"
            U"\u0119\u011a\u011b\u0128\u0129\u012a\u012b\u012c\u012d\u012e\u012f\u0130\u0131"
            U"\u014c\u014d\u014e\u014f\u0150\u0151\u0168\u0169\u016a\u016b\u016c\u016d\u016e"
            U"\u016f\u0170\u0171\u0172\u0173";
        return vowels.find(static_cast<char32_t>(code)) != std::u32string_view::npos;
    }
    return false;
}

// A number read out starts with "egy" (1, 1000), "öt" (5, 50, 500) or "ezer", or not.
bool NumberStartsWithVowel(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    // The leading group of up to three digits is read first: "1" is egy or ezer, "1x" tíz or
    // tizen-, "1xx" száz; anything starting with 5 is öt-.
    const std::size_t group = digits % 3 == 0 ? 3 : digits % 3;
    return name.front() == '5' || (name.front() == '1' && group == 1);
}

} // namespace

std::string Article(const std::string& name, bool capital) {
    bool az = false;
    if (name.empty()) {
        az = false;
    } else if (StartsWithAccentedVowel(name)) {
        az = true;
    } else if (name.front() >= '0' && name.front() <= '9') {
        az = NumberStartsWithVowel(name);
    } else if (IsAsciiVowel(name.front())) {
        az = true;
    } else {
        const char first = name.front();
        const char second = name.size() > 1 ? name[1] : '\0';
        const bool wordLike =
            second != '\0' && (IsAsciiVowel(second) || second == 'y' || second == 'Y' ||
                               StartsWithAccentedVowel(std::string_view(name).substr(1)));
        // "screen", "sway", "strace": an English word, not letters.
        const bool englishOnset =
            (first == 's' || first == 'S') &&
            std::string_view("chkptwCHKPTW").find(second) != std::string_view::npos;
        // Spelled out letter by letter (a single letter too), these letters' names start with a
        // vowel (ef, el, em, en, er, es, iksz).
        az = !wordLike && !englishOnset &&
             std::string_view("flmnrsxFLMNRSX").find(first) != std::string_view::npos;
    }
    if (capital) {
        return az ? "Az" : "A";
    }
    return az ? "az" : "a";
}

std::string WithArticle(const std::string& name, bool capital) {
    return Article(name, capital) + " " + name;
}

std::string NumberAdjective(int number) {
    static constexpr std::string_view units[] = {"",   "es", "es", "as", "es",
                                                 "ös", "os", "es", "as", "es"};
    static constexpr std::string_view tens[] = {"",   "es", "as", "as", "es",
                                                "es", "as", "es", "as", "es"};
    const int n = number < 0 ? -number : number;
    std::string_view ending;
    if (n % 10 != 0) {
        ending = units[n % 10];
    } else if (n % 100 != 0) {
        ending = tens[(n / 10) % 10];
    } else if (n % 1000 != 0) {
        ending = "as"; // száz
    } else {
        ending = n == 0 ? "s" : "es"; // nulla, ezer
    }
    std::string text = std::to_string(number);
    text += '-';
    text += ending;
    return text;
}

std::string JoinedList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " és " : ", ";
        }
        text += items[i];
    }
    return text;
}
