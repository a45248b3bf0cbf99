// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command line asks of the terminal and the system's signals, answered by each
// platform in its own file (terminal_posix.cpp, terminal_win.cpp).

#include "cli.h"

#include <optional>

// Whether standard error is a terminal, so progress can be drawn as a bar.
bool StderrIsTerminal();

// From here on the signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP and
// SIGQUIT; on Windows Ctrl-C, Ctrl-Break, the console's close, the logoff and the shutdown)
// no longer end it: the first is kept for StopRequested(), so that the upload under way can
// end its record with its "$"; a second ends the program at once, saying so on standard
// error (on Windows only a second Ctrl-C or Ctrl-Break: after a close, logoff or shutdown
// the system ends the program within seconds anyway). SIGPIPE is ignored: a closed
// standard output or error never cuts a record.
void CatchStopSignals();

// The first stop signal caught since CatchStopSignals(); empty while none has come.
std::optional<StopRequest> StopRequested();
