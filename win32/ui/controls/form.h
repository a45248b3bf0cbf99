// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Win32 window built from its design (TForm), on which both windows of the program are
// made; it implements IControlParent for its controls. Its Qt counterpart is Qt's own widget,
// given the same frame by qt/ui/controls/window_frame.h.

#include "application.h"
#include "control_parent.h"
#include "forms_table.h"
#include "graphic_control.h"
#include "look.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A window built from its design: fixed size (no sizing border, no maximise button), the
// designed client area scaled to the screen's dots per inch, centred on the desktop the
// first time it is shown. It paints its graphic controls itself and moves the focus with
// Tab along the designed tab order.
class TForm : public IControlParent {
public:
    TForm(const forms::Form& design, TApplication& app, HINSTANCE instance);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const override { return m_window; }
    HINSTANCE Instance() const override { return m_instance; }
    TApplication& App() const override { return m_app; }
    UINT Dpi() const override { return m_dpi; }
    const forms::Form& Design() const { return m_design; }
    // The designed control `name`; throws std::logic_error when the design has none.
    const forms::Control& Designed(std::string_view name) const;

    // Gives the message to the form before it is dispatched; true when the form has
    // handled it (Tab) and it must not be dispatched.
    virtual bool PreTranslate(MSG& message);

    void AddGraphic(TGraphicControl* control) override { m_graphics.push_back(control); }
    void InvalidateBox(const RECT& box, bool now) override;
    void AddTimer(TTimer* timer) override { m_timers.push_back(timer); }
    void RemoveTimer(TTimer* timer) override;
    unsigned TimesBlocked() const override { return m_timesBlocked; }

protected:
    // Makes the window (hidden) with the program's icon, and the design's graphic controls
    // (pictures, bevels, labels, the LED) in the design's order, which is the order they are
    // painted in. The controls with a window of their own are made afterwards by the derived
    // form.
    void Build();
    // The graphic control `name` that Build made; throws std::logic_error when the design
    // has no such control of kind T.
    template <class T> T& Graphic(std::string_view name) const;
    // Shows the window; the first time it is centred on the desktop.
    void ShowForm();
    // The window procedure of the derived form; the default does what the form itself needs.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND from a child control.
    virtual void Command(int id, int code, HWND control);
    // The window moved to a screen of other dots per inch: controls are placed and drawn at
    // the new size. The default does the graphic controls.
    virtual void Rescale();
    // The designed tab order as windows, filled by the derived form.
    std::vector<HWND> m_tabOrder;

private:
    void CreateWindowOf();
    // Sets the window's icon from the program's resources.
    void SetIcon(int iconId);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void MoveFocus(bool backwards);

    const forms::Form& m_design;
    TApplication& m_app;
    HINSTANCE m_instance;
    HWND m_window = nullptr;
    UINT m_dpi = 96;
    COLORREF m_color = 0;
    bool m_placed = false;
    HWND m_lastFocus = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::vector<TGraphicControl*> m_graphics;
    // The graphic controls Build made, owned.
    std::vector<std::unique_ptr<TGraphicControl>> m_made;
    std::vector<TTimer*> m_timers;
    unsigned m_timesBlocked = 0;
};

template <class T> T& TForm::Graphic(std::string_view name) const {
    for (const auto& control : m_made) {
        if (name == control->Design().name) {
            if (auto* found = dynamic_cast<T*>(control.get())) {
                return *found;
            }
        }
    }
    throw std::logic_error("The window " + std::string(m_design.name) + " has no control " +
                           std::string(name) + " of its kind");
}

// Window styles of a fixed-size form with system menu and minimise button.
inline constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
