// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The category panel on Win32 (TPanel), a window of its own; its Qt twin is qt/ui/controls/panel.h.

#include "control_parent.h"
#include "core/control_interfaces.h"
#include "core/double_click.h"
#include "look.h"

#include <windows.h>

#include <functional>
#include <string>

// A category panel: a window of its own, two raised bevels of 2 pixels, filled with its
// colour, the caption centred in bold white. It takes no focus and looks the same disabled.
// A double click is one click; a press the system counts as the second of a double click
// is a click of its own when the panel never took the first (it was dropped while an upload
// ran) or when a box or dialog the first click brought up came in between.
class TPanel : public IPanel {
public:
    TPanel(IControlParent& form, const forms::Control& design, std::function<void()> onClick);
    ~TPanel() override;
    TPanel(const TPanel&) = delete;
    TPanel& operator=(const TPanel&) = delete;

    HWND Handle() const { return m_window; }
    TColor Color() const { return m_color; }
    const std::wstring& Caption() const { return m_caption; }

    void SetColor(TColor color) override;
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override;
    void Repaint() override;
    void Rescale();

    static constexpr int BevelWidth = 2;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& client);
    IControlParent& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
    TColor m_color = clGray;
    std::wstring m_caption;
    bool m_pressed = false;
    // Tells a double click's second press from a press of its own.
    DoubleClickPairing m_pairing;
    std::function<void()> m_onClick;
};
