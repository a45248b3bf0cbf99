// SPDX-License-Identifier: GPL-3.0-or-later
// The window classes of the windows the program paints itself (forms, panels).
#pragma once

#include <windows.h>

// Registers the class `name` (window procedure, class style, arrow cursor, no background)
// the first time it is asked for; throws EWindowSystem naming `what` when the system refuses.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style,
                         const char* what);
