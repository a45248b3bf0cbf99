// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include "core/window_messages.h"
#include "form.h"
#include "win32/common/text.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

// --- TGraphicControl -------------------------------------------------------------------

TGraphicControl::TGraphicControl(TForm& form, const forms::Control& design)
    : m_form(form), m_design(design), m_bounds(form.Place(design)), m_visible(design.visible) {
    // The base constructor runs before the derived part exists, so the form may keep this pointer
    // but must not paint through it until construction is over.
    form.AddGraphic(this);
}

// Invalidates twice on purpose: the first call covers the old place, so the form paints over what
// was there, and the second covers the new one.
void TGraphicControl::SetBounds(const RECT& bounds) {
    Invalidate();
    m_bounds = bounds;
    Invalidate();
}

// Showing and hiding both come down to repainting the control's box, as there is no window of its
// own to show or hide. An unchanged flag costs no repaint.
void TGraphicControl::SetVisibleFlag(bool visible) {
    if (visible != m_visible) {
        m_visible = visible;
        Invalidate();
    }
}

// Goes back to the designed place at the form's present dots per inch, so bounds given through
// SetBounds are lost. It asks for no repaint itself.
void TGraphicControl::Rescale() {
    m_bounds = m_form.Place(m_design);
}

void TGraphicControl::Invalidate(bool now) {
    m_form.InvalidateBox(m_bounds, now);
}

// --- TImage -----------------------------------------------------------------------------

TImage::TImage(TForm& form, const forms::Control& design, HBITMAP picture)
    : TGraphicControl(form, design), m_picture(picture) {}

// The image owns both bitmaps: the picture handed to the constructor and the stretched copy made
// by Paint. The caller must not delete the picture as well.
TImage::~TImage() {
    if (m_shown != nullptr) {
        DeleteObject(m_shown);
    }
    if (m_picture != nullptr) {
        DeleteObject(m_picture);
    }
}

// The stretched copy fits only the old box size. Dropping it and clearing the handle makes the
// next Paint stretch again from m_picture, so quality is not lost over repeated scaling.
void TImage::Rescale() {
    TGraphicControl::Rescale();
    if (m_shown != nullptr) {
        DeleteObject(m_shown);
        m_shown = nullptr;
    }
}

