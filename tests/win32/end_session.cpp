// SPDX-License-Identifier: GPL-3.0-or-later
// end_session.exe: asks the top-level window NAME what Windows asks at a logoff, and then
// tells it the session ends: WM_QUERYENDSESSION, then WM_ENDSESSION (TRUE), each with
// ENDSESSION_LOGOFF, as the system sends them. Prints "query: N" (the window's answer) and
// "ended" once the window has returned from WM_ENDSESSION, after which Windows would end the
// program. Exit 1 when no such window comes within 60 s or it does not answer within 30 s.
//
// Usage: end_session.exe [--class] [--shutdown] [--cancel] NAME [TRIGGER]
//   --class     NAME is the window's class, not its title (a hidden window has no title
//               a user would know)
//   --shutdown  the system shuts down: lParam 0 in place of ENDSESSION_LOGOFF
//   --cancel    the session goes on after all: WM_ENDSESSION with FALSE
// With TRIGGER (a file's path), it prints "looking" as it starts and "ready" once it has
// found the window, and sends the messages as soon as that file exists: a test can time them
// to a few milliseconds, without waiting for a program to start.
#include "win32/common/text.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    bool byClass = false;
    LPARAM reason = ENDSESSION_LOGOFF;
    WPARAM ending = TRUE;
    int first = 1;
    for (; first < argc && std::wcsncmp(argv[first], L"--", 2) == 0; ++first) {
        if (std::wcscmp(argv[first], L"--class") == 0) {
            byClass = true;
        } else if (std::wcscmp(argv[first], L"--shutdown") == 0) {
            reason = 0;
        } else if (std::wcscmp(argv[first], L"--cancel") == 0) {
            ending = FALSE;
        } else {
            first = argc; // an option we do not know: the usage
        }
    }
    if (argc - first != 1 && argc - first != 2) {
        std::fputs("usage: end_session.exe [--class] [--shutdown] [--cancel] NAME [TRIGGER]\n",
                   stderr);
        return 2;
    }
    const wchar_t* name = argv[first];
    const wchar_t* trigger = argc - first == 2 ? argv[first + 1] : nullptr;
    if (trigger != nullptr) {
        std::puts("looking");
        std::fflush(stdout);
    }
    // The window may belong to a program that is still starting.
    const ULONGLONG found = GetTickCount64() + 60000;
    HWND window = nullptr;
    while ((window = byClass ? FindWindowW(name, nullptr) : FindWindowW(nullptr, name)) ==
           nullptr) {
        if (GetTickCount64() > found) {
            std::fprintf(stderr, "end_session.exe: no window %s \"%s\"\n",
                         byClass ? "of the class" : "titled", WideToUtf8(name).c_str());
            return 1;
        }
        Sleep(1);
    }
    if (trigger != nullptr) {
        std::puts("ready");
        std::fflush(stdout);
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (GetFileAttributesW(trigger) == INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount64() > deadline) {
                std::fputs("end_session.exe: the trigger never came\n", stderr);
                return 1;
            }
            Sleep(1);
        }
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, 30000, &answer) ==
        0) {
        std::fputs("end_session.exe: no answer to WM_QUERYENDSESSION\n", stderr);
        return 1;
    }
    std::printf("query: %d\n", static_cast<int>(answer));
    std::fflush(stdout);
    if (SendMessageTimeoutW(window, WM_ENDSESSION, ending, reason, SMTO_NORMAL, 30000, &answer) ==
        0) {
        std::fputs("end_session.exe: WM_ENDSESSION did not return\n", stderr);
        return 1;
    }
    std::puts("ended");
    return 0;
}
