// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The coder's line and its clocks: the fixed line settings, the write and drain time-outs,
// and the line's own time for a number of bytes.

#include <chrono>
#include <cstddef>

// A serial line's settings, as a port opens its device with them (see
// SerialPortBase::OpenDevice).
struct LineSettings {
    int baudRate = 19200;
    int dataBits = 8;                 // 5 to 8
    bool parity = false;              // even parity
    int stopBits = 1;                 // 1 or 2
    bool hardwareFlowControl = false; // RTS/CTS; off, neither CTS nor DSR holds the output
    bool softwareFlowControl = false; // XON/XOFF either way
    bool dtr = false;                 // held active
    bool rts = false;                 // held active (without RTS/CTS flow control)
};

// The coder's line, the one every port opens with: 19200 baud, 8 data bits, no parity, 1
// stop bit, no flow control of any kind, DTR and RTS held inactive. Fixed; never changed
// while the program runs.
inline constexpr LineSettings CoderLine{};

// How long one write may wait for the driver to take its bytes: the write time-out the
// coder's program always had, 100 ms per byte plus 1000 ms per call, so 1100 ms for the
// one byte an upload writes at a time. Every port bounds its writes by it
// (SerialPortBase::WriteStr), and the Win32 port also gives it to the driver.
inline constexpr std::chrono::milliseconds WriteTimeoutPerByte{100};
inline constexpr std::chrono::milliseconds WriteTimeoutPerCall{1000};
inline constexpr std::chrono::milliseconds WriteTimeout(int bytes) {
    return WriteTimeoutPerCall + WriteTimeoutPerByte * bytes;
}

// How often a wait on the line looks at the driver's queue: at 19200 baud a byte takes about
// half a millisecond, so every few milliseconds follows it closely without spinning.
inline constexpr std::chrono::milliseconds QueuePollInterval{5};

// How long a close waits for bytes still in the driver to leave the line.
inline constexpr std::chrono::milliseconds DrainTimeout{2000};

// Once that wait has given up, how long the driver's own close may still hold the program
// (the kernel's closing wait is 30 s on most serial drivers); what it holds then is thrown
// away.
inline constexpr std::chrono::milliseconds ClosingBound{1000};

// Bits on the line for one byte: start bit, data bits, stop bit(s).
inline constexpr int LineBitsPerByte = 1 + CoderLine.dataBits + CoderLine.stopBits;
// The most the line can carry: 1920 bytes a second at 19200 baud, whatever a driver says.
inline constexpr int LineBytesPerSecond = CoderLine.baudRate / LineBitsPerByte;

// The time the line needs for `bytes` bytes, rounded up to the microsecond.
inline constexpr std::chrono::microseconds LineTime(std::size_t bytes) {
    constexpr std::size_t bitsPerSecond = CoderLine.baudRate;
    return std::chrono::microseconds((bytes * LineBitsPerByte * 1'000'000 + bitsPerSecond - 1) /
                                     bitsPerSecond);
}

// Where the driver says nothing of its queue (its count reads 0 throughout), only the clock
// speaks, and it must allow for a line up to 2 % slower than its baud rate and for the
// bytes the adapter's own transmit buffer holds before the line takes them.
inline constexpr int SlowLinePercent = 2;
inline constexpr std::size_t AdapterBufferBytes = 16;

// The time a line up to SlowLinePercent slower than its rate may need for `bytes` bytes.
inline constexpr std::chrono::microseconds AtSlowRate(std::size_t bytes) {
    const auto nominal = LineTime(bytes).count();
    return std::chrono::microseconds((nominal * 100 + (100 - SlowLinePercent) - 1) /
                                     (100 - SlowLinePercent));
}

// The time such a line may need for `bytes` bytes: at 98 % of the rate, and the adapter's
// buffer on top.
inline constexpr std::chrono::microseconds SlowLineTime(std::size_t bytes) {
    return AtSlowRate(bytes) + LineTime(bytes < AdapterBufferBytes ? bytes : AdapterBufferBytes);
}

// How many bytes the line can have carried in `elapsed`, rounded down.
inline constexpr std::size_t LineBytesIn(std::chrono::microseconds elapsed) {
    if (elapsed.count() <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(elapsed.count()) * CoderLine.baudRate /
           (LineBitsPerByte * std::size_t{1'000'000});
}

// How many bytes even the slowest line of SlowLineTime has carried in `elapsed`, rounded
// down.
inline constexpr std::size_t SlowLineBytesIn(std::chrono::microseconds elapsed) {
    const auto atSpeed = elapsed - LineTime(AdapterBufferBytes);
    if (atSpeed.count() <= 0) {
        return 0;
    }
    return LineBytesIn(atSpeed * (100 - SlowLinePercent) / 100);
}