void TImage::Paint(HDC dc) {
    if (m_picture == nullptr) {
        return; // a missing picture is drawn as nothing
    }
    const RECT& box = Bounds();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC source = CreateCompatibleDC(dc);
    if (m_shown == nullptr) {
        // Stretched once, smoothly, at the box's size; every paint after that is a copy.
        BITMAP info{};
        GetObjectW(m_picture, sizeof(info), &info);
        HDC target = CreateCompatibleDC(dc);
        // Made compatible with dc, not with target: a fresh memory DC holds a one-bit bitmap, and
        // a bitmap compatible with it would be monochrome.
        m_shown = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ oldTarget = SelectObject(target, m_shown);
        HGDIOBJ oldSource = SelectObject(source, m_picture);
        SetStretchBltMode(target, HALFTONE);
        // HALFTONE stretching needs the brush origin set after the mode is chosen, or the brush
        // pattern can be misaligned.
        SetBrushOrgEx(target, 0, 0, nullptr);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        // A bitmap can be selected into only one DC at a time. The copy must leave target before
        // it is selected into source below, and the picture must leave source.
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        DeleteDC(target);
    }
    HGDIOBJ old = SelectObject(source, m_shown);
    BitBlt(dc, box.left, box.top, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

// --- TBevel -----------------------------------------------------------------------------

namespace {

// Fills a box by drawing no text with an opaque background, which saves creating and deleting a
// brush. The right and bottom edges are exclusive: left 10 and width 1 covers column 10 only. The
// DC keeps the new background colour afterwards.
void FillBox(HDC dc, int left, int top, int width, int height, COLORREF color) {
    const RECT r{left, top, left + width, top + height};
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

} // namespace

// The order decides the corners: the highlight lines are drawn after the shadow ones and so take
// the top-right and bottom-left pixels. The far lines sit at right - 1 and bottom - 1 because the
// bounds exclude their last edge.
void TBevel::Paint(HDC dc) {
    const RECT& r = Bounds();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    FillBox(dc, r.left, r.top, width, 1, shadow);
    FillBox(dc, r.left, r.top, 1, height, shadow);
    FillBox(dc, r.right - 1, r.top, 1, height, highlight);
    FillBox(dc, r.left, r.bottom - 1, width, 1, highlight);
}

// --- TLabel -----------------------------------------------------------------------------

TLabel::TLabel(TForm& form, const forms::Control& design)
    : TGraphicControl(form, design), m_text(Utf8ToWide(design.text)),
      m_font(DesignedFont(design, form.Dpi())),
      m_textColor(NamedColor(design.fontColor, GetSysColor(COLOR_WINDOWTEXT))) {}

// Compares after conversion, so setting the same caption again, as a regular status update might,
// causes no repaint.
void TLabel::SetCaption(const std::string& caption) {
    std::wstring text = Utf8ToWide(caption);
    if (text != m_text) {
        m_text = std::move(text);
        Invalidate();
    }
}

void TLabel::SetVisible(bool visible) {
    SetVisibleFlag(visible);
}

// Asks the form to paint the label's box before returning, so a new caption shows even while a
// long handler keeps the message loop waiting.
void TLabel::Repaint() {
    Invalidate(true);
}

void TLabel::Paint(HDC dc) {
    RECT box = Bounds();
    // Without a designed colour the label fills nothing, and whatever the form painted beneath it
    // stays visible. This comes before the empty-text test, so a coloured label with no text still
    // shows its box.
    if (*Design().color != '\0') {
        FillBox(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
                NamedColor(Design().color, GetSysColor(COLOR_BTNFACE)));
    }
    if (m_text.empty()) {
        return;
    }
    SelectObject(dc, m_font.Get());
    // FillBox may just have set a background colour on this DC; transparent mode keeps it from
    // being drawn behind the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_textColor);
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &box,
              DrawTextFlags(Design().alignment));
}

// The place and the font both depend on the dots per inch, so the base's work comes with a new
// font. Text and colour stay as they are.
void TLabel::Rescale() {
    TGraphicControl::Rescale();
    m_font = FontHandle(DesignedFont(Design(), Form().Dpi()));
}

// Measures on the screen's DC, since a label has no window of its own. The result is in pixels for
// the current font, so it has to be asked for again after Rescale, and it may be wider than the
// label's box.
int TLabel::TextWidth() const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_font.Get());
    SIZE size{};
    GetTextExtentPoint32W(dc, m_text.c_str(), static_cast<int>(m_text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// --- TComLed ----------------------------------------------------------------------------

void TComLed::SetLit(bool lit) {
    // Repaints only on a real change, so the state can be set as often as the caller likes without
    // flicker.
    if (lit != m_lit) {
        m_lit = lit;
        Invalidate();
    }
}

void TComLed::Paint(HDC dc) {
    // A dark rim around a green dome, bright when lit and olive-dark when not, with a small
    // glint towards the top left.
    const RECT& box = Bounds();
    // An eighth of the width is left free on each side, but at least one pixel: a 16-pixel box
    // gives 2, while a 7-pixel box would give 0 and is raised to 1.
    const int inset = std::max(1, static_cast<int>(box.right - box.left) / 8);
    const RECT body{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
    const COLORREF dome = m_lit ? RGB(0x00, 0xD8, 0x00) : RGB(0x20, 0x48, 0x20);
    const COLORREF glint = m_lit ? RGB(0xB0, 0xFF, 0xB0) : RGB(0x48, 0x68, 0x48);

    HPEN rim = CreatePen(PS_SOLID, 1, RGB(0x30, 0x30, 0x30));
    HBRUSH fill = CreateSolidBrush(dome);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Ellipse(dc, body.left, body.top, body.right, body.bottom);

    const int w = body.right - body.left;
    const int h = body.bottom - body.top;
    HBRUSH shine = CreateSolidBrush(glint);
    // An ellipse is outlined with the current pen, so the null pen keeps the dark rim off the
    // glint.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, shine);
    // The glint starts a fifth of the way in and is a quarter as large as the dome. For a 12-pixel
    // body, integer division gives an offset of 2 and a size of 3.
    Ellipse(dc, body.left + w / 5, body.top + h / 5, body.left + w / 5 + w / 4,
            body.top + h / 5 + h / 4);

    // The DC's own pen and brush go back first, because GDI objects must not be deleted while
    // selected into a DC.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(shine);
    DeleteObject(fill);
    DeleteObject(rim);
}

// --- TPanel -----------------------------------------------------------------------------

namespace {

constexpr const wchar_t* PanelClass = L"CtcssPanel";

} // namespace

TPanel::TPanel(TForm& form, const forms::Control& design, std::function<void()> onClick)
    : m_form(form), m_design(design), m_font(DesignedFont(design, form.Dpi())),
      m_caption(Utf8ToWide(design.text)), m_onClick(std::move(onClick)) {
    // The window class is registered once and shared by later panels. The flag is set only after
    // success, so a failed attempt throws and the next panel tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // Double clicks are asked for so that the second press of one is not a click.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TPanel::WindowProc;
        wc.hInstance = form.Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = PanelClass;
        if (RegisterClassExW(&wc) == 0) {
            throw EWindowSystem(EWindowSystem::Subject::WindowClass, "panel",
                                SystemErrorText(GetLastError()));
        }
        registered = true;
    }
    const RECT r = form.Place(design);
    // Passing this as the creation parameter lets WindowProc find the object. Messages arrive
    // before CreateWindowExW returns, so whatever Handle needs for them must already be
    // initialised here.
    m_window = CreateWindowExW(0, PanelClass, m_caption.c_str(), WS_CHILD | WS_VISIBLE, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, form.Handle(), nullptr,
                               form.Instance(), this);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, design.name,
                            SystemErrorText(GetLastError()));
    }
}

// Cuts the link from the window to this object but does not destroy the window. Messages that
// still reach it afterwards find a null pointer and go to DefWindowProcW.
TPanel::~TPanel() {
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    }
}

