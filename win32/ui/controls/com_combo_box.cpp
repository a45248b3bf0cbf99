// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 port list: the system's combo box drawn by itself, so that the box shows the
// port's name and the drop-down the device behind it, as wide as its entries need.

#include "com_combo_box.h"

#include "core/com_port.h"
#include "core/window_messages.h"
#include "win32/common/text.h"

#include <commctrl.h>

#include <algorithm>

// Keeps a system combo box and m_entries in step: entry n of the box is m_entries[n], and drawing,
// selection and lookup all rely on that. The port source is asked once here and again at each
// Refresh; Fill then replaces both lists and FitDropDown measures the new texts. Place sets font,
// position and heights and must run before anything is measured or drawn. The window holds only
// the port names, while the longer drop-down texts are made from m_entries when needed.
TComComboBox::TComComboBox(IControlParent& form, const forms::Control& design, int id,
                           PortList ports)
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
    Place();
    // Without a port source the list simply starts empty, and Refresh leaves it so.
    Fill(m_ports ? m_ports() : std::vector<PortInfo>{});
}

void TComComboBox::Place() {
    m_font = FontHandle(DesignedFont(m_design, m_form.Dpi()));
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    const RECT r = m_form.Place(m_design);
    // A closed height of 21 pixels makes a window 168 high, which leaves 147 for the drop-down.
    const int closedHeight = r.bottom - r.top;
    // A combo box window's height includes its drop-down list.
    MoveWindow(m_window, r.left, r.top, r.right - r.left, closedHeight * 8, TRUE);
    // The closed list keeps its designed height; the items their designed 13 pixels.
    const int border = GetSystemMetrics(SM_CYEDGE) * 2 + 2;
    // Index -1 means the closed box's own field, whose height excludes the border: with an edge of
    // 2 pixels the border counts as 6, so 21 leaves 15.
    SendMessageW(m_window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 std::max(1, closedHeight - border));
    // With fixed owner drawing, index 0 sets the height of all the items in the list.
    SendMessageW(m_window, CB_SETITEMHEIGHT, 0, Scaled(13, m_form.Dpi()));
    FitDropDown();
}

void TComComboBox::Rescale() {
    Place();
}

void TComComboBox::Fill(const std::vector<PortInfo>& ports) {
    // This drops the selection along with the strings, so a caller that wants to keep it must read
    // it first.
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    m_entries = ports;
    for (const PortInfo& port : ports) {
        // The style has no CBS_SORT, so strings stay in the order added and their indexes match
        // m_entries.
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
    // A fresh device context has the system's default font, so the list's own is selected before
    // measuring.
    const HGDIOBJ old = SelectObject(dc, m_font.Get());
    for (const std::string& text : ListTexts()) {
        const std::wstring wide = Utf8ToWide(text);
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
    // Disabled is tested last so that its grey colours win over the selection's.
    if (disabled) {
        background = COLOR_BTNFACE;
        foreground = COLOR_GRAYTEXT;
    }
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(background));
    // The system asks for item -1 when nothing is chosen; the background is already filled, so an
    // empty box is left clean.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= m_entries.size()) {
        return;
    }
    const PortInfo& port = m_entries[item.itemID];
    // An adapter without a port has no port name: the box shows it as the list does.
    const std::wstring text =
        Utf8ToWide(inBox && !port.fault ? port.name : PortListText(port, port.name));
    const HGDIOBJ old = SelectObject(item.hDC, m_font.Get());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(foreground));
    RECT r = item.rcItem;
    r.left += Scaled(2, m_form.Dpi());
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
    // Read before Fill, which clears the selection.
    const std::string chosen = Text();
    const std::vector<PortInfo> ports = m_ports();
    // An unchanged list is not refilled, so its selection and scroll position stay as they are.
    if (ports == m_entries) {
        return;
    }
    Fill(ports);
    // A chosen port that has gone leaves nothing selected, because Select clears the selection
    // when it finds no match.
    if (!chosen.empty()) {
        Select(chosen);
    }
}

void TComComboBox::SetComPort(const IComPort& port) {
    Select(port.Port());
}

bool TComComboBox::Select(const std::string& name) {
    const std::wstring wanted = Utf8ToWide(name);
    // Starting at -1 searches from the first entry. The strings searched are bare port names, so
    // the device texts of the drop-down do not match here.
    const LRESULT index = SendMessageW(m_window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wanted.c_str()));
    // Index -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is not
    // notified of a change made here.
    SendMessageW(m_window, CB_SETCURSEL, index == CB_ERR ? static_cast<WPARAM>(-1) : index, 0);
    return index != CB_ERR;
}

std::string TComComboBox::Text() const {
    const LRESULT index = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR || static_cast<std::size_t>(index) >= m_entries.size()) {
        return {};
    }
    return m_entries[static_cast<std::size_t>(index)].name;
}

// Hands back the whole entry, where Text gives only its name; with no selection the result is a
// default PortInfo.
PortInfo TComComboBox::Chosen() const {
    const LRESULT index = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR || static_cast<std::size_t>(index) >= m_entries.size()) {
        return {};
    }
    return m_entries[static_cast<std::size_t>(index)];
}

std::vector<std::string> TComComboBox::ListTexts() const {
    std::vector<std::string> texts;
    for (const PortInfo& port : m_entries) {
        // The same text as Draw puts in the drop-down, so FitDropDown measures what is really
        // shown.
        texts.push_back(PortListText(port, port.name));
    }
    return texts;
}
