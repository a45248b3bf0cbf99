// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program knows of a serial driver beyond what the driver itself reports: the bytes
// its hardware holds where the driver's count does not reach, and whether the driver's own
// drain waits for them. Taken from the real drivers' behaviour (docs/kernel-drivers.md).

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
};

// What is known of the driver named `name`; a name not known (or empty) gets no bytes
// outside the count, as a pseudo-terminal has none.
SerialDriver KnownSerialDriver(std::string_view name);
