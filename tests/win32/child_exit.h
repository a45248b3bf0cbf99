// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The end of a program a test helper started: its exit code, or 124 (and it is ended) when
// it did not end within 60 s, which `who` then says on standard error. Closes the handle.

#include <windows.h>

#include <cstdio>

inline int ChildExit(HANDLE process, const char* who) {
    if (WaitForSingleObject(process, 60000) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "%s: the program did not end within 60 s\n", who);
        TerminateProcess(process, 124);
        CloseHandle(process);
        return 124;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}
