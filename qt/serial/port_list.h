// SPDX-License-Identifier: GPL-3.0-or-later
// The system's serial ports on Linux, each with the device behind it: read through
// QSerialPortInfo, with the ports that have no device (the phantom ttyS* nodes) left out
// and the /dev/serial/by-id name used where it tells a device the other data do not. Its
// Win32 twin is win32/serial/port_list.h.
#pragma once

#include "core/port_list.h"

#include <filesystem>
#include <string>
#include <vector>

// What the system says of one port before it is offered.
struct SystemPortRecord {
    std::string name;         // "ttyUSB0"
    std::string location;     // "/dev/ttyUSB0"
    std::string description;  // the product, as the device or udev names it
    std::string manufacturer; // the maker
    std::string serialNumber; // the device's own serial number
};

// Where the system keeps what the records do not say. The defaults are the real places;
// tests point them into a folder of their own.
struct PortFolders {
    std::filesystem::path ttyClass = "/sys/class/tty"; // <name>/type: the UART type, 0 = none
    std::filesystem::path byId = "/dev/serial/by-id";  // links named after maker and serial
};

// Turns the records into the list the user sees, sorted by name:
// - a ttyS* port whose UART type reads 0 (no UART answered at its address) is left out;
// - the description is the maker and the product, each once;
// - a port with neither gets the name of its link in by-id, when it has one;
// - ports whose descriptions are the same (two adapters of one kind) get their serial
//   numbers in brackets, so that they can be told apart.
std::vector<PortInfo> DescribePorts(const std::vector<SystemPortRecord>& records,
                                    const PortFolders& folders = {});

// The system's serial ports (QSerialPortInfo), described as above, then the serial adapters
// that are plugged in but give no port (core/port_diagnosis.h).
std::vector<PortInfo> SystemPorts();
