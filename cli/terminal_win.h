// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ends ctcss-upload.exe takes as stops (terminal_win.cpp): the console's control events,
// and the session's end as a hidden window of its own hears it. They are kept apart from
// the handlers the system calls, so that each can be tried without the system's.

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
        EndNow,  // Ctrl-C or Ctrl-Break after a stop: the program ends at once
    };
    // What to do with the console control event `event` (CTRL_C_EVENT, ...). The session's
    // end heard by the window comes here as CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT.
    Answer Take(unsigned long event);
    // The first stop taken; empty while none has been.
    std::optional<StopRequest> Requested() const;

private:
    std::atomic<unsigned long> m_caught{0}; // the first stop's event plus one
};

// The class of the hidden window through which ctcss-upload.exe hears the session's end.
inline constexpr wchar_t SessionWindowClass[] = L"ctcss-upload session";
