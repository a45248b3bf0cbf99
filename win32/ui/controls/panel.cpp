// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 category panel: its window class, its painting and its clicks.

#include "panel.h"

#include "application.h"
#include "core/window_messages.h"
#include "win32/common/text.h"
#include "window_class.h"

#include <windowsx.h>

namespace {

// Runs each panel as a child window whose user data points back to its TPanel. WindowProc finds
// the object there and passes the message to Handle inside the application's guard. Setters store
// the new state and ask for a repaint, which draws from the stored colour, caption and font. A
// click is built from several messages through m_pressed: a press sets it, a release inside the
// panel uses it up, and losing the capture or being disabled clears it.
constexpr const wchar_t* PanelClass = L"CtcssPanel";

} // namespace

TPanel::TPanel(IControlParent& form, const forms::Control& design, std::function<void()> onClick)
    : m_form(form), m_design(design), m_font(DesignedFont(design, form.Dpi())),
      m_caption(Utf8ToWide(design.text)), m_onClick(std::move(onClick)) {
    // Double clicks are asked for so that the second press of one is not a click.
    RegisterWindowClass(form.Instance(), PanelClass, &TPanel::WindowProc, CS_DBLCLKS, "panel");
    const RECT r = form.Place(design);
    // Messages already arrive during this call, so the font, caption and click function are set up
    // before it. The last argument hands the object to WindowProc.
    m_window = CreateWindowExW(0, PanelClass, m_caption.c_str(), WS_CHILD | WS_VISIBLE, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, form.Handle(), nullptr,
                               form.Instance(), this);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, design.name,
                            SystemErrorText(GetLastError()));
    }
}

TPanel::~TPanel() {
    if (m_window != nullptr) {
        // Cuts the window's link to this object: messages that still come go to DefWindowProcW
        // instead of a destroyed panel.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    }
}

void TPanel::SetColor(TColor color) {
    if (color != m_color) {
        m_color = color;
        // No erasing is needed, as Paint covers the whole client area.
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void TPanel::SetCaption(const std::string& caption) {
    std::wstring text = Utf8ToWide(caption);
    if (text != m_caption) {
        m_caption = std::move(text);
        // Keeps the window's own text equal to the caption; the painting uses m_caption.
        SetWindowTextW(m_window, m_caption.c_str());
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void TPanel::SetEnabled(bool enabled) {
    if (!enabled) {
        // A press begun before disabling must not become a click at a later release.
        m_pressed = false;
    }
    EnableWindow(m_window, enabled ? TRUE : FALSE);
}

void TPanel::Rescale() {
    // The font comes first because MoveWindow, asked to repaint, may paint before it returns.
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
    const RECT r = m_form.Place(m_design);
    MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TPanel::Repaint() {
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CALLBACK TPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE brings the pointer given to CreateWindowExW. Messages before it find no panel
    // and get the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* panel = reinterpret_cast<TPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // CreateWindowExW has not returned yet during the first messages, but Handle already needs the
    // window.
    if (panel->m_window == nullptr) {
        panel->m_window = window;
    }
    // Stays 0 unless Handle returns normally.
    LRESULT result = 0;
    panel->m_form.App().Guard([&] { result = panel->Handle(message, wParam, lParam); });
    return result;
}

LRESULT TPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the background as erased; WM_PAINT covers it all, so erasing would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC screen = BeginPaint(m_window, &ps);
        RECT client;
        GetClientRect(m_window, &client);
        // Bevels, fill and caption are drawn off screen and copied over in one step, so no
        // half-drawn panel is seen.
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, canvas);
        Paint(memory, client);
        BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        EndPaint(m_window, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The second press of a double click: its release is no second click, unless the
        // first press never reached this panel or a box or dialog answered its click.
        if (m_pairing.SecondPress(static_cast<DWORD>(GetMessageTime()), GetDoubleClickTime(),
                                  m_form.TimesBlocked())) {
            // With no press noted, the release that follows does nothing.
            m_pressed = false;
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        m_pressed = true;
        m_pairing.Took(static_cast<DWORD>(GetMessageTime()), m_form.TimesBlocked());
        // With the capture, the release reaches this panel even when the mouse has left it.
        SetCapture(m_window);
        return 0;
    case WM_LBUTTONUP: {
        // Saved before ReleaseCapture, which sends WM_CAPTURECHANGED at once and would clear
        // m_pressed there.
        const bool wasPressed = m_pressed;
        m_pressed = false;
        if (GetCapture() == m_window) {
            ReleaseCapture();
        }
        RECT client;
        GetClientRect(m_window, &client);
        // The coordinates are signed: under capture, a release left of the panel can give x as -5.
        // PtInRect leaves out the right and bottom edges, so in a panel 100 wide x 99 clicks and
        // 100 does not.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wasPressed && PtInRect(&client, at) && m_onClick) {
            // Called last, when press and capture are already cleared, so a dialog opened by the
            // click finds no press half done.
            m_onClick();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, or nobody holds it: the press is given up.
        if (reinterpret_cast<HWND>(lParam) != m_window) {
            m_pressed = false;
        }
        return 0;
    case WM_ENABLE:
        // Disabled or not, the panel looks the same: nothing to paint again.
        if (wParam == FALSE) {
            m_pressed = false;
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE; // activates the window without taking the focus
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void TPanel::Paint(HDC dc, const RECT& client) {
    // Two raised bevels: highlight on the top and left, shadow on the right and bottom; the
    // system's active colours whether enabled or not. Top and left first, so the shadow
    // owns the top-right and bottom-left corners.
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    RECT ring = client;
    // Two bevels, each as thick as the scaled BevelWidth, drawn as rings one pixel thick: 4 rings
    // at 96 dpi, 6 at 144.
    const int rings = 2 * Scaled(BevelWidth, m_form.Dpi());
    for (int i = 0; i < rings; ++i) {
        const int w = ring.right - ring.left;
        const int h = ring.bottom - ring.top;
        // A tiny panel runs out of room early: one 6 pixels wide and taller than that gets three
        // rings, then its width is 0.
        if (w <= 0 || h <= 0) {
            break;
        }
        FillBox(dc, ring.left, ring.top, w, 1, highlight);
        FillBox(dc, ring.left, ring.top, 1, h, highlight);
        FillBox(dc, ring.right - 1, ring.top, 1, h, shadow);
        FillBox(dc, ring.left, ring.bottom - 1, w, 1, shadow);
        InflateRect(&ring, -1, -1);
    }
    // What the rings left over takes the colour and also bounds the caption: a 120 by 40 panel at
    // 96 dpi leaves 112 by 32.
    FillBox(dc, ring.left, ring.top, ring.right - ring.left, ring.bottom - ring.top,
            ToColorRef(m_color));
    SelectObject(dc, m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(clWhite));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &ring,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
