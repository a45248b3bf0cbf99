// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port's light on Win32 (TComLed), a graphic control; its Qt twin is qt/ui/controls/com_led.h.

#include "graphic_control.h"

#include <windows.h>

// The green light that shows whether the port is open.
class TComLed : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    bool Lit() const { return m_lit; }
    void SetLit(bool lit);
    void Paint(HDC dc) override;

private:
    bool m_lit = false;
};
