// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources.h"

#include <cstring>

// Until the resource script lands, the program has no pictures and no icon of its own.
const int ProgramIconId = 1;

HBITMAP LoadPicture(HINSTANCE, const char*) {
    return nullptr;
}
