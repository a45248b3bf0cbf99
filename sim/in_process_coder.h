// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated coder inside the program: a port of its own (a SerialDevice) whose driver
// queue drains at the coder's line speed into the coder's parser. Standard library only, so
// that every platform's window can offer it without a driver or a pseudo-terminal.

#include "coder_parser.h"
#include "sim_event.h"

#include "core/serial_port_base.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A coder on a line of its own. Open() gives the port its device: a driver with an output
// queue of Options::driverBuffer bytes that the line carries away one byte per 10 bit times
// at 19200 baud, with an exact count of the bytes not yet sent, a drain that waits for the
// line and a write that waits (within its time-out) while the queue is full. What leaves
// the queue is read by the same parser as the simulator on a pseudo-terminal, and reported
// as the same events.
//
// Opening the device sets the coder's line (a Line event); closing it throws away what is
// still queued, ends a record left open (Cut::LineGone) and is reported as a PortClosed
// event, after every event of the bytes sent before it.
//
// Threads: a thread of the coder's own carries the line and runs the event callback, in
// line order, with no lock held; the callback may call Events() or Received(), but must not
// close a device (the close waits until the callback has had its report). The device
// may be used from any one thread at a time, like a serial port. The coder must outlive its
// device's last call; a device left open when the coder goes fails from then on as a
// device that has gone.
class InProcessCoder {
public:
    struct Options {
        std::size_t driverBuffer = 4096;
        // A record with no byte for longer than this is cut short; zero turns it off.
        std::chrono::milliseconds recordSilence{550};
    };
    using EventCallback = std::function<void(const SimEvent&)>;

    InProcessCoder();
    explicit InProcessCoder(Options options);
    ~InProcessCoder();
    InProcessCoder(const InProcessCoder&) = delete;
    InProcessCoder& operator=(const InProcessCoder&) = delete;

    // Set before the first Open(); the callback runs on the coder's thread.
    void SetEventCallback(EventCallback callback);

    // The device of the port named `name` (the name its errors carry), its line set to
    // `line` (its bytes still leave at the coder's own rate). Throws EComPort (Kind::InUse)
    // while another device of this coder is open.
    std::unique_ptr<SerialDevice> Open(const std::string& name,
                                       const LineSettings& line = CoderLine);

    std::vector<SimEvent> Events() const;
    // Waits until at least `count` events (of `kind` only, when given) have been reported
    // through the callback; false when the time-out ran out first.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds timeout,
                       std::optional<SimEvent::Kind> kind = std::nullopt) const;
    // Every byte that has come off the line so far, in order.
    std::string Received() const;

    // Stops the line (nothing leaves the queue) or lets it run again: a stalled line, for
    // the tests of what the port does then.
    void StallLine(bool stalled);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
