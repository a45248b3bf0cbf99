// SPDX-License-Identifier: GPL-3.0-or-later
// The port list's order and wording, shared by both front ends and ctcss-upload.
#include "core/port_list.h"

#include <algorithm>

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool PortNameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

void SortPortsByName(std::vector<PortInfo>& ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return PortNameLess(a.name, b.name);
    });
}

std::string PortListText(const PortInfo& port, std::string_view shownName) {
    if (port.description.empty()) {
        return std::string(shownName);
    }
    if (port.description.find("(" + port.name + ")") != std::string::npos) {
        return port.description;
    }
    // An en dash between the name and the device.
    return std::string(shownName) + " \u2013 " + port.description;
}
