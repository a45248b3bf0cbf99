// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal, and the stop signals, on Windows: the console's
// Ctrl-C, Ctrl-Break and close, and the user's logoff and the system's shutdown.
//
// Only a real Windows machine can confirm (Wine delivers Ctrl-C alone; docs/testing.md keeps
// the same list): Ctrl-Break, the close, the logoff and the shutdown as Windows sends them,
// and whether it calls this handler at a logoff or shutdown at all in a program that loads
// user32.dll, as this one does: its documentation says it does not.

#include "terminal_win.h"
#include "terminal.h"

#include "core/texts_en.h"

#include <windows.h>

#include <atomic>

ConsoleStops::Answer ConsoleStops::Take(unsigned long event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
        return Answer::NotOurs;
    }
    unsigned long none = 0;
    if (!m_caught.compare_exchange_strong(none, event + 1)) {
        return Answer::EndNow;
    }
    // After the close, the logoff and the shutdown the system ends the program as soon as
    // the handler returns (or after its own few seconds): the upload has until then to end
    // its record.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? Answer::Stop : Answer::HoldOn;
}

std::optional<StopRequest> ConsoleStops::Requested() const {
    switch (m_caught.load()) {
    case 0:
        return std::nullopt;
    case CTRL_C_EVENT + 1:
        return StopRequest{"Ctrl-C", 130};
    case CTRL_BREAK_EVENT + 1:
        return StopRequest{"Ctrl-Break", 130};
    case CTRL_LOGOFF_EVENT + 1:
        return StopRequest{"the user's logoff", 130};
    case CTRL_SHUTDOWN_EVENT + 1:
        return StopRequest{"the system's shutdown", 130};
    default:
        return StopRequest{"the console's close", 130};
    }
}

namespace {

ConsoleStops consoleStops;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (consoleStops.Take(event)) {
    case ConsoleStops::Answer::NotOurs:
        return FALSE;
    case ConsoleStops::Answer::EndNow: {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), StoppedAtOnceText, sizeof StoppedAtOnceText - 1,
                  &written, nullptr);
        ExitProcess(130);
    }
    case ConsoleStops::Answer::HoldOn:
        // The program's own end ends this wait.
        Sleep(INFINITE);
        return TRUE;
    case ConsoleStops::Answer::Stop:
        break;
    }
    return TRUE;
}

} // namespace

bool StderrIsTerminal() {
    // A console answers GetConsoleMode; a pipe or a file does not.
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetConsoleMode(handle, &mode) != 0;
}

void CatchStopSignals() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::optional<StopRequest> StopRequested() {
    return consoleStops.Requested();
}
