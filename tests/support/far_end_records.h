// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records on a line as its far end received them, read the way the coder reads them:
// a start mark opens a record, "$" ends it, "#" (the close mark) comes only between records.
//
// Standard library only: the Linux, sanitizer and Windows test programs all include it.

#include <cstddef>
#include <string>
#include <string_view>

struct FarEndRecords {
    // What merged or broke records, with the byte's position; empty when they are whole.
    std::string fault;
    // The line ended inside a record, which the program must then know as open.
    bool endsInside = false;
};

// `dollarInDoubt`: a "$" outside a record is no fault (a driver whose count never says that
// a "$" left has it sent again).
inline FarEndRecords ReadRecords(std::string_view bytes, bool dollarInDoubt) {
    const auto isStartMark = [](char byte) {
        return byte == '<' || byte == '>' || byte == '[' || byte == ']';
    };
    FarEndRecords records;
    bool inside = false;
    for (std::size_t i = 0; i < bytes.size() && records.fault.empty(); ++i) {
        const char byte = bytes[i];
        const std::string at = " at " + std::to_string(i);
        if (isStartMark(byte) || byte == '#') {
            if (inside) {
                records.fault = "\"" + std::string(1, byte) + "\"" + at +
                                " went into a record the coder was still inside";
            }
            inside = byte != '#';
        } else if (byte == '$') {
            if (!inside && !dollarInDoubt) {
                records.fault = "a \"$\" outside a record" + at;
            }
            inside = false;
        } else if (!inside) {
            records.fault = "a data byte outside a record" + at;
        }
    }
    records.endsInside = inside;
    return records;
}
