// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program in a console of its own, sends it Ctrl-C after a while, and ends with its
// exit code: what a user's Ctrl-C does to ctcss-upload.exe. (Wine 8 sends no Ctrl-Break
// through GenerateConsoleCtrlEvent; tests/win32/console_stops_test.cpp tries that one.)
//
// Usage: console_event.exe DELAY_MS PROGRAM [ARGS...]
//        console_event.exe --when FILE TEXT PROGRAM [ARGS...]
// The event comes DELAY_MS after the program's start, or as soon as FILE holds TEXT (a log
// that the far end of the line writes as bytes come: the event then comes during the
// upload, however long the program took to start). It goes to every process of the
// console, this one included, which lets it pass.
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

// Whether the file at `path` holds `text` (read as bytes, at most its first 1 MB).
bool FileHolds(const wchar_t* path, const std::string& text) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string content(1 << 20, '\0');
    DWORD got = 0;
    const BOOL read =
        ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
    CloseHandle(file);
    content.resize(read ? got : 0);
    return content.find(text) != std::string::npos;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const bool when = argc > 1 && std::wstring(argv[1]) == L"--when";
    const int first = when ? 4 : 2;
    if (argc <= first) {
        std::fputs("usage: console_event.exe DELAY_MS|--when FILE TEXT PROGRAM [ARGS...]\n",
                   stderr);
        return 125;
    }
    const DWORD delay = when ? 60000 : static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    const std::string awaited = when ? WideToUtf8(argv[3]) : std::string();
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

    std::wstring line = CommandLine(argc, argv, first);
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
    DWORD waited = WAIT_TIMEOUT;
    if (when) {
        const ULONGLONG deadline = GetTickCount64() + delay;
        while (!FileHolds(argv[2], awaited) && GetTickCount64() < deadline &&
               (waited = WaitForSingleObject(process.hProcess, 1)) == WAIT_TIMEOUT) {
        }
    } else {
        waited = WaitForSingleObject(process.hProcess, delay);
    }
    if (waited == WAIT_TIMEOUT) {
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
