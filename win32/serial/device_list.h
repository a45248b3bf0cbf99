// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows says of its serial adapters: the present devices of the Ports class and the
// present USB devices, read through SetupAPI with the configuration manager's status of each
// (CM_Get_DevNode_Status). Nothing is opened or changed. The core decides what the readings
// mean (core/port_diagnosis.h). Its Linux twin is qt/serial/device_list.h.
#pragma once

#include "core/port_diagnosis.h"

#include <functional>
#include <string>
#include <vector>

// One device as SetupAPI and the configuration manager give it.
struct ConfigManagerDevice {
    std::string instanceId;                 // "USB\VID_067B&PID_2303\5&1A2B3C&0&2"
    std::vector<std::string> hardwareIds;   // "USB\VID_067B&PID_2303&REV_0300", ...
    std::vector<std::string> compatibleIds; // "USB\Class_02&SubClass_02", ...
    bool portsClass = false;                // of the Ports (COM & LPT) class
    std::string name;                       // its friendly name, else its description
    std::string portName;                   // the PortName of its key ("COM5"); may be empty
    bool hasProblem = false;                // DN_HAS_PROBLEM
    int problem = 0;                        // the problem code (CM_PROB_*)
};

// The record the core reads: the USB ids from the hardware ids, a USB modem from the
// compatible ids, a printer port (LPT) not counted as a serial port.
DeviceRecord ToDeviceRecord(const ConfigManagerDevice& device);

class WindowsDeviceSource : public IDeviceSource {
public:
    using Reader = std::function<std::vector<ConfigManagerDevice>()>;
    // The system's own devices (ReadConfigManager), or those a test gives.
    explicit WindowsDeviceSource(Reader reader = ReadConfigManager);

    std::vector<DeviceRecord> Devices() const override;
    bool BrlttyPresent() const override { return false; }

    // The present devices of the Ports class, then the present devices the USB bus lists.
    // A device SetupAPI or the configuration manager cannot say more of is passed by; a
    // failing SetupAPI gives an empty list.
    static std::vector<ConfigManagerDevice> ReadConfigManager();

private:
    Reader m_reader;
};
