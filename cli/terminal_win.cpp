// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal, and the stop signals, on Windows: the console's
// Ctrl-C, Ctrl-Break and close.

#include "terminal.h"

#include <windows.h>

#include <atomic>

namespace {

// The first console event that asked the program to stop, plus one; 0 while none has.
std::atomic<DWORD> caughtEvent{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    DWORD none = 0;
    if (!caughtEvent.compare_exchange_strong(none, event + 1)) {
        static constexpr char text[] =
            "ctcss-upload: stopped at once by a second signal; the coder may still be inside "
            "the upload that was under way: switch it off and on, then send the file again\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, nullptr);
        ExitProcess(130);
    }
    if (event == CTRL_CLOSE_EVENT) {
        // The system ends the program once this returns, or after its own few seconds: the
        // upload has until then to end its record. The program's own end ends this wait.
        Sleep(INFINITE);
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
    switch (caughtEvent.load()) {
    case 0:
        return std::nullopt;
    case CTRL_C_EVENT + 1:
        return StopRequest{"Ctrl-C", 130};
    case CTRL_BREAK_EVENT + 1:
        return StopRequest{"Ctrl-Break", 130};
    default:
        return StopRequest{"the console's close", 130};
    }
}
