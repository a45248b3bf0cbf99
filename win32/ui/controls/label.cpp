// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 text label: its caption painted in the designed font, colour and alignment.

#include "label.h"

#include "win32/common/text.h"

// Caption, font and text colour are worked out once here and kept, so a paint only converts the
// background colour. A new caption or visibility marks the box for repainting through the base
// class, and the form later calls Paint. A change of dpi places the box again and rebuilds the
// font, while the caption and text colour stay.
TLabel::TLabel(IControlParent& form, const forms::Control& design)
    : TGraphicControl(form, design), m_text(Utf8ToWide(design.text)),
      m_font(DesignedFont(design, form.Dpi())),
      m_textColor(NamedColor(design.fontColor, GetSysColor(COLOR_WINDOWTEXT))) {}

void TLabel::SetCaption(const std::string& caption) {
    std::wstring text = Utf8ToWide(caption);
    if (text != m_text) {
        m_text = std::move(text);
        Invalidate();
    }
}

void TLabel::SetVisible(bool visible) {
    SetVisibleFlag(visible);
}

void TLabel::Repaint() {
    Invalidate(true);
}

void TLabel::Paint(HDC dc) {
    RECT box = Bounds();
    // Without a designed colour nothing is filled, so whatever was painted beneath shows between
    // the letters.
    if (*Design().color != '\0') {
        FillBox(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
                NamedColor(Design().color, GetSysColor(COLOR_BTNFACE)));
    }
    if (m_text.empty()) {
        return;
    }
    SelectObject(dc, m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_textColor);
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &box,
              DrawTextFlags(Design().alignment));
}

void TLabel::Rescale() {
    TGraphicControl::Rescale();
    // The move assignment deletes the old font before taking over the new one.
    m_font = FontHandle(DesignedFont(Design(), Form().Dpi()));
}

int TLabel::TextWidth() const {
    HDC dc = GetDC(nullptr);
    // The font goes out of the shared screen DC again before the DC is released.
    HGDIOBJ old = SelectObject(dc, m_font.Get());
    SIZE size{};
    GetTextExtentPoint32W(dc, m_text.c_str(), static_cast<int>(m_text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}
