// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows port list: the registry's port names joined with SetupAPI's friendly names,
// on names of the test's own and on Wine's own list.
#include "win32/serial/device_list.h"
#include "win32/serial/port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <windows.h>
// After windows.h, which they build on.
#include <devguid.h>
#include <setupapi.h>

// The tests check the Windows port list from made-up input up to the running system. The first
// group hands literal names and device entries to DescribePorts, ToDeviceRecord and
// WindowsDeviceSource, so their results do not depend on the machine. Others read the system's own
// ports and configuration manager. The fixture RegisteredPortDevice registers a device for COM231
// before each of its tests and removes it afterwards, and those tests look for that one device
// among whatever else is present. Where the device cannot be registered, they are skipped.
TEST(WindowsPortList, FriendlyNamesJoinTheirPorts) {
    const auto ports = DescribePorts({"COM10", "COM3", "com5", "COM1", "COM12"},
                                     {
                                         {"COM5", "USB Serial Port (COM5)"},
                                         {"COM3", "Communications Port (COM3)"},
                                         {"COM10", "Prolific USB-to-Serial Comm Port (COM10)"},
                                         // A printer port is no serial port to offer.
                                         {"LPT1", "Printer Port (LPT1)"},
                                     });
    // The order is that of text, not of numbers: "COM10" and "COM12" come before "COM3" because
    // '1' sorts before '3'. "com5" finds the friendly name filed under "COM5" but keeps its own
    // spelling. A port without a friendly name stays in the list with an empty one.
    EXPECT_EQ(ports, (std::vector<PortInfo>{
                         {"COM1", ""},
                         {"COM10", "Prolific USB-to-Serial Comm Port (COM10)"},
                         {"COM12", ""},
                         {"COM3", "Communications Port (COM3)"},
                         {"com5", "USB Serial Port (COM5)"},
                     }));
    // The friendly name is shown where there is one, otherwise the bare port name. The indexes
    // rely on the order checked above.
    EXPECT_EQ(PortListText(ports[1], ports[1].name), "Prolific USB-to-Serial Comm Port (COM10)");
    EXPECT_EQ(PortListText(ports[2], ports[2].name), "COM12");
}

TEST(WindowsPortList, SystemListKeepsEveryRegisteredPortInOrder) {
    // Wine maps COM ports to terminals without a device behind them: each has its bare name.
    // Its configuration manager knows no serial adapter, so none is added and none marked.
    const std::vector<std::string> names = SystemPortNames();
    // The system is read a second time here, so a port that came or went between the two calls
    // would fail the comparison.
    const std::vector<PortInfo> ports = SystemPorts();
    // This has to stop the test on failure, because the loop uses the size of one list to index
    // the other.
    ASSERT_EQ(ports.size(), names.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].name, names[i]);
        EXPECT_FALSE(ports[i].fault) << ports[i].name;
    }
}