void TPanel::SetColor(TColor color) {
    if (color != m_color) {
        m_color = color;
        // No erase is asked for, as Paint covers the whole client area anyway.
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void TPanel::SetCaption(const std::string& caption) {
    std::wstring text = Utf8ToWide(caption);
    if (text != m_caption) {
        m_caption = std::move(text);
        // Paint draws m_caption, not the window's text; the text is set too so that anything
        // reading the window sees the same words.
        SetWindowTextW(m_window, m_caption.c_str());
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void TPanel::SetEnabled(bool enabled) {
    // Forgets a press in progress, so a button released after the panel was disabled does not
    // count as a click.
    if (!enabled) {
        m_pressed = false;
    }
    EnableWindow(m_window, enabled ? TRUE : FALSE);
}

void TPanel::Rescale() {
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
    const RECT r = m_form.Place(m_design);
    MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// RDW_UPDATENOW sends WM_PAINT before this returns, rather than leaving it until the queue is
// empty.
void TPanel::Repaint() {
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CALLBACK TPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the creation parameter, which is the TPanel given to CreateWindowExW.
    // From here on each message finds the object in the window's user data.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* panel = reinterpret_cast<TPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // During creation the constructor has not yet assigned m_window. Handle passes that member to
    // DefWindowProcW, and with a null handle there WM_NCCREATE would fail and no window would be
    // made.
    if (panel->m_window == nullptr) {
        panel->m_window = window;
    }
    LRESULT result = 0;
    // An exception from Handle, including one thrown by the click handler, ends in the
    // application's error display; the system then gets the result 0.
    panel->m_form.App().Guard([&] { result = panel->Handle(message, wParam, lParam); });
    return result;
}

LRESULT TPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the background is erased. WM_PAINT overwrites every pixel, and erasing first
        // would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC screen = BeginPaint(m_window, &ps);
        RECT client;
        GetClientRect(m_window, &client);
        HDC memory = CreateCompatibleDC(screen);
        // Everything is drawn on this canvas and copied over in one go, so half-finished bevels
        // never show. It is made from the screen DC to get the screen's colour format.
        HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, canvas);
        Paint(memory, client);
        BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        EndPaint(m_window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        m_pressed = true;
        // With the capture held, the release comes here even if the pointer has left the panel;
        // otherwise the press would stay pending.
        SetCapture(m_window);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click: its release is no second click.
        m_pressed = false;
        return 0;
    case WM_LBUTTONUP: {
        // Saved before the capture is let go: ReleaseCapture sends WM_CAPTURECHANGED at once, and
        // that handler clears m_pressed. On a double click the messages are down, up, double
        // click, up; only the first up finds the flag set, so m_onClick runs once.
        const bool wasPressed = m_pressed;
        m_pressed = false;
        if (GetCapture() == m_window) {
            ReleaseCapture();
        }
        RECT client;
        GetClientRect(m_window, &client);
        // These macros keep the sign. With the capture held the pointer can be left of or above
        // the panel, and -3 has to stay -3 instead of becoming 65533.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (wasPressed && PtInRect(&client, at) && m_onClick) {
            // Called last, after the press and the capture are settled, so the handler may disable
            // the panel or open a box without a press left over.
            m_onClick();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam names the window that now has the capture. If another one took it in the middle
        // of a press, no release may come here, so the press is dropped.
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
    // Both bevels are raised and of equal width, so they are drawn as one run of one-pixel rings.
    // With a scaled width of 1 there are two rings, and a 100 by 30 client leaves an inner box of
    // 96 by 26.
    const int rings = 2 * Scaled(BevelWidth, m_form.Dpi());
    for (int i = 0; i < rings; ++i) {
        const int w = ring.right - ring.left;
        const int h = ring.bottom - ring.top;
        // A panel smaller than its bevels runs out of room before the rings are done; stopping
        // here avoids drawing lines of zero or negative length.
        if (w <= 0 || h <= 0) {
            break;
        }
        FillBox(dc, ring.left, ring.top, w, 1, highlight);
        FillBox(dc, ring.left, ring.top, 1, h, highlight);
        FillBox(dc, ring.right - 1, ring.top, 1, h, shadow);
        FillBox(dc, ring.left, ring.bottom - 1, w, 1, shadow);
        InflateRect(&ring, -1, -1);
    }
    // After the loop, ring is what lies inside the bevels. It takes the panel's colour here and
    // then serves as the box the caption is centred in.
    FillBox(dc, ring.left, ring.top, ring.right - ring.left, ring.bottom - ring.top,
            ToColorRef(m_color));
    SelectObject(dc, m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(clWhite));
    DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &ring,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// --- TButton ----------------------------------------------------------------------------

TButton::TButton(TForm& form, const forms::Control& design, int id)
    : m_form(form), m_design(design), m_font(DesignedFont(design, form.Dpi())) {
    const RECT r = form.Place(design);
    m_window = CreateWindowExW(0, WC_BUTTONW, Utf8ToWide(design.text).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, form.Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), form.Instance(),
                               nullptr);
    // The check comes before the font and the subclass, which both need a real window.
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, design.name,
                            SystemErrorText(GetLastError()));
    }
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    SetWindowSubclass(m_window, &TButton::SubclassProc, 1, 0);
}

// Font and place are both worked out from the design again, never from the current size, so
// rounding does not add up over several changes of scale.
void TButton::Rescale() {
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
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
        // Enter is consumed in either case, so auto-repeat of a held key reaches neither the
        // button nor the parent.
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // Removal has to name the same procedure and id that the constructor installed.
        // DefSubclassProc below still passes the message on, so the button finishes its own
        // cleanup.
        RemoveWindowSubclass(window, &TButton::SubclassProc, 1);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// --- TComComboBox -----------------------------------------------------------------------

TComComboBox::TComComboBox(TForm& form, const forms::Control& design, int id, PortList ports)
    : m_form(form), m_design(design), m_ports(std::move(ports)) {
    // Drawn by the list itself so that the box can show less than the drop-down.
    m_window = CreateWindowExW(0, WC_COMBOBOXW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST |
                                   CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                               0, 0, 0, 0, form.Handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), form.Instance(),
                               nullptr);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, design.name,
                            SystemErrorText(GetLastError()));
    }
    // Place comes first because Fill ends by measuring the entries with the font that Place
    // creates. Without a port callback the list starts empty.
    Place();
    Fill(m_ports ? m_ports() : std::vector<PortInfo>{});
}

void TComComboBox::Place() {
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    const RECT r = m_form.Place(m_design);
    const int closedHeight = r.bottom - r.top;
    // A combo box window's height includes its drop-down list.
    MoveWindow(m_window, r.left, r.top, r.right - r.left, closedHeight * 8, TRUE);
    // The closed list keeps its designed height; the items their designed 13 pixels.
    const int border = GetSystemMetrics(SM_CYEDGE) * 2 + 2;
    // Sets the height of the closed field, which index -1 stands for; the call after it sets the
    // list's items through index 0.
    SendMessageW(m_window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 std::max(1, closedHeight - border));
    SendMessageW(m_window, CB_SETITEMHEIGHT, 0, Scaled(13, m_form.Dpi()));
    FitDropDown();
}

void TComComboBox::Rescale() {
    Place();
}

void TComComboBox::Fill(const std::vector<PortInfo>& ports) {
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    // The combo box's strings and m_entries are loaded in the same order, and the other methods
    // use a list index directly as an index into m_entries.
    m_entries = ports;
    for (const PortInfo& port : ports) {
        SendMessageW(m_window, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Utf8ToWide(port.name).c_str()));
    }
    FitDropDown();
}

