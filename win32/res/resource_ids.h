// SPDX-License-Identifier: GPL-3.0-or-later
// Resource ids of the Windows programs (read by the resource compiler too: #defines only).
#pragma once

// The program's icon, every size from res/icon-*.png (LoadImageW with IMAGE_ICON picks one).
#define IDI_PROGRAM 1

// The background pictures of the two windows, as PNG in RCDATA (LoadPicture decodes them):
// res/main-background.bmp behind the main window, res/info-background.bmp behind the info
// window. Only ctcss-coder.exe carries them.
#define IDB_MAIN_BACKGROUND 101
#define IDB_INFO_BACKGROUND 102