TEST(WindowsPortList, ConfigurationManagerEntriesBecomeAdapters) {
    using State = DeviceRecord::State;
    // The values go by position: instance id, two lists of ids, whether the device is of the Ports
    // class, its name, its port name, whether it has a problem, and the problem code.
    const ConfigManagerDevice prolific{
        "USB\\VID_067B&PID_2303\\5&1A2B3C&0&2",
        {"USB\\VID_067B&PID_2303&REV_0300", "USB\\VID_067B&PID_2303"},
        {"USB\\Class_FF&SubClass_00", "USB\\Class_FF"},
        true,
        "Prolific PL2303HXA PHASED OUT SINCE 2012",
        "COM5",
        true,
        10};
    // It has no port name, so its entry in the list can only be named by its instance id.
    const ConfigManagerDevice noDriver{"USB\\VID_1A86&PID_7523\\5&2",
                                       {"USB\\VID_1a86&PID_7523&REV_0264"},
                                       {"USB\\Class_FF"},
                                       false,
                                       "USB2.0-Serial",
                                       "",
                                       true,
                                       28};
    // Only the second id list, with class 02 and subclass 02, marks this one as a CDC ACM device.
    // Its hardware id gives no more than vendor and product.
    const ConfigManagerDevice modem{"USB\\VID_2341&PID_0043\\7",
                                    {"USB\\VID_2341&PID_0043&REV_0001"},
                                    {"USB\\Class_02&SubClass_02&Prot_01", "USB\\Class_02"},
                                    false,
                                    "Arduino Uno",
                                    "",
                                    true,
                                    22};
    // The FTDI bus writes its ids in another form, with '+' in the instance id and COMPORT in
    // front of the vendor, and the vendor must still be found. Having no problem, the device must
    // not be listed as an adapter.
    const ConfigManagerDevice working{"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
                                      {"FTDIBUS\\COMPORT&VID_0403&PID_6001"},
                                      {},
                                      true,
                                      "USB Serial Port (COM7)",
                                      "COM7",
                                      false,
                                      0};
    // Windows keeps printer ports in the Ports class too, so the class alone does not make a
    // serial port: the record's portsClass must come out false. It is given a problem code so that
    // being in working order is not what keeps it off the list.
    const ConfigManagerDevice printer{"ACPI\\PNP0401\\1",
                                      {"ACPI\\PNP0401"},
                                      {},
                                      true,
                                      "ECP Printer Port (LPT1)",
                                      "LPT1",
                                      true,
                                      10};
    // A USB device with a problem but no sign of a serial port: it must add nothing to the list.
    const ConfigManagerDevice mouse{"USB\\VID_046D&PID_C52B\\6",
                                    {"USB\\VID_046D&PID_C52B"},
                                    {},
                                    false,
                                    "USB Receiver",
                                    "",
                                    true,
                                    43};

    const DeviceRecord record = ToDeviceRecord(prolific);
    EXPECT_EQ(record.vendor, 0x067B);
    EXPECT_EQ(record.product, 0x2303);
    EXPECT_TRUE(record.portsClass);
    EXPECT_EQ(record.state, State::Problem);
    EXPECT_EQ(record.problem, 10);
    EXPECT_EQ(ToDeviceRecord(noDriver).vendor, 0x1A86); // lower-case hex in the id
    EXPECT_TRUE(ToDeviceRecord(modem).cdcAcm);
    EXPECT_EQ(ToDeviceRecord(working).vendor, 0x0403);
    EXPECT_EQ(ToDeviceRecord(working).state, State::Working);
    EXPECT_FALSE(ToDeviceRecord(printer).portsClass);

    // The list: the working ports, then the adapters: the port whose device has a problem
    // under its own name, the others under their ids.
    const WindowsDeviceSource source(
        [&] { return std::vector{prolific, working, printer, mouse, noDriver, modem, prolific}; });
    // Three ports and seven device entries must end as five lines. COM5 leaves its place between
    // COM1 and COM7 and goes behind them as the faulty Prolific; noDriver and modem are added. The
    // working device, the printer, the mouse and the second copy of prolific add no line.
    std::vector<PortInfo> ports = DescribePorts({"COM7", "COM5", "COM1"}, {});
    AddUnusableAdapters(ports, UnusableAdapters(source));
    std::vector<std::string> texts;
    for (const PortInfo& port : ports) {
        texts.push_back(PortListText(port, port.name));
    }
    // The wording follows the problem code: 10 is not working, 28 has no driver, 22 is disabled.
    // For the first two the chip's name replaces the device's own ("USB2.0-Serial" becomes "WCH
    // CH340"), while the Arduino keeps its name.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "COM1",
                         "COM7",
                         "USB-soros \u00e1talak\u00edt\u00f3 (Prolific PL2303) \u2013 nem "
                         "m\u0171k\u00f6dik (10-es k\u00f3d)",
                         "USB-soros \u00e1talak\u00edt\u00f3 (WCH CH340) \u2013 nincs "
                         "illeszt\u0151program (28-as k\u00f3d)",
                         "USB-soros eszk\u00f6z (Arduino Uno) \u2013 le van tiltva (22-es "
                         "k\u00f3d)",
                     }));
    EXPECT_EQ(ports[2].name, "COM5");
    EXPECT_EQ(ports[3].name, noDriver.instanceId);
}

