// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 bevel's painting.

#include "bevel.h"

#include "look.h"

// Draws four one-pixel strips just inside the bounds. The highlight strips come last, so the top
// right and bottom left corners, shared with the shadow, end up light.
void TBevel::Paint(HDC dc) {
    const RECT& r = Bounds();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    FillBox(dc, r.left, r.top, width, 1, shadow);
    FillBox(dc, r.left, r.top, 1, height, shadow);
    FillBox(dc, r.right - 1, r.top, 1, height, highlight);
    FillBox(dc, r.left, r.bottom - 1, width, 1, highlight);
}
