// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the simulated coder reports: the line settings it sees (SimLine) and each thing it
// notices on the line (SimEvent), with the line of text the simulator program prints for it.

#include "core/categories.h"

#include <chrono>
#include <optional>
#include <string>

// The serial line as the coder sees it: what the far end last set on the pseudo-terminal.
struct SimLine {
    int baudRate = 0;     // 0 when the speed has no standard number
    int dataBits = 8;     // 5 to 8
    char parity = 'N';    // 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space
    int stopBits = 1;     // 1 or 2
    bool rtsCts = false;  // hardware flow control
    bool xonXoff = false; // software flow control, either direction

    bool operator==(const SimLine&) const = default;
};

// "19200 8N1, no flow control"
std::string DescribeLine(const SimLine& line);

// One thing the coder noticed on the line.
struct SimEvent {
    enum class Kind {
        Line,         // the line settings changed
        Upload,       // a record: a start mark, data bytes and "$", or cut short before the "$"
        CloseMark,    // "#" outside an upload
        Violation,    // a byte outside an upload that is neither a start mark nor "#", or a
                      // byte other than "$" right after a cut-short record
        RecordClosed, // the "$" that ends a record already reported as cut short
        PortClosed,   // the program closed its port (only a coder inside the program sees it)
    };
    // Why a record ended before its "$" (Upload only).
    enum class Cut {
        None,         // it did not: the "$" came
        LineGone,     // the device vanished (the simulator's end closed)
        LineSetAgain, // the far end set the line (a close restores the old settings, an
                      // open sets them again)
        Silence,      // nothing arrived inside the record for longer than the silence limit
    };

    Kind kind = Kind::Violation;
    // Upload, RecordClosed: the record's category; Violation: the cut-short record's
    // category when the byte came right after one.
    std::optional<CategoryId> category;
    // Upload: the bytes between the start mark and the "$" (or the cut), the "$" itself not
    // included. Violation: the one offending byte.
    std::string data;
    bool endedWithTerminator = false;     // Upload: true for a whole record, false when cut short
    Cut cut = Cut::None;                  // Upload: why it was cut short
    std::chrono::milliseconds silence{0}; // Upload cut by Silence: how long nothing came
    // Line: the new settings. Every other kind: the settings in force while its bytes were
    // written, when lineKnown; when the settings changed around those bytes the simulator
    // cannot tell which ones they went out at, and lineKnown is false.
    SimLine line;
    bool lineKnown = true;
    std::string text; // the line the simulator program prints
};

// The Line event for new settings, worded "line: 19200 8N1, no flow control".
SimEvent LineEvent(const SimLine& line);
