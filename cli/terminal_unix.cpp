// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal, on POSIX systems (isatty).

#include "terminal.h"

#include <unistd.h>

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
