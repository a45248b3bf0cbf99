// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 form: its window and graphic controls made and scaled from the design, its
// message handling, the painting of its graphic controls, its timers, and the focus moved
// along the tab order.

#include "form.h"

#include "bevel.h"
#include "com_led.h"
#include "core/window_messages.h"
#include "image.h"
#include "label.h"
#include "look.h"
#include "timer.h"
#include "win32/common/text.h"
#include "win32/ui/resources.h"
#include "window_class.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Runs a fixed-size window laid out from a design. Build creates the window, learns its dots per
// inch and then makes the graphic controls; the derived form adds the windowed ones and fills
// m_tabOrder. Messages enter through WindowProc, which finds the form in the window's user data
// and calls the virtual HandleMessage inside the application's Guard. Graphic controls have no
// window, so Paint draws them in creation order. Tab is taken out of the message loop by
// PreTranslate and turned into a focus move.
constexpr const wchar_t* FormClass = L"CtcssForm";

} // namespace

// No window exists yet: Handle() is null until Build has run.
TForm::TForm(const forms::Form& design, TApplication& app, HINSTANCE instance)
    : m_design(design), m_app(app), m_instance(instance) {}

TForm::~TForm() {
    if (m_window != nullptr) {
        // With the link to the form cleared, messages sent during DestroyWindow go to the default
        // procedure and not to a half-destroyed object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    // The window only borrows its icons, so they are destroyed after it. They are freed here too
    // when the window was already gone.
    if (m_bigIcon != nullptr) {
        DestroyIcon(m_bigIcon);
    }
    if (m_smallIcon != nullptr) {
        DestroyIcon(m_smallIcon);
    }
}

const forms::Control& TForm::Designed(std::string_view name) const {
    for (const forms::Control& control : m_design.controls) {
        if (name == control.name) {
            return control;
        }
    }
    throw std::logic_error("The window " + std::string(m_design.name) + " has no control " +
                           std::string(name));
}

void TForm::Build() {
    // Comes first because the controls take their place from the form's dots per inch, which are
    // known only once the window exists.
    CreateWindowOf();
    SetIcon(ProgramIconId);
    for (const forms::Control& design : m_design.controls) {
        switch (design.kind) {
        case forms::Kind::TImage:
            m_made.push_back(
                std::make_unique<TImage>(*this, design, LoadPicture(m_instance, design.picture)));
            break;
        case forms::Kind::TBevel:
            m_made.push_back(std::make_unique<TBevel>(*this, design));
            break;
        case forms::Kind::TLabel:
            m_made.push_back(std::make_unique<TLabel>(*this, design));
            break;
        case forms::Kind::TComLed:
            m_made.push_back(std::make_unique<TComLed>(*this, design));
            break;
        // Kinds with a window of their own are skipped here; the derived form makes them.
        default:
            break;
        }
    }
}

void TForm::CreateWindowOf() {
    RegisterWindowClass(m_instance, FormClass, &TForm::WindowProc, 0, "form");
    // Made at the designed size first; the real size follows once the screen is known.
    m_window = CreateWindowExW(0, FormClass, Utf8ToWide(m_design.title).c_str(), FormStyle,
                               CW_USEDEFAULT, CW_USEDEFAULT, m_design.geometry.width,
                               m_design.geometry.height, nullptr, nullptr, m_instance, this);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Window, m_design.title,
                            SystemErrorText(GetLastError()));
    }
    // Everything scaled below depends on this value.
    m_dpi = DpiOf(m_window);
    m_color = NamedColor(m_design.color, GetSysColor(COLOR_BTNFACE));
    RECT frame{0, 0, Scaled(m_design.geometry.width, m_dpi),
               Scaled(m_design.geometry.height, m_dpi)};
    // The design gives the client area, so the caption and borders are added to get the outer size
    // that SetWindowPos takes.
    AdjustWindowRectEx(&frame, FormStyle, FALSE, 0);
    SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::ShowForm() {
    if (!m_placed) {
        // Centred on the desktop's work area, the first time only: shown again, the window
        // keeps the place where it was hidden.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT frame{};
        GetWindowRect(m_window, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // On a work area 1920 wide starting at 0, a window 400 wide goes to (1920 - 400) / 2 =
        // 760. The lower bound of 0 keeps the title bar reachable when the window is larger than
        // the work area.
        const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
        const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
        SetWindowPos(m_window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_placed = true;
    }
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    SetActiveWindow(m_window);
}

void TForm::SetIcon(int iconId) {
    const auto load = [this, iconId](int size) {
        // Loaded without LR_SHARED, so the form owns the icon and the destructor must free it.
        return static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size,
                                             size, LR_DEFAULTCOLOR));
    };
    m_bigIcon = load(GetSystemMetrics(SM_CXICON));
    m_smallIcon = load(GetSystemMetrics(SM_CXSMICON));
    if (m_bigIcon != nullptr) {
        SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    }
    if (m_smallIcon != nullptr) {
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    }
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The form pointer given to CreateWindowExW arrives with this message. Anything sent earlier
    // finds no form and gets the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr || message == WM_NCDESTROY) {
        if (form != nullptr) {
            // The window is going away by itself or through the system; a null handle keeps the
            // destructor from destroying it a second time.
            form->m_window = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Messages arrive while CreateWindowExW is still running, and HandleMessage needs the handle
    // before that call returns it.
    if (form->m_window == nullptr) {
        form->m_window = window;
    }
    LRESULT result = 0;
    bool handled = false;
    form->m_app.Guard([&] {
        result = form->HandleMessage(message, wParam, lParam);
        handled = true;
    });
    return handled ? result : 0;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers everything
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        // A control's notification carries its window in lParam; menu and accelerator commands
        // have 0 there and take the default way.
        if (lParam != 0) {
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // The system suggests the window's new place and size; the controls follow.
        m_dpi = HIWORD(wParam);
        // Follows the new m_dpi, since the controls read it back through Dpi() when they work out
        // their place.
        Rescale();
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER:
        for (TTimer* timer : m_timers) {
            if (timer->Id() == wParam) {
                timer->Fire();
                // Leaves the loop at once, because a handler may add or remove timers and so
                // invalidate the iteration over m_timers.
                return 0;
            }
        }
        break;
    case WM_ENABLE:
        // A box or dialog owned by this window disables it while it is shown.
        if (wParam == FALSE) {
            // Only ever counts up, so code that compares the value before and after a call can
            // tell whether a box came up in between.
            ++m_timesBlocked;
        }
        return 0;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it when the window was left.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Only a focus inside this window is remembered; otherwise the earlier one is kept.
            if (focus != nullptr && IsChild(m_window, focus)) {
                m_lastFocus = focus;
            }
        } else {
            HWND target = m_lastFocus;
            // With nothing remembered, or a control disabled meanwhile, the first usable control
            // in tab order takes the focus.
            if (target == nullptr || !IsWindowEnabled(target)) {
                target = nullptr;
                for (HWND h : m_tabOrder) {
                    if (IsWindowEnabled(h) && IsWindowVisible(h)) {
                        target = h;
                        break;
                    }
                }
            }
            if (target != nullptr) {
                SetFocus(target);
            }
        }
        // The default procedure is not called, as it would set the focus to the form itself and
        // undo the choice above.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void TForm::Command(int, int, HWND) {}

void TForm::RemoveTimer(TTimer* timer) {
    // A timer that is not registered is no error: nothing is erased.
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

// An override that places windowed controls still has to call this one, or the graphic controls
// keep their old size.
void TForm::Rescale() {
    for (TGraphicControl* control : m_graphics) {
        control->Rescale();
    }
}

void TForm::Paint() {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(m_window, &ps);
    const RECT dirty = ps.rcPaint;
    const int width = dirty.right - dirty.left;
    const int height = dirty.bottom - dirty.top;
    if (width > 0 && height > 0) {
        // Drawn off screen and put up at once: a label repainted after every byte must not
        // flicker between picture and text.
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ oldBitmap = SelectObject(memory, canvas);
        // Shifts the origin so that controls draw in client coordinates on a canvas only as large
        // as the dirty part: with a dirty corner at 100,40 a point at 120,50 lands on canvas pixel
        // 20,10.
        SetWindowOrgEx(memory, dirty.left, dirty.top, nullptr);
        HBRUSH background = CreateSolidBrush(m_color);
        FillRect(memory, &dirty, background);
        DeleteObject(background);
        for (TGraphicControl* control : m_graphics) {
            RECT overlap;
            // Later controls cover earlier ones where they overlap, so a label made after a
            // picture shows on top of it.
            if (control->Visible() && IntersectRect(&overlap, &control->Bounds(), &dirty)) {
                // Fonts, colours and modes that one control sets are undone before the next one
                // paints.
                const int saved = SaveDC(memory);
                control->Paint(memory);
                RestoreDC(memory, saved);
            }
        }
        // The source corner is also in client coordinates because of the shifted origin.
        BitBlt(screen, dirty.left, dirty.top, width, height, memory, dirty.left, dirty.top,
               SRCCOPY);
        // A bitmap must be out of its device context before it can be deleted.
        SelectObject(memory, oldBitmap);
        DeleteObject(canvas);
        DeleteDC(memory);
    }
    EndPaint(m_window, &ps);
}

void TForm::InvalidateBox(const RECT& box, bool now) {
    // A control may change when the window is already destroyed; there is nothing to repaint then.
    if (m_window == nullptr) {
        return;
    }
    RedrawWindow(m_window, &box, nullptr,
                 RDW_INVALIDATE | RDW_NOCHILDREN | (now ? RDW_UPDATENOW : 0));
}

bool TForm::PreTranslate(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
        (message.hwnd == m_window || IsChild(m_window, message.hwnd))) {
        // The sign of GetKeyState tells that Shift is down, which reverses the direction.
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    return false;
}

void TForm::MoveFocus(bool backwards) {
    if (m_tabOrder.empty()) {
        return;
    }
    const auto count = static_cast<int>(m_tabOrder.size());
    HWND focus = GetFocus();
    int at = -1;
    for (int i = 0; i < count; ++i) {
        // The focus may sit in a child window of a listed control, and that counts as the control
        // itself.
        if (m_tabOrder[static_cast<std::size_t>(i)] == focus ||
            IsChild(m_tabOrder[static_cast<std::size_t>(i)], focus)) {
            at = i;
            break;
        }
    }
    // Tries each control at most once, so the search ends even when none can take the focus.
    for (int step = 1; step <= count; ++step) {
        int next = backwards ? at - step : at + step;
        // The remainder of a negative number is negative in C++, hence the added count: with 4
        // controls, going back from 0 gives -1, then 3, the last one; going forward from 3 gives
        // 4, then 0.
        next = ((next % count) + count) % count;
        HWND candidate = m_tabOrder[static_cast<std::size_t>(next)];
        if (IsWindowEnabled(candidate) && IsWindowVisible(candidate)) {
            SetFocus(candidate);
            return;
        }
    }
}
