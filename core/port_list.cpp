// SPDX-License-Identifier: GPL-3.0-or-later
// The port list's order and wording, shared by both front ends and ctcss-upload.
#include "core/port_list.h"

#include "core/ascii.h"
#include "core/texts_hu.h"

#include <algorithm>

bool PortNameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes above 0x7F sort after ASCII even where plain char is
        // signed.
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    });
}

void SortPortsByName(std::vector<PortInfo>& ports) {
    // `port` ends up at the first entry with a fault, so the sort below leaves the faulty tail
    // alone.
    const auto port = std::stable_partition(ports.begin(), ports.end(),
                                            [](const PortInfo& p) { return !p.fault; });
    std::stable_sort(ports.begin(), port, [](const PortInfo& a, const PortInfo& b) {
        return PortNameLess(a.name, b.name);
    });
}

void AddUnusableAdapters(std::vector<PortInfo>& ports, const std::vector<AdapterFault>& faults) {
    for (const AdapterFault& fault : faults) {
        const std::string& port = fault.device.portName;
        const auto listed = std::find_if(ports.begin(), ports.end(), [&](const PortInfo& p) {
            // Neither name being less means equal but for case, so "com5" finds "COM5"; an adapter
            // without a port name matches nothing.
            return !port.empty() && !PortNameLess(p.name, port) && !PortNameLess(port, p.name);
        });
        if (listed != ports.end()) {
            listed->fault = fault;
        } else {
            ports.push_back({port.empty() ? fault.device.id : port, {}, fault});
        }
    }
    // An entry marked above may stand among the working ports, so the list is sorted again to move
    // it behind them.
    SortPortsByName(ports);
}

std::string PortListText(const PortInfo& port, std::string_view shownName) {
    if (port.fault) {
        return AdapterListText(*port.fault);
    }
    if (port.description.empty()) {
        return std::string(shownName);
    }
    // The parentheses keep COM1 from being found in "(COM10)"; the search uses the real name,
    // since `shownName` may be shortened.
    if (port.description.find("(" + port.name + ")") != std::string::npos) {
        return port.description;
    }
    // An en dash between the name and the device.
    return std::string(shownName) + " \u2013 " + port.description;
}
