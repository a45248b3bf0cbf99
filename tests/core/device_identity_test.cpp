// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the device behind a port's name: one COM port in its spellings, one adapter under
// two COM numbers, and two adapters under one.

#include "core/device_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(DeviceIdentity, ComPortsAreOneDeviceByNameOrByAdapter) {
    // What SetupAPI would tell: COM3 and COM7 are one FTDI adapter, plugged in two sockets;
    // COM4 is another adapter; COM1 is a built-in port the lookup does not know.
    const std::map<std::string, std::string> adapters = {
        {"COM3", "FTDIBUS\\VID_0403+PID_6001+A1B2C3A\\0000"},
        {"COM7", "ftdibus\\vid_0403+pid_6001+a1b2c3a\\0000"},
        {"COM4", "USB\\VID_067B&PID_2303\\5&1A2B3C4D&0&2"},
    };
    int lookups = 0;
    const AdapterLookup lookup = [&](const std::string& com) {
        ++lookups;
        const auto it = adapters.find(com);
        return it == adapters.end() ? std::string() : it->second;
    };
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"COM1", "com1", true},          {"\\\\.\\COM1", "COM1", true},
        {"\\\\.\\com10", "COM10", true}, {"//./COM1", "Com1", true},
        {"COM1", "COM10", false},        {"COM1", "COM2", false},
        {"COM3", "COM7", true}, // one adapter under another COM number
        {"com3", "\\\\.\\COM7", true},   {"COM3", "COM4", false}, // two adapters
        {"COM1", "COM3", false},
    };
    for (const Case& c : cases) {
        const DeviceIdentity a = ComPortIdentity(c.a, lookup);
        const DeviceIdentity b = ComPortIdentity(c.b, lookup);
        EXPECT_EQ(a.SameDeviceAs(b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(b.SameDeviceAs(a), c.same) << c.b << " / " << c.a;
    }
    EXPECT_GT(lookups, 0);
    // The lookup is asked with the name Windows matches, not the spelling given.
    std::string asked;
    ComPortIdentity("\\\\.\\com3", [&](const std::string& com) {
        asked = com;
        return std::string();
    });
    EXPECT_EQ(asked, "COM3");
}

TEST(DeviceIdentity, TwoAdaptersUnderOneComNumberAreTwoDevices) {
    // The first adapter was unplugged and another was given its number.
    const DeviceIdentity before{"COM3", "USB\\VID_067B&PID_2303\\5&1A2B3C4D&0&2"};
    const DeviceIdentity after{"COM3", "FTDIBUS\\VID_0403+PID_6001+A1B2C3A\\0000"};
    EXPECT_FALSE(before.SameDeviceAs(after));
    // Where one side does not know its adapter, the name decides.
    EXPECT_TRUE(before.SameDeviceAs(DeviceIdentity{"COM3", {}}));
    EXPECT_FALSE(DeviceIdentity{}.SameDeviceAs(DeviceIdentity{}));
}

} // namespace