void TComComboBox::FitDropDown() {
    RECT box{};
    GetWindowRect(m_window, &box);
    int width = box.right - box.left;
    HDC dc = GetDC(m_window);
    const HGDIOBJ old = SelectObject(dc, m_font.Get());
    for (const std::string& text : ListTexts()) {
        const std::wstring wide = Utf8ToWide(text);
        // Measures the longer drop-down text, not the port name stored in the combo box, as that
        // is what Draw puts in the list.
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        // Room for the text's margins and the list's scroll bar.
        width = std::max(width, static_cast<int>(size.cx) + Scaled(8, m_form.Dpi()) +
                                    GetSystemMetrics(SM_CXVSCROLL));
    }
    SelectObject(dc, old);
    ReleaseDC(m_window, dc);
    SendMessageW(m_window, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void TComComboBox::Draw(const DRAWITEMSTRUCT& item) const {
    const bool inBox = (item.itemState & ODS_COMBOBOXEDIT) != 0;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    int background = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    int foreground = selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    if (disabled) {
        background = COLOR_BTNFACE;
        foreground = COLOR_GRAYTEXT;
    }
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(background));
    // Item -1 stands for an empty selection, and the range test covers an index beyond m_entries.
    // The background has been filled already, so old text does not remain.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= m_entries.size()) {
        return;
    }
    const PortInfo& port = m_entries[item.itemID];
    const std::wstring text = Utf8ToWide(inBox ? port.name : PortListText(port, port.name));
    const HGDIOBJ old = SelectObject(item.hDC, m_font.Get());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(foreground));
    RECT r = item.rcItem;
    r.left += Scaled(2, m_form.Dpi());
    // The end ellipsis shortens a text that does not fit, and DT_NOPREFIX draws an ampersand in a
    // device name as it is.
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(item.hDC, old);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        DrawFocusRect(item.hDC, &item.rcItem);
    }
}

