// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the demo window lists, written once for both windows: the simulated coder's events,
// read together with the program's own port opening and closing, in the window's Hungarian
// (the events' own English text is the terminal simulator's).

#include "sim_event.h"

#include <optional>
#include <string>

// The lines of the demo window. A coder on a pseudo-terminal sees the close of the program's
// port only as a change of the line settings (the close puts back what was set before the
// program opened it), which it would list as "line: 38400 ..."; a user reads that as the
// line the coder is on. So a change of the settings while the port is closed is listed as
// "a port bezárult", once, and so is the in-process coder's own report of the close.
class DemoLog {
public:
    // The first line: the port the coder waits on.
    static std::string PortLine(const std::string& port);

    // The line to list for an event of the coder; nothing when it says nothing new.
    std::optional<std::string> Event(const SimEvent& event);

    // The program's port has opened (true) or closed (false); told before any event the
    // coder reports of it.
    void PortOpened(bool open);

private:
    std::optional<std::string> Closed();

    bool m_open = false;
    // Nothing to say about a close before the port first opens, nor twice.
    bool m_closeSaid = true;
};
