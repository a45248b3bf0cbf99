// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports a user chooses from: each port's name and the device behind it, how they
// are sorted, and how the drop-down list words an entry. Each platform fills the list from
// its own system (qt/serial/port_list.cpp, win32/serial/port_list.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PortInfo {
    std::string name;        // what the port is opened by ("ttyUSB0", "COM5", or a full path)
    std::string description; // the device behind it as the system names it; may be empty
    bool operator==(const PortInfo&) const = default;
};

// Port names compared as text without regard to ASCII case, so "COM10" comes before "COM2".
bool PortNameLess(std::string_view a, std::string_view b);

// Sorts by PortNameLess, keeping the order of names that compare equal.
void SortPortsByName(std::vector<PortInfo>& ports);

// The entry of the drop-down list: the name alone when nothing is known of the device; the
// description alone when it already names the port, as Windows' names do ("USB Serial Port
// (COM5)", what the Device Manager shows); otherwise the name, a dash and the description.
// `shownName` is the name as the list shows it (a path may be shortened).
std::string PortListText(const PortInfo& port, std::string_view shownName);
