// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the Win32 controls that have no window of their own (TGraphicControl).

#include "control_parent.h"

#include <windows.h>

// Controls without a window of their own (picture, bevel, label, LED): their form paints
// them, in creation order, so a label is drawn over the picture beneath it and shows it
// through wherever it has no text.
class TGraphicControl {
public:
    TGraphicControl(IControlParent& form, const forms::Control& design);
    virtual ~TGraphicControl() = default;
    TGraphicControl(const TGraphicControl&) = delete;
    TGraphicControl& operator=(const TGraphicControl&) = delete;

    const forms::Control& Design() const { return m_design; }
    const RECT& Bounds() const { return m_bounds; }
    void SetBounds(const RECT& bounds);
    bool Visible() const { return m_visible; }
    void SetVisibleFlag(bool visible);
    virtual void Paint(HDC dc) = 0;
    // The form's screen changed its dots per inch: place and draw at the new size.
    virtual void Rescale();

protected:
    // Asks the form to paint this control's box again; `now` paints it before returning.
    void Invalidate(bool now = false);
    IControlParent& Form() const { return m_form; }

private:
    IControlParent& m_form;
    const forms::Control& m_design;
    RECT m_bounds;
    bool m_visible;
};
