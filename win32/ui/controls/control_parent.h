// SPDX-License-Identifier: GPL-3.0-or-later
// The form as its controls see it: the window they live in, its screen's dots per inch, the
// application that guards their handlers, the painting of the graphic controls, the timers
// whose WM_TIMER it hands on, and the boxes that came up in front of it.
#pragma once

#include "forms_table.h"
#include "look.h"

#include <windows.h>
// The message box of IMessageBox, not the system's macro for MessageBoxW.
#undef MessageBox

class TApplication;
class TGraphicControl;
class TTimer;

class IControlParent {
public:
    virtual HWND Handle() const = 0;
    virtual HINSTANCE Instance() const = 0;
    virtual TApplication& App() const = 0;
    virtual UINT Dpi() const = 0;
    // Graphic controls register themselves here, in creation order.
    virtual void AddGraphic(TGraphicControl* control) = 0;
    // Paints the form's part `box` again; `now` before returning.
    virtual void InvalidateBox(const RECT& box, bool now) = 0;
    // Timers register themselves here for as long as they live.
    virtual void AddTimer(TTimer* timer) = 0;
    virtual void RemoveTimer(TTimer* timer) = 0;
    // How many times a box or dialog has come up in front of the window so far (the system
    // disables the window it belongs to while it is shown).
    virtual unsigned TimesBlocked() const = 0;

    // Where the designed control goes at the form's dots per inch.
    RECT Place(const forms::Control& control) const { return ScaledRect(control.geometry, Dpi()); }

protected:
    ~IControlParent() = default;
};
