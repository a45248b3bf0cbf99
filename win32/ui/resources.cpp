// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources.h"

#include "resource_ids.h"

#include <cstring>

const int ProgramIconId = IDI_PROGRAM;

HBITMAP LoadPicture(HINSTANCE instance, const char* fileName) {
    int id = 0;
    if (std::strcmp(fileName, "main-background.bmp") == 0) {
        id = IDB_MAIN_BACKGROUND;
    } else if (std::strcmp(fileName, "info-background.bmp") == 0) {
        id = IDB_INFO_BACKGROUND;
    } else {
        return nullptr;
    }
    // A device-independent section, so stretching works from the picture's own colours.
    return static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}
