// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux port list on a system of the test's own: a sysfs tty folder and a by-id folder
// in a temporary folder, with the records QSerialPortInfo would give.
#include "qt/serial/port_list.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FakeSystem {
public:
    FakeSystem() {
        m_folders.ttyClass = m_dir.path() / "sys-class-tty";
        m_folders.byId = m_dir.path() / "by-id";
        fs::create_directories(m_folders.ttyClass);
        fs::create_directories(m_folders.byId);
        fs::create_directories(m_dir.path() / "dev");
    }

    // A device node (a plain file will do) and its record.
    SystemPortRecord Port(const std::string& name, std::string description = {},
                          std::string maker = {}, std::string serial = {}) {
        const fs::path node = m_dir.path() / "dev" / name;
        m_dir.Write("dev/" + name, "");
        return {name, node.string(), std::move(description), std::move(maker), std::move(serial)};
    }
    void UartType(const std::string& name, const std::string& type) {
        fs::create_directories(m_folders.ttyClass / name);
        m_dir.Write("sys-class-tty/" + name + "/type", type + "\n");
    }
    void ById(const std::string& link, const std::string& name) {
        fs::create_symlink("../dev/" + name, m_folders.byId / link);
    }
    const PortFolders& Folders() const { return m_folders; }

private:
    TempDir m_dir;
    PortFolders m_folders;
};

} // namespace

TEST(LinuxPortList, PhantomUartsAreLeftOutAndRealOnesKept) {
    FakeSystem system;
    system.UartType("ttyS0", "4"); // a 16550A answered
    system.UartType("ttyS1", "0"); // nothing at that address
    system.UartType("ttyS2", "0");
    // ttyS3 has no type to read: it is offered rather than hidden.
    const auto ports =
        DescribePorts({system.Port("ttyS2"), system.Port("ttyS1"), system.Port("ttyS0"),
                       system.Port("ttyS3"), system.Port("ttyUSB0", "FT232R USB UART", "FTDI")},
                      system.Folders());
    EXPECT_EQ(ports, (std::vector<PortInfo>{
                         {"ttyS0", ""}, {"ttyS3", ""}, {"ttyUSB0", "FTDI FT232R USB UART"}}));
}

TEST(LinuxPortList, DescriptionFromMakerProductAndById) {
    FakeSystem system;
    system.ById("usb-1a86_USB2.0-Serial-if00-port0", "ttyUSB1");
    system.ById("usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "ttyUSB2");
    system.ById("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB3");
    const auto ports = DescribePorts(
        {
            // The maker named in the product is not said twice.
            system.Port("ttyACM0", "Arduino Uno", "Arduino (www.arduino.cc)"),
            system.Port("ttyACM1", "Arduino Uno", "Arduino"),
            // A maker known only by its vendor id is left out.
            system.Port("ttyUSB1", "USB2.0-Serial", "1a86"),
            // Nothing known but the by-id link: the link's name tells the device.
            system.Port("ttyUSB2"),
            system.Port("ttyUSB3", "", "Prolific Technology Inc."),
            system.Port("ttyUSB4"),
        },
        system.Folders());
    EXPECT_EQ(ports, (std::vector<PortInfo>{
                         {"ttyACM0", "Arduino (www.arduino.cc) Arduino Uno"},
                         {"ttyACM1", "Arduino Uno"},
                         {"ttyUSB1", "USB2.0-Serial"},
                         {"ttyUSB2", "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-"
                                     "if00-port0"},
                         {"ttyUSB3", "Prolific Technology Inc."},
                         {"ttyUSB4", ""},
                     }));
}

TEST(LinuxPortList, TwinAdaptersAreToldApartBySerialNumber) {
    FakeSystem system;
    system.ById("usb-1a86_USB2.0-Serial-if00-port0", "ttyUSB2");
    const auto ports = DescribePorts(
        {
            system.Port("ttyUSB0", "FT232R USB UART", "FTDI", "A1B2C3"),
            system.Port("ttyUSB1", "FT232R USB UART", "FTDI", "D4E5F6"),
            // No serial number: the by-id name stands in.
            system.Port("ttyUSB2", "USB2.0-Serial", "1a86"),
            system.Port("ttyUSB3", "USB2.0-Serial", "1a86"),
            // One of a kind: no serial number needed.
            system.Port("ttyUSB4", "CP2102", "Silicon Labs", "0001"),
        },
        system.Folders());
    EXPECT_EQ(ports, (std::vector<PortInfo>{
                         {"ttyUSB0", "FTDI FT232R USB UART [A1B2C3]"},
                         {"ttyUSB1", "FTDI FT232R USB UART [D4E5F6]"},
                         {"ttyUSB2", "USB2.0-Serial [usb-1a86_USB2.0-Serial-if00-port0]"},
                         {"ttyUSB3", "USB2.0-Serial"},
                         {"ttyUSB4", "Silicon Labs CP2102"},
                     }));
}
