// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What reached the coder, read as the coder reads it: a start mark ('<', '>', '[', ']')
// opens a record, its "$" ends it, a "#" outside a record is the close mark, and everything
// else is a record's data.

#include <cstddef>
#include <string>
#include <string_view>

struct RecordReading {
    std::string fault;         // the first byte out of place, said; empty when there is none
    bool insideRecord = false; // the bytes end inside a record
};

// `dollarInDoubt`: a "$" outside a record is no fault (a record the program could not prove
// unopened was ended once more, the safe side).
inline RecordReading ReadRecords(std::string_view bytes, bool dollarInDoubt) {
    RecordReading reading;
    const auto fault = [&](std::size_t at, const std::string& what) {
        if (reading.fault.empty()) {
            reading.fault = what + " at " + std::to_string(at);
        }
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '<' || byte == '>' || byte == '[' || byte == ']' || byte == '#') {
            if (reading.insideRecord) {
                fault(i, std::string("\"") + byte +
                             "\" went into a record the coder was still inside");
            }
            reading.insideRecord = byte != '#';
        } else if (byte == '$') {
            if (!reading.insideRecord && !dollarInDoubt) {
                fault(i, "a \"$\" outside a record");
            }
            reading.insideRecord = false;
        } else if (!reading.insideRecord) {
            fault(i, "a data byte outside a record");
        }
    }
    return reading;
}
