// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program in a console of its own, sends it Ctrl-C after a while, and ends with its
// exit code: what a user's Ctrl-C does to ctcss-upload.exe. (Wine 8 sends no Ctrl-Break
// through GenerateConsoleCtrlEvent; tests/win32/console_stops_test.cpp tries that one.)
//
// Usage: console_event.exe DELAY_MS PROGRAM [ARGS...]
// The event goes to every process of the console, this one included, which lets it pass.
// Exit 125 when the program could not be started or the event not sent, 124 when the
// program did not end within 60 s.

#include "tests/win32/child_exit.h"
#include "win32/common/text.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI LetItPass(DWORD) {
    return TRUE; // this process stays; the program decides for itself
}

// The command line of the program: its arguments quoted as CommandLineToArgvW reads them.
std::wstring CommandLine(int argc, wchar_t** argv, int first) {
    std::wstring line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty()) {
            line += L' ';
        }
        line += L'"';
        for (const wchar_t* c = argv[i]; *c != 0; ++c) {
            if (*c == L'"') {
                line += L'\\';
            }
            line += *c;
        }
        line += L'"';
    }
    return line;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: console_event.exe DELAY_MS PROGRAM [ARGS...]\n", stderr);
        return 125;
    }
    const DWORD delay = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    // A console of its own, which the program shares: control events go only to the
    // processes of a console. The program's output still goes where this one's went.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "console_event.exe: no console: %s\n",
                     SystemTextOrEmpty(GetLastError()).c_str());
        return 125;
    }
    SetStdHandle(STD_ERROR_HANDLE, error);
    SetConsoleCtrlHandler(LetItPass, TRUE);

    std::wstring line = CommandLine(argc, argv, 2);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "console_event.exe: cannot start the program: %s\n",
                     SystemTextOrEmpty(GetLastError()).c_str());
        return 125;
    }
    CloseHandle(process.hThread);
    int status = 0;
    if (WaitForSingleObject(process.hProcess, delay) == WAIT_TIMEOUT) {
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
            std::fprintf(stderr, "console_event.exe: the event was not sent: %s\n",
                         SystemTextOrEmpty(GetLastError()).c_str());
            status = 125;
        }
    } else {
        std::fputs("console_event.exe: the program ended before the event\n", stderr);
        status = 125;
    }
    const int code = ChildExit(process.hProcess, "console_event.exe");
    return status != 0 && code != 124 ? status : code;
}
