// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 port light's painting, lit and dark.

#include "com_led.h"

#include <algorithm>

void TComLed::SetLit(bool lit) {
    if (lit != m_lit) {
        m_lit = lit;
        Invalidate();
    }
}

void TComLed::Paint(HDC dc) {
    // A dark rim around a green dome, bright when lit and olive-dark when not, with a small
    // glint towards the top left.
    const RECT& box = Bounds();
    const int inset = std::max(1, static_cast<int>(box.right - box.left) / 8);
    const RECT body{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
    const COLORREF dome = m_lit ? RGB(0x00, 0xD8, 0x00) : RGB(0x20, 0x48, 0x20);
    const COLORREF glint = m_lit ? RGB(0xB0, 0xFF, 0xB0) : RGB(0x48, 0x68, 0x48);

    HPEN rim = CreatePen(PS_SOLID, 1, RGB(0x30, 0x30, 0x30));
    HBRUSH fill = CreateSolidBrush(dome);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Ellipse(dc, body.left, body.top, body.right, body.bottom);

    const int w = body.right - body.left;
    const int h = body.bottom - body.top;
    HBRUSH shine = CreateSolidBrush(glint);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, shine);
    Ellipse(dc, body.left + w / 5, body.top + h / 5, body.left + w / 5 + w / 4,
            body.top + h / 5 + h / 4);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(shine);
    DeleteObject(fill);
    DeleteObject(rim);
}
