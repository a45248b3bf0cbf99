// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 look: the screen's dots per inch, the designed geometry scaled to it, the
// designer's named colours, fonts and text flags.

#include "look.h"

#include "win32/common/text.h"

#include <optional>
#include <string_view>
#include <variant>

// Turns designs made for 96 dpi into GDI values: lengths and fonts are scaled by a dpi such as
// DpiOf finds, colour names become COLORREFs, and alignment bits become DrawTextW flags. Nothing
// is cached here but the address of GetDpiForWindow, so callers ask again after a change of dpi.
UINT DpiOf(HWND window) {
    // GetDpiForWindow exists from Windows 10 1607 on; before, the screen's one setting holds.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    UINT dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    return dpi != 0 ? dpi : 96;
}

RECT ScaledRect(const forms::Rect& designed, UINT dpi) {
    const int left = Scaled(designed.x, dpi);
    const int top = Scaled(designed.y, dpi);
    // Width and height are scaled on their own, so equal designed sizes stay equal wherever they
    // lie. At 120 dpi, x 10 and width 10 each become 13, giving a right edge of 26, where scaling
    // 20 directly would give 25.
    return RECT{left, top, left + Scaled(designed.width, dpi), top + Scaled(designed.height, dpi)};
}

COLORREF NamedColor(const char* name, COLORREF fallback) {
    const std::optional<DesignColor> color =
        DesignColorNamed(name == nullptr ? std::string_view() : std::string_view(name));
    if (!color) {
        return fallback;
    }
    if (const TColor* fixed = std::get_if<TColor>(&*color)) {
        return ToColorRef(*fixed);
    }
    // Scheme colours are read from the system at each call, so a later call follows a changed
    // scheme.
    switch (std::get<SchemeColor>(*color)) {
    case SchemeColor::BtnFace:
        return GetSysColor(COLOR_BTNFACE);
    case SchemeColor::InfoBk:
        return GetSysColor(COLOR_INFOBK);
    case SchemeColor::BtnShadow:
        return GetSysColor(COLOR_BTNSHADOW);
    case SchemeColor::BtnHighlight:
        return GetSysColor(COLOR_BTNHIGHLIGHT);
    case SchemeColor::WindowText:
        return GetSysColor(COLOR_WINDOWTEXT);
    }
    return fallback;
}

HFONT DesignedFont(const char* family, int height, bool bold, bool italic, UINT dpi) {
    // A negative height asks for the character height, as the designer gives it.
    const std::wstring face = Utf8ToWide(family);
    // A height of 16 at 144 dpi is passed as -24.
    return CreateFontW(-Scaled(height, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                       italic ? TRUE : FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       face.c_str());
}

HFONT DesignedFont(const forms::Control& control, UINT dpi) {
    return DesignedFont(control.fontFamily, control.fontHeight, control.bold, control.italic, dpi);
}

UINT DrawTextFlags(unsigned alignment) {
    // DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE; DT_NOPREFIX draws an
    // ampersand as itself. With no alignment bit set the text stays left and top, and centring
    // wins if both bits of a direction are set.
    UINT flags = DT_SINGLELINE | DT_NOPREFIX;
    if (alignment & forms::AlignHCenter) {
        flags |= DT_CENTER;
    } else if (alignment & forms::AlignRight) {
        flags |= DT_RIGHT;
    }
    if (alignment & forms::AlignVCenter) {
        flags |= DT_VCENTER;
    } else if (alignment & forms::AlignBottom) {
        flags |= DT_BOTTOM;
    }
    return flags;
}

void FillBox(HDC dc, int left, int top, int width, int height, COLORREF color) {
    const RECT r{left, top, left + width, top + height};
    SetBkColor(dc, color);
    // With no text, ETO_OPAQUE just fills the rectangle with the background colour, so no brush
    // has to be made and deleted. The DC keeps that background colour afterwards.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}
