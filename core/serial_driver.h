// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's rules for what a serial driver reports: what a reading of its count says, and
// what the program knows of the driver beyond that (the bytes its hardware holds where the
// count does not reach, and whether the driver's own drain waits for them), taken from the
// real drivers' behaviour (docs/kernel-drivers.md). The drain (drain.h) waits by them.

#include <cstddef>
#include <string>
#include <string_view>

struct SerialDriver {
    // The system's name of the driver ("ch341-uart", "serial8250"); empty when not known.
    std::string name;
    // Bytes the hardware may hold that the driver's count of bytes not yet sent no longer
    // shows: a UART's transmit FIFO, a USB adapter's own buffer. A byte the count has let go
    // may still be there, and a flush of the driver does not reach it.
    std::size_t uncounted = 0;
    // The driver's own drain waits for those bytes too (it asks the hardware whether its
    // transmitter is empty); otherwise it returns while they are still going out.
    bool drainSeesUncounted = true;

    // Of `written` bytes since the driver last confirmed that it had sent everything, how
    // many its hardware may still hold once it has: what it holds beyond the count, where
    // its drain does not see them.
    std::size_t HeldPastDrain(std::size_t written) const;
};

// One reading of a driver's count of bytes written but not yet sent, as the program takes
// it. A count above 0 shows that the driver counts: its word on the queue is evidence. 0
// reads empty, and a count below 0 says nothing at all. Beyond the count, the driver's
// hardware may hold bytes of its own (SerialDriver::uncounted).
struct QueueReading {
    int count = 0;

    bool Counted() const { return count > 0; }
    // Of `written` bytes, how many may still be waiting: those counted and what the
    // hardware may hold beyond them.
    std::size_t Waiting(std::size_t written, const SerialDriver& driver) const;
};

// What is known of the driver named `name`; a name not known (or empty) gets no bytes
// outside the count, as a pseudo-terminal has none.
SerialDriver KnownSerialDriver(std::string_view name);
