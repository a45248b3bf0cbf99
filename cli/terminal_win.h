// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The console's control events as ctcss-upload.exe takes them (terminal_win.cpp), apart from
// the handler the system calls, so that each event can be tried without the system's.

#include "cli.h"

#include <atomic>
#include <optional>

class ConsoleStops {
public:
    enum class Answer {
        NotOurs, // not a stop: the next handler (the system's) decides
        Stop,    // Ctrl-C, Ctrl-Break: kept; the upload under way ends its record
        HoldOn,  // the close, the logoff, the shutdown: kept, and the handler must not
                 // return, since the system ends the program as soon as it does
        EndNow,  // a second stop: the program ends at once
    };
    // What to do with the console control event `event` (CTRL_C_EVENT, ...).
    Answer Take(unsigned long event);
    // The first stop taken; empty while none has been.
    std::optional<StopRequest> Requested() const;

private:
    std::atomic<unsigned long> m_caught{0}; // the first stop's event plus one
};
