// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Win32 windows take from the program's resources: the icon and the background
// pictures. Its Qt twin is qt/ui/resources.h.

#include <windows.h>

// The program's icon among its resources.
extern const int ProgramIconId;

// A background picture of the design ("main-background.bmp") from the program's resources;
// nullptr when the program has no such picture (the window then shows its colour).
HBITMAP LoadPicture(HINSTANCE instance, const char* fileName);
