// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The push button on Win32 (TButton); its Qt twin is qt/ui/controls/button.h.

#include "control_parent.h"
#include "core/control_interfaces.h"
#include "look.h"

#include <windows.h>

#include <string>

// A push button (the system's BUTTON). Enter presses it like Space; a held key presses it
// once.
class TButton : public ICaption {
public:
    TButton(IControlParent& form, const forms::Control& design, int id);
    HWND Handle() const { return m_window; }
    void SetCaption(const std::string& caption) override;
    void Rescale();

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    IControlParent& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
};
