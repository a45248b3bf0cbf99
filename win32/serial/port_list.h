// SPDX-License-Identifier: GPL-3.0-or-later
// The system's serial ports on Windows, each with the device behind it: the names from the
// registry's list of serial ports, the devices' friendly names from SetupAPI (what the
// Device Manager shows under "Ports (COM & LPT)"). Its Linux twin is qt/serial/port_list.h.
#pragma once

#include "core/port_list.h"

#include <map>
#include <string>
#include <vector>

// The names of the system's serial ports (the data of the values under
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM), sorted as text without regard to case.
// The key is missing on a computer that has no serial port at all: that is an empty list.
// Any other failure to read it throws EComPort.
std::vector<std::string> SystemPortNames();

// Sorts port names as text without regard to case, so "COM10" comes before "COM2".
void SortPortNames(std::vector<std::string>& names);

// The friendly names of the present devices of the Ports class, by their port name
// ("COM5" -> "USB Serial Port (COM5)"). Empty when SetupAPI knows none (Wine's COM ports
// mapped to terminals have no device); a failure of SetupAPI is no failure of the list.
std::map<std::string, std::string> PortFriendlyNames();

// Each port name with its friendly name (matched without regard to case), or with no
// description when it has none; sorted by name.
std::vector<PortInfo> DescribePorts(const std::vector<std::string>& names,
                                    const std::map<std::string, std::string>& friendlyNames);

// The system's serial ports, described as above, with the serial adapters that give no
// working port (core/port_diagnosis.h, device_list.h).
std::vector<PortInfo> SystemPorts();

// The device instance id of the present device of the Ports class whose port name is
// `comName` (matched without regard to case), e.g. "FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000":
// the same adapter keeps it under another COM number. Empty when SetupAPI knows no such
// device (Wine's COM ports mapped to terminals have none).
std::string PortAdapterId(const std::string& comName);
