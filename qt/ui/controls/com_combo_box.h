// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port list on Qt Widgets (TComComboBox); its Win32 twin is win32/ui/controls/com_combo_box.h.

#include "core/port_list.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

class IComPort;

// The list of serial ports to choose from: the system's ports sorted by name without regard
// to case, then the ports added by path. The window says where the system's ports come
// from; they are read then and again each time the list is opened, so that an adapter
// plugged in later is offered. The drop-down names the device behind each port and may be
// wider than the box; the box shows the chosen port's name only. The text is the chosen
// name, empty while nothing is chosen. Choosing changes nothing by itself: whoever opens
// the port takes the text. Serial adapters that give no port are listed after the ports,
// by their state, so that the user sees them; opening one says why it cannot be opened.
class TComComboBox : public QComboBox {
    Q_OBJECT
public:
    // Where the system's ports come from; none until the window gives it.
    using PortSource = std::function<std::vector<PortInfo>()>;

    explicit TComComboBox(QWidget* parent = nullptr);

    // Selects the entry equal to the port's name, compared without regard to case, or
    // nothing when the list has no such entry.
    void SetComPort(const IComPort& port);

    // Adds ports the system does not list (a pseudo-terminal, a link) after the system's
    // own; a name already listed is not added twice. They stay through every re-read.
    void AppendPorts(const std::vector<std::string>& names);

    // Selects `name` (exact match: the case of a path matters); false when it is not listed.
    bool Select(const std::string& name);

    // The chosen port's name as it is opened (a path given in full stays in full).
    std::string Text() const;
    // The chosen entry: the port, or an adapter that gives none; empty while nothing is chosen.
    PortInfo Chosen() const;

    // Takes the system's ports from `source` from now on, and reads them now.
    void SetPortSource(PortSource source);

    // Reads the system's ports again. The chosen entry stays chosen; if its port has gone
    // (an adapter pulled out while open), its entry stays too, so the name is not lost.
    void Refresh();

    // Opening the list re-reads the ports first.
    void showPopup() override;

    // What the drop-down shows for each entry: the port and the device behind it.
    static constexpr int ListTextRole = Qt::UserRole + 2;

private:
    std::vector<PortInfo> Entries() const;
    void Fill(const std::vector<PortInfo>& entries);
    void AddPort(const PortInfo& port);

    PortSource m_source;
    // The entries as listed, one per item.
    std::vector<PortInfo> m_shown;
    // The ports added by path, in the order given.
    std::vector<QString> m_added;
};
