// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 push button: the system's BUTTON in the designed place and font, subclassed for
// the keys that press it.

#include "button.h"

#include "core/window_messages.h"
#include "win32/common/text.h"

#include <commctrl.h>

// Wraps a system push button whose clicks reach the parent as WM_COMMAND, and lets Enter send that
// same message. The constructor makes the window, gives it the font and hooks SubclassProc in
// front of the system's procedure; Rescale repeats the font and place steps after the form's dots
// per inch have changed. The form and the design are held by reference, so both must outlive the
// button.
TButton::TButton(IControlParent& form, const forms::Control& design, int id)
    : m_form(form), m_design(design), m_font(DesignedFont(design, form.Dpi())) {
    const RECT r = form.Place(design);
    // For a child window the menu argument carries the control's id, which comes back in the low
    // word of WM_COMMAND.
    m_window = CreateWindowExW(0, WC_BUTTONW, Utf8ToWide(design.text).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, form.Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), form.Instance(),
                               nullptr);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, design.name,
                            SystemErrorText(GetLastError()));
    }
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    SetWindowSubclass(m_window, &TButton::SubclassProc, 1, 0);
}

void TButton::Rescale() {
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
    // The control uses the font handle without owning it, so m_font has to live as long as the
    // window draws with it.
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    const RECT r = m_form.Place(m_design);
    MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TButton::SetCaption(const std::string& caption) {
    SetWindowTextW(m_window, Utf8ToWide(caption).c_str());
}

LRESULT CALLBACK TButton::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR) {
    constexpr LPARAM Repeated = 1 << 30; // the key was already down: auto-repeat
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        if ((lParam & Repeated) == 0) {
            // Enter presses the focused button, as Space does.
            SendMessageW(GetParent(window), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
        }
        // The first press and its repeats both end here, so the system's button procedure does not
        // see Enter going down.
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // The subclass is known by its procedure and the id 1 together, so both must match the
        // SetWindowSubclass call.
        RemoveWindowSubclass(window, &TButton::SubclassProc, 1);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
