// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows port list: the registry's port names joined with SetupAPI's friendly names,
// on names of the test's own and on Wine's own list.
#include "win32/serial/port_list.h"

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which they build on.
#include <devguid.h>
#include <setupapi.h>

TEST(WindowsPortList, FriendlyNamesJoinTheirPorts) {
    const auto ports = DescribePorts({"COM10", "COM3", "com5", "COM1", "COM12"},
                                     {
                                         {"COM5", "USB Serial Port (COM5)"},
                                         {"COM3", "Communications Port (COM3)"},
                                         {"COM10", "Prolific USB-to-Serial Comm Port (COM10)"},
                                         // A printer port is no serial port to offer.
                                         {"LPT1", "Printer Port (LPT1)"},
                                     });
    EXPECT_EQ(ports, (std::vector<PortInfo>{
                         {"COM1", ""},
                         {"COM10", "Prolific USB-to-Serial Comm Port (COM10)"},
                         {"COM12", ""},
                         {"COM3", "Communications Port (COM3)"},
                         {"com5", "USB Serial Port (COM5)"},
                     }));
    EXPECT_EQ(PortListText(ports[1], ports[1].name), "Prolific USB-to-Serial Comm Port (COM10)");
    EXPECT_EQ(PortListText(ports[2], ports[2].name), "COM12");
}

TEST(WindowsPortList, SystemListKeepsEveryRegisteredPortInOrder) {
    // Wine maps COM ports to terminals without a device behind them: each has its bare name.
    const std::vector<std::string> names = SystemPortNames();
    const std::vector<PortInfo> ports = SystemPorts();
    ASSERT_EQ(ports.size(), names.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].name, names[i]);
    }
}

// A device of the Ports class registered for the test, as a USB serial adapter's driver
// registers one: SetupAPI's friendly name names the port, and the list shows it.
class RegisteredPortDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_devices = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
        ASSERT_NE(m_devices, INVALID_HANDLE_VALUE);
        m_device.cbSize = sizeof(m_device);
        if (!SetupDiCreateDeviceInfoW(m_devices, L"CtcssTestPort", &GUID_DEVCLASS_PORTS, nullptr,
                                      nullptr, DICD_GENERATE_ID, &m_device) ||
            !SetupDiRegisterDeviceInfo(m_devices, &m_device, 0, nullptr, nullptr, nullptr)) {
            GTEST_SKIP() << "no device can be registered here (" << GetLastError() << ")";
        }
        m_registered = true;
        const std::wstring friendly = L"Test Serial Port (COM231)";
        ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(
            m_devices, &m_device, SPDRP_FRIENDLYNAME,
            reinterpret_cast<const BYTE*>(friendly.c_str()),
            static_cast<DWORD>((friendly.size() + 1) * sizeof(wchar_t))));
        HKEY key = SetupDiCreateDevRegKeyW(m_devices, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                           nullptr, nullptr);
        ASSERT_NE(key, INVALID_HANDLE_VALUE);
        const std::wstring port = L"COM231";
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                       static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void TearDown() override {
        if (m_registered) {
            SetupDiRemoveDevice(m_devices, &m_device);
        }
        if (m_devices != INVALID_HANDLE_VALUE) {
            SetupDiDestroyDeviceInfoList(m_devices);
        }
    }

    HDEVINFO m_devices = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA m_device{};
    bool m_registered = false;
};

TEST_F(RegisteredPortDevice, FriendlyNameNamesItsPort) {
    const auto names = PortFriendlyNames();
    const auto found = names.find("COM231");
    ASSERT_NE(found, names.end());
    EXPECT_EQ(found->second, "Test Serial Port (COM231)");
    EXPECT_EQ(DescribePorts({"COM231", "COM2"}, names),
              (std::vector<PortInfo>{{"COM2", ""}, {"COM231", "Test Serial Port (COM231)"}}));
}
