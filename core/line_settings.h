// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// The coder's line: 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control of
// any kind, DTR and RTS held inactive. Fixed; never changed while the program runs.
struct LineSettings {
    int baudRate = 19200;
    int dataBits = 8;
    bool parity = false;
    int stopBits = 1;
    bool hardwareFlowControl = false; // CTS/DSR output flow control
    bool softwareFlowControl = false; // XON/XOFF either way
    bool dtr = false;
    bool rts = false;
};

inline constexpr LineSettings CoderLine{};

// 100 ms per byte plus 1000 ms per write call.
inline constexpr std::chrono::milliseconds WriteTimeoutPerByte{100};
inline constexpr std::chrono::milliseconds WriteTimeoutPerCall{1000};
inline constexpr std::chrono::milliseconds WriteTimeout(int bytes) {
    return WriteTimeoutPerCall + WriteTimeoutPerByte * bytes;
}

// How long a close waits for bytes still in the driver to leave the line.
inline constexpr std::chrono::milliseconds DrainTimeout{2000};
