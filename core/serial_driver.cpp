// SPDX-License-Identifier: GPL-3.0-or-later
// The serial drivers the program knows (see serial_driver.h).
#include "serial_driver.h"

#include <algorithm>
#include <array>

namespace {

struct Known {
    std::string_view name;
    std::size_t uncounted;
    bool drainSeesUncounted;
};

// The sizes are the hardware's as the drivers were seen with (a 16550's FIFO, the adapter
// buffers the CH340 and FT232R were given); a chip with a larger buffer shows the same rule
// with more bytes. cdc-acm's device takes what it is sent into the device itself, so nothing
// is held between the driver and the coder's end.
constexpr std::array KnownDrivers{
    // The 8250 family: the driver's drain waits for the transmitter to empty, its count
    // stops at the FIFO, and its close clears the FIFO.
    Known{"serial8250", 16, true},
    Known{"serial", 16, true}, // 8250 ports found through PNP or PCI
    // ch341: the drain returns once the chip has taken the last packet, before the chip has
    // sent it.
    Known{"ch341", 64, false},
    Known{"ch341-uart", 64, false},
    // ftdi_sio: the drain asks the chip whether its transmitter is empty.
    Known{"ftdi_sio", 128, true},
    Known{"cdc_acm", 0, true},
};

} // namespace

std::size_t SerialDriver::HeldPastDrain(std::size_t written) const {
    return drainSeesUncounted ? 0 : std::min(uncounted, written);
}

std::size_t QueueReading::Waiting(std::size_t written, const SerialDriver& driver) const {
    return std::min(written, static_cast<std::size_t>(std::max(count, 0)) + driver.uncounted);
}

SerialDriver KnownSerialDriver(std::string_view name) {
    for (const Known& known : KnownDrivers) {
        if (known.name == name) {
            return {std::string(name), known.uncounted, known.drainSeesUncounted};
        }
    }
    return {std::string(name), 0, true};
}
