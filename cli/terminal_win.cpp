// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal, on Windows: whether it is a console.

#include "terminal.h"

#include <windows.h>

bool StderrIsTerminal() {
    // A console answers GetConsoleMode; a pipe or a file does not.
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetConsoleMode(handle, &mode) != 0;
}
