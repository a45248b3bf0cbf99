#pragma once

#include "core/categories.h"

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
        Line,      // the line settings changed
        Upload,    // a start mark, data bytes and "$" (or the line closed before the "$")
        CloseMark, // "#" outside an upload
        Violation, // a byte outside an upload that is neither a start mark nor "#"
    };

    Kind kind = Kind::Violation;
    std::optional<CategoryId> category; // Upload only
    // Upload: the bytes between the start mark and the "$", the "$" itself not included.
    // Violation: the one offending byte.
    std::string data;
    bool endedWithTerminator = false; // Upload: false when the line closed first
    SimLine line;                     // Line only: the new settings
    std::string text;                 // the line the simulator program prints
};
