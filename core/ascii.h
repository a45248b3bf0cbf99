// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// System names (COM ports, hardware ids) in ASCII upper case, as Windows matches them:
// never by the user's locale, which would fold "i" to "İ" in a Turkish one.

#include <string>

inline std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}
