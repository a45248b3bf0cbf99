/*
 * Tells whether standard error is a terminal by asking isatty about its descriptor.
 */
#include "terminal.h"

#include <unistd.h>

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
