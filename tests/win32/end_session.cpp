// SPDX-License-Identifier: GPL-3.0-or-later
// end_session.exe: asks the top-level window titled TITLE what Windows asks at a logoff, and
// then tells it the session ends: WM_QUERYENDSESSION, then WM_ENDSESSION (TRUE), each with
// ENDSESSION_LOGOFF, as the system sends them. Prints "query: N" (the window's answer) and
// "ended" once the window has returned from WM_ENDSESSION, after which Windows would end the
// program. Exit 1 when there is no such window or it does not answer within 30 s.
//
// Usage: end_session.exe TITLE [TRIGGER]
// With TRIGGER (a file's path), it prints "ready" once it has found the window, and sends
// the messages as soon as that file exists: a test can time them to a few milliseconds,
// without waiting for a program to start.
#include "win32/common/text.h"

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: end_session.exe TITLE [TRIGGER]\n", stderr);
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "end_session.exe: no window titled \"%s\"\n",
                     WideToUtf8(argv[1]).c_str());
        return 1;
    }
    if (argc == 3) {
        std::puts("ready");
        std::fflush(stdout);
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount64() > deadline) {
                std::fputs("end_session.exe: the trigger never came\n", stderr);
                return 1;
            }
            Sleep(1);
        }
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000,
                            &answer) == 0) {
        std::fputs("end_session.exe: no answer to WM_QUERYENDSESSION\n", stderr);
        return 1;
    }
    std::printf("query: %d\n", static_cast<int>(answer));
    std::fflush(stdout);
    if (SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000,
                            &answer) == 0) {
        std::fputs("end_session.exe: WM_ENDSESSION did not return\n", stderr);
        return 1;
    }
    std::puts("ended");
    return 0;
}
