// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The designed look on Win32: dots per inch, scaled geometry, fonts and colours as GDI
// objects; its Qt twin is qt/ui/controls/look.h.

#include "core/colors.h"
#include "forms_table.h"

#include <windows.h>

#include <string>

// The windows were designed in pixels of a 96-dpi screen, with Windows fonts and colours
// named as the designer names them. This is where those designs become GDI objects.

// The dots per inch of `window`'s screen (96 where the system cannot say).
UINT DpiOf(HWND window);

// A designed length in pixels at `dpi`.
inline int Scaled(int designed, UINT dpi) {
    return MulDiv(designed, static_cast<int>(dpi), 96);
}
RECT ScaledRect(const forms::Rect& designed, UINT dpi);

// A designed colour by name: the fixed ones ("clMaroon", "clNavy", "clWhite", "clGray") and
// the scheme colours ("clBtnFace", "clInfoBk", "clBtnShadow", "clBtnHighlight",
// "clWindowText") from the system. `fallback` when the name is empty or unknown.
COLORREF NamedColor(const char* name, COLORREF fallback);

// 0x00BBGGRR is the layout of COLORREF too.
inline COLORREF ToColorRef(TColor color) {
    return RGB(RedOf(color), GreenOf(color), BlueOf(color));
}

// A font of the design: family, character height in pixels at 96 dpi, bold, italic, with
// the East European character set. The caller owns it (DeleteObject).
HFONT DesignedFont(const char* family, int height, bool bold, bool italic, UINT dpi);
HFONT DesignedFont(const forms::Control& control, UINT dpi);

// A font and the one thing done with it, released when it goes.
class FontHandle {
public:
    FontHandle() = default;
    explicit FontHandle(HFONT font) : m_font(font) {}
    ~FontHandle() { Reset(); }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
    FontHandle(FontHandle&& other) noexcept : m_font(other.m_font) { other.m_font = nullptr; }
    FontHandle& operator=(FontHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_font = other.m_font;
            other.m_font = nullptr;
        }
        return *this;
    }
    HFONT Get() const { return m_font; }

private:
    void Reset() {
        if (m_font != nullptr) {
            DeleteObject(m_font);
            m_font = nullptr;
        }
    }
    HFONT m_font = nullptr;
};

// Fills a box with a plain colour.
void FillBox(HDC dc, int left, int top, int width, int height, COLORREF color);

// DrawTextW flags for a designed alignment, one line.
UINT DrawTextFlags(unsigned alignment);
