// SPDX-License-Identifier: GPL-3.0-or-later
// without_handles.exe: starts a program with no console and no standard handles at all, as a
// service or a scheduled task may start ctcss-upload.exe, and ends with its exit code (125
// when it could not be started, 124 when it did not end within 60 s).
//
// Usage: without_handles.exe PROGRAM [ARGS...]
#include "tests/win32/child_exit.h"
#include "win32/common/text.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: without_handles.exe PROGRAM [ARGS...]\n", stderr);
        return 125;
    }
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES; // all three left null
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "without_handles.exe: cannot start the program: %s\n",
                     SystemTextOrEmpty(GetLastError()).c_str());
        return 125;
    }
    CloseHandle(process.hThread);
    return ChildExit(process.hProcess, "without_handles.exe");
}
