// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal, and the stop signals, on Windows: the console's
// Ctrl-C, Ctrl-Break and close, and the user's logoff and the system's shutdown.
//
// Windows tells a program that loads user32.dll, as this one does (for SetupAPI's port
// list), of a logoff or shutdown only through its windows, never through the console
// handler: so the program keeps a hidden top-level window on a thread of its own, which
// answers WM_QUERYENDSESSION and WM_ENDSESSION. (A message-only window would not do: the
// system's broadcasts pass it by.) Both routes lead to the same stop.
//
// Only a real Windows machine can confirm (Wine delivers Ctrl-C alone; docs/testing.md keeps
// the same list): Ctrl-Break, the close, the logoff and the shutdown as Windows sends them,
// and how long it waits at a logoff or shutdown for a program still ending its record.

#include "terminal_win.h"
#include "terminal.h"

#include "core/texts_en.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

ConsoleStops::Answer ConsoleStops::Take(unsigned long event) {
    const bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (!key && event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT &&
        event != CTRL_SHUTDOWN_EVENT) {
        return Answer::NotOurs;
    }
    unsigned long none = 0;
    if (!m_caught.compare_exchange_strong(none, event + 1)) {
        // A second key is the user who will not wait. A close, logoff or shutdown ends the
        // program in a few seconds whatever it does: the record being ended has until then.
        return key ? Answer::EndNow : Answer::HoldOn;
    }
    // After the close, the logoff and the shutdown the system ends the program as soon as
    // the handler returns (or after its own few seconds): the upload has until then to end
    // its record.
    return key ? Answer::Stop : Answer::HoldOn;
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

// Set at the program's exit (atexit), when it has said how the run ended and ended its
// record; and by the window once its answer to WM_ENDSESSION has gone back.
HANDLE programEnding = nullptr;
HANDLE sessionAnswered = nullptr;
std::atomic<bool> holdingTheSession{false};

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        // Yes: the upload is stopped only once the session does end (WM_ENDSESSION).
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            holdingTheSession = true;
            consoleStops.Take((lParam & ENDSESSION_LOGOFF) != 0 ? CTRL_LOGOFF_EVENT
                                                                : CTRL_SHUTDOWN_EVENT);
            // Windows ends the program once this returns, so not before the upload under way
            // has ended its record and the program has said so; Windows' own time-out is
            // the bound, as for the console's close.
            WaitForSingleObject(programEnding, INFINITE);
            ReplyMessage(0);
            SetEvent(sessionAnswered);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

DWORD WINAPI WatchTheSession(void* madeEvent) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = OnSessionMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = SessionWindowClass;
    // Top-level and never shown. Without it (no desktop to make it on) the console handler
    // is all there is.
    const bool made = RegisterClassExW(&windowClass) != 0 &&
                      CreateWindowExW(0, SessionWindowClass, L"ctcss-upload", WS_OVERLAPPED, 0, 0,
                                      0, 0, nullptr, nullptr, instance, nullptr) != nullptr;
    SetEvent(static_cast<HANDLE>(madeEvent));
    if (!made) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

void LetTheSessionEnd() {
    SetEvent(programEnding);
    // The answer goes back before the process ends, which would otherwise leave the sender
    // without one; it is the window's next step, so the bound is never reached.
    if (holdingTheSession) {
        WaitForSingleObject(sessionAnswered, 5000);
    }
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
    programEnding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    sessionAnswered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (programEnding == nullptr || sessionAnswered == nullptr ||
        std::atexit(LetTheSessionEnd) != 0) {
        return;
    }
    // The window has a thread of its own, which keeps the upload's thread free of its
    // messages. The upload waits until the window is there, so that a session's end during it
    // is heard: on Windows that is at once; under Wine the first window of a session waits for
    // Wine's desktop process. After 2 s without it the upload goes on with the console
    // handler alone.
    const HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (made == nullptr) {
        return;
    }
    if (const HANDLE thread = CreateThread(nullptr, 0, WatchTheSession, made, 0, nullptr)) {
        WaitForSingleObject(made, 2000);
        CloseHandle(thread);
    }
    // Left open: the window's thread may still set it.
}

std::optional<StopRequest> StopRequested() {
    return consoleStops.Requested();
}