TEST(WindowsPortList, ConfigurationManagerIsReadWithoutFailing) {
    // Wine has no USB serial adapters; reading its lists is no failure and finds no adapter
    // without a port.
    EXPECT_TRUE(UnusableAdapters(WindowsDeviceSource()).empty());
}

// A device of the Ports class registered for the test, as a USB serial adapter's driver
// registers one: SetupAPI's friendly name names the port, and the list shows it.
class RegisteredPortDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_devices = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
        ASSERT_NE(m_devices, INVALID_HANDLE_VALUE);
        // SetupAPI checks this size to know the structure's version, so it must be set before the
        // first call that takes the structure.
        m_device.cbSize = sizeof(m_device);
        // DICD_GENERATE_ID makes a unique instance id from the given name. The device has to be
        // registered before its registry key can be created below.
        if (!SetupDiCreateDeviceInfoW(m_devices, L"CtcssTestPort", &GUID_DEVCLASS_PORTS, nullptr,
                                      nullptr, DICD_GENERATE_ID, &m_device) ||
            !SetupDiRegisterDeviceInfo(m_devices, &m_device, 0, nullptr, nullptr, nullptr)) {
            GTEST_SKIP() << "no device can be registered here (" << GetLastError() << ")";
        }
        // Set before the remaining steps, so that TearDown removes the device even if one of them
        // fails.
        m_registered = true;
        const std::wstring friendly = L"Test Serial Port (COM231)";
        // The size is in bytes and includes the closing null: 25 characters and the null make 52
        // bytes.
        ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(
            m_devices, &m_device, SPDRP_FRIENDLYNAME,
            reinterpret_cast<const BYTE*>(friendly.c_str()),
            static_cast<DWORD>((friendly.size() + 1) * sizeof(wchar_t))));
        // The port name belongs in the device's own hardware key (DIREG_DEV), not in its driver's
        // key.
        HKEY key = SetupDiCreateDevRegKeyW(m_devices, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                           nullptr, nullptr);
        // Failure is reported as INVALID_HANDLE_VALUE here, not as a null key.
        ASSERT_NE(key, INVALID_HANDLE_VALUE);
        const std::wstring port = L"COM231";
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                       static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed assertion in SetUp, so it undoes only what
        // was done. The device goes first, because m_device is an element of the set that is
        // destroyed next.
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

TEST_F(RegisteredPortDevice, ConfigurationManagerListsIt) {
    const auto devices = WindowsDeviceSource::ReadConfigManager();
    // The system may have other devices, so the test searches by port name and expects neither a
    // count nor a position.
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [](const auto& device) { return device.portName == "COM231"; });
    ASSERT_NE(found, devices.end());
    EXPECT_TRUE(found->portsClass);
    EXPECT_EQ(found->name, "Test Serial Port (COM231)");
    std::string id = found->instanceId;
    // The case of the instance id is not fixed, so it is raised before the search. The unsigned
    // char parameter matters: std::toupper is undefined for negative values.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(id.find("CTCSSTESTPORT"), std::string::npos) << found->instanceId;
}

TEST_F(RegisteredPortDevice, FriendlyNameNamesItsPort) {
    const auto names = PortFriendlyNames();
    const auto found = names.find("COM231");
    ASSERT_NE(found, names.end());
    EXPECT_EQ(found->second, "Test Serial Port (COM231)");
    // The real map goes through the same join as the literals in the first test, and COM2, which
    // is not in it, gets an empty name.
    EXPECT_EQ(DescribePorts({"COM231", "COM2"}, names),
              (std::vector<PortInfo>{{"COM2", ""}, {"COM231", "Test Serial Port (COM231)"}}));
}

TEST_F(RegisteredPortDevice, AdapterIdIsTheDeviceInstanceOfThePortWhateverItsCase) {
    // Asked for in lower case although the device was registered as "COM231".
    std::string id = PortAdapterId("com231");
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(id.find("CTCSSTESTPORT"), std::string::npos) << id;
    // A port with no device behind it gives an empty id, not an error.
    EXPECT_EQ(PortAdapterId("COM232"), "");
}
