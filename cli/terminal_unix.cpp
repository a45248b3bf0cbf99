// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal.h"

#include <unistd.h>

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
