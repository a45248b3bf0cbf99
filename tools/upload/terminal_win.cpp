/*
 * Asks the C runtime about standard error; _isatty reports a character device with any non-zero
 * value.
 */
#include "terminal.h"

#include <cstdio>
#include <io.h>

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}
