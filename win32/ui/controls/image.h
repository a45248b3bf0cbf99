// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture control on Win32 (TImage), a graphic control; its Qt twin is qt/ui/controls/image.h.

#include "graphic_control.h"

#include <windows.h>

// A picture stretched over its box.
class TImage : public TGraphicControl {
public:
    TImage(IControlParent& form, const forms::Control& design, HBITMAP picture);
    ~TImage() override;
    void Paint(HDC dc) override;
    void Rescale() override;

private:
    HBITMAP m_picture;
    HBITMAP m_shown = nullptr; // the picture at the box's size, made on first paint
};
