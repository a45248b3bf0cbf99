// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which device a port's name reaches. One coder may be reached under several names (a link,
// /dev/serial/by-id/..., ttyUSB0; "com5" and "\\.\COM5"; one adapter under another COM
// number), so what the program remembers about a coder is kept by the device, not the text.

#include <functional>
#include <string>

struct DeviceIdentity {
    // The device itself, whatever name reached it: the node's device number on Linux
    // ("char 188:0"), the COM name as Windows matches it on Windows ("COM5"), the name itself
    // where the system tells no more. Empty only for a port that was never opened.
    std::string device;
    // The adapter behind the port where the system tells it (the device instance id of a
    // USB adapter on Windows), so that one adapter under another COM number is still known.
    // Empty when unknown.
    std::string adapter;

    // One device: the same adapter where both know theirs, otherwise the same device.
    bool SameDeviceAs(const DeviceIdentity& other) const;
};

// The identity of a port that knows nothing of its device but its name.
DeviceIdentity NameIdentity(const std::string& name);

// The COM name as Windows matches it: without a leading "\\.\" and in upper case
// ("\\.\com5" -> "COM5").
std::string NormalizedComName(const std::string& name);

// Tells the adapter behind a COM port ("COM5") by its device instance id; empty when the
// system does not know it.
using AdapterLookup = std::function<std::string(const std::string& comName)>;

// A Windows COM port's identity: its normalized name and the adapter `adapterOf` tells for it.
DeviceIdentity ComPortIdentity(const std::string& name, const AdapterLookup& adapterOf);
