// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 graphic controls' common part: their box, visibility and repainting through the
// form.

#include "graphic_control.h"

TGraphicControl::TGraphicControl(IControlParent& form, const forms::Control& design)
    : m_form(form), m_design(design), m_bounds(form.Place(design)), m_visible(design.visible) {
    form.AddGraphic(this);
}

void TGraphicControl::SetBounds(const RECT& bounds) {
    Invalidate();
    m_bounds = bounds;
    Invalidate();
}

void TGraphicControl::SetVisibleFlag(bool visible) {
    if (visible != m_visible) {
        m_visible = visible;
        Invalidate();
    }
}

void TGraphicControl::Rescale() {
    m_bounds = m_form.Place(m_design);
}

void TGraphicControl::Invalidate(bool now) {
    m_form.InvalidateBox(m_bounds, now);
}
