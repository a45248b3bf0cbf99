// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether standard error is a terminal, so progress can be drawn as a bar.
bool StderrIsTerminal();
