// SPDX-License-Identifier: GPL-3.0-or-later
// Why the coder's port is missing or will not open, found by reading what the system lists
// (never by opening, writing or changing anything); worded in Hungarian for the window
// (core/texts_hu.h) and in English for ctcss-upload (core/texts_en.h):
// - serial adapters that are plugged in but give no usable port (no driver, disabled, failed
//   to start, claimed by another program), which the port list offers as entries that cannot
//   be opened;
// - the program that holds a port another program cannot open.
// Each platform reads its own system into the records below (qt/serial/device_list.*,
// win32/serial/device_list.*); what they mean is decided here.
#pragma once

#include "core/device_record.h"

#include <optional>
#include <stdexcept>
#include <vector>

// Where a platform reads the records from; tests fill one of their own.
class IDeviceSource {
public:
    virtual ~IDeviceSource() = default;
    // The serial devices and USB devices (or their interfaces) present now.
    virtual std::vector<DeviceRecord> Devices() const = 0;
    // Whether brltty is installed or running (always false on Windows).
    virtual bool BrlttyPresent() const = 0;
};

// The devices among `devices` that are serial adapters (a device of the Ports class, a USB
// modem, or a USB device of FTDI 0403, Prolific 067B, Silicon Labs 10C4 or WCH 1A86) and
// give no working port; each once, in the order listed.
std::vector<AdapterFault> UnusableAdapters(const std::vector<DeviceRecord>& devices, bool brltty);
std::vector<AdapterFault> UnusableAdapters(const IDeviceSource& source);

// The holder to name, of those found: one that has the node open, else the lock's, else a
// ModemManager that runs; none when nothing points at a program.
std::optional<PortHolder> ChooseHolder(const std::vector<PortHolder>& holders);

// An entry of the port list that stands for an adapter without a port was chosen to open.
class EUnusableAdapter : public std::runtime_error {
public:
    explicit EUnusableAdapter(AdapterFault fault);
    const AdapterFault& fault() const { return m_fault; }

private:
    AdapterFault m_fault;
};
