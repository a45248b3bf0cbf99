// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port list on Win32 (TComComboBox); its Qt twin is qt/ui/controls/com_combo_box.h.

#include "control_parent.h"
#include "core/port_list.h"
#include "look.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class IComPort;

// The port list: a drop-down list of the system's serial ports that cannot be typed into.
// The box keeps its designed width and shows the chosen port's name; the drop-down names
// the device behind each port and is as wide as its longest entry needs. Serial adapters
// that give no port follow the ports, shown by their state in the box and the drop-down.
class TComComboBox {
public:
    using PortList = std::function<std::vector<PortInfo>()>;

    TComComboBox(IControlParent& form, const forms::Control& design, int id, PortList ports);
    HWND Handle() const { return m_window; }

    // Reads the system's ports again, keeping the chosen one when it is still there.
    void Refresh();
    // Selects the entry equal to the port's name, compared without regard to case, or
    // nothing when the list has no such entry.
    void SetComPort(const IComPort& port);
    // Selects the port `name` (compared without regard to case, as Windows names its ports);
    // false, and nothing selected, when it is not listed.
    bool Select(const std::string& name);
    // The chosen port's name; empty when none is chosen.
    std::string Text() const;
    // The chosen entry: the port, or an adapter that gives none; empty when none is chosen.
    PortInfo Chosen() const;
    // What the drop-down shows for each port, in list order.
    std::vector<std::string> ListTexts() const;
    void Rescale();
    // Draws one entry (WM_DRAWITEM): the name in the box, the name and device in the list.
    void Draw(const DRAWITEMSTRUCT& item) const;

private:
    void Fill(const std::vector<PortInfo>& ports);
    // Position, font and item heights at the form's dots per inch.
    void Place();
    // The drop-down's width: the box's, or more where an entry needs it.
    void FitDropDown();

    IControlParent& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
    PortList m_ports;
    std::vector<PortInfo> m_entries; // as listed
};
