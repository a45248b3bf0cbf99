// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports a user chooses from: each port's name and the device behind it, how they
// are sorted, and how the drop-down list words an entry. Each platform fills the list from
// its own system (qt/serial/port_list.cpp, win32/serial/port_list.cpp).
#pragma once

#include "core/port_diagnosis.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PortInfo {
    std::string name;        // what the port is opened by ("ttyUSB0", "COM5", or a full path)
    std::string description; // the device behind it as the system names it; may be empty
    // An adapter that gives no usable port: the entry cannot be opened, and choosing it
    // says why. Its name is then the system's name of the device, not a port.
    std::optional<AdapterFault> fault = std::nullopt;
    bool operator==(const PortInfo&) const = default;
};

// Port names compared as text without regard to ASCII case, so "COM10" comes before "COM2".
bool PortNameLess(std::string_view a, std::string_view b);

// Sorts by PortNameLess, keeping the order of names that compare equal; the entries of
// adapters without a port come after the ports, in their own order.
void SortPortsByName(std::vector<PortInfo>& ports);

// Adds the adapters that give no usable port to the list: one whose port is listed marks
// that entry (it cannot be opened), every other one comes after the ports as an entry of its
// own, named by its id.
void AddUnusableAdapters(std::vector<PortInfo>& ports, const std::vector<AdapterFault>& faults);

// The entry of the drop-down list: the name alone when nothing is known of the device; the
// description alone when it already names the port, as Windows' names do ("USB Serial Port
// (COM5)", what the Device Manager shows); otherwise the name, a dash and the description.
// `shownName` is the name as the list shows it (a path may be shortened). An adapter
// without a port is shown as itself and its state (AdapterListText).
std::string PortListText(const PortInfo& port, std::string_view shownName);
