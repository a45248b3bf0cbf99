// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures and icons compiled into the Qt program; its Win32 twin is
// win32/ui/resources.h.

// Registers the pictures and icons compiled into the program. Safe to call more than once.
void InitResources();
