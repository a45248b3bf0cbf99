// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The line settings a termios structure holds (POSIX), read as the coder sees them: the
// simulated coder reads the far end's settings this way, and so does the tests' driver
// emulation.

#include "sim_event.h"

#include <termios.h>

// The speed a termios speed code stands for; 0 for B0 and for a code with no standard number.
int BaudOfSpeed(speed_t speed);

// The output speed, data bits, parity (mark and space included), stop bits
// and flow control of `settings`.
SimLine LineOfTermios(const termios& settings);
