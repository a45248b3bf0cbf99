// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Letter case in ASCII only, for names the system and the user type (COM ports, hardware
// ids, category names, port names): never by the user's locale, which would fold "i" to "İ"
// in a Turkish one.

#include <string>

inline constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}
