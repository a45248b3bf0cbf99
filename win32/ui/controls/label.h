// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text label on Win32 (TLabel), a graphic control; its Qt twin is qt/ui/controls/label.h.

#include "core/control_interfaces.h"
#include "graphic_control.h"
#include "look.h"

#include <windows.h>

#include <string>

// A caption in the designed font, colour and alignment; transparent unless the design gives
// it a colour of its own.
class TLabel : public TGraphicControl, public ILabel {
public:
    TLabel(IControlParent& form, const forms::Control& design);
    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override;
    void Repaint() override;
    void Paint(HDC dc) override;
    void Rescale() override;

    const std::wstring& Text() const { return m_text; }
    // The width the caption needs in its font, in pixels.
    int TextWidth() const;

private:
    std::wstring m_text;
    FontHandle m_font;
    COLORREF m_textColor;
};