void TComComboBox::Refresh() {
    if (!m_ports) {
        return;
    }
    // Remembered by name rather than index, as a port that comes or goes shifts the ones after it.
    // If the second of three ports is chosen and the first disappears, the choice is found again
    // at index 0.
    const std::string chosen = Text();
    const std::vector<PortInfo> ports = m_ports();
    if (ports == m_entries) {
        return;
    }
    Fill(ports);
    if (!chosen.empty()) {
        Select(chosen);
    }
}

bool TComComboBox::Select(const std::string& name) {
    const std::wstring wanted = Utf8ToWide(name);
    // Starting at -1 searches the whole list for the full name, ignoring case, so "com1" finds
    // "COM1" but not "COM10".
    const LRESULT index = SendMessageW(m_window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wanted.c_str()));
    SendMessageW(m_window, CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
    return index != CB_ERR;
}

std::string TComComboBox::Text() const {
    const LRESULT index = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    // CB_ERR means nothing is chosen, and the caller gets an empty string.
    if (index == CB_ERR || static_cast<std::size_t>(index) >= m_entries.size()) {
        return {};
    }
    return m_entries[static_cast<std::size_t>(index)].name;
}

std::vector<std::string> TComComboBox::ListTexts() const {
    std::vector<std::string> texts;
    for (const PortInfo& port : m_entries) {
        texts.push_back(PortListText(port, port.name));
    }
    return texts;
}
