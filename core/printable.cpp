// SPDX-License-Identifier: GPL-3.0-or-later
// Outside names made safe to show (see printable.h).
#include "core/printable.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and the code point it
// encodes; 0 when it is not one (a stray continuation byte, an overlong form, a surrogate, a
// cut sequence).
std::size_t Utf8Sequence(std::string_view text, char32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool TurnsDirection(char32_t point) {
    return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0x200E || point == 0x200F || point == 0x061C;
}

} // namespace

std::string PrintableName(std::string_view bytes) {
    std::string shown;
    char escape[16];
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(bytes, point);
        if (length == 0 || point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F)) {
            // Not UTF-8, or a control character: the first byte, written out.
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<std::uint8_t>(bytes[0]));
            shown += escape;
            bytes.remove_prefix(1);
            continue;
        }
        if (TurnsDirection(point)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(point));
            shown += escape;
        } else if (point == '\\') {
            shown += "\\\\";
        } else {
            shown.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return shown;
}

std::string ShellWord(const std::string& path) {
    const std::string shown = PrintableName(path);
    const bool plain =
        !shown.empty() && shown.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "0123456789/._-+:@%,=") == std::string::npos;
    if (plain) {
        return shown;
    }
    std::string quoted = "'";
    for (const char c : shown) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
