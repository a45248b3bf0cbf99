// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's one question to the terminal, answered by each platform in its own file
// (terminal_unix.cpp, terminal_win.cpp).

// Whether standard error is a terminal, so progress can be drawn as a bar.
bool StderrIsTerminal();
