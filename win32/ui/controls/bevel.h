// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bevel on Win32 (TBevel), a graphic control; its Qt twin is qt/ui/controls/bevel.h.

#include "graphic_control.h"

#include <windows.h>

// A lowered one-pixel frame: shadow on the top and left, highlight on the right and bottom.
class TBevel : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    void Paint(HDC dc) override;
};
