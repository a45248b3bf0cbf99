// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux device source on a system of the test's own: a sysfs USB tree, a /proc and lock
// folders in a temporary folder.
#include "qt/serial/device_list.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

using State = DeviceRecord::State;
using Evidence = PortHolder::Evidence;

// Each method adds plain files, folders and links under one temporary root, laid out as the kernel
// and other programs would leave them, and Source() gives the reader under test that root instead
// of the real /sys, /proc and lock folders. A test may go on adding things between two calls of
// Source().
class FakeLinux {
public:
    FakeLinux() {
        m_folders.sysfs = m_dir.path() / "sys";
        m_folders.proc = m_dir.path() / "proc";
        // Only the first of these folders is created below, so each lookup also meets a lock
        // folder that does not exist.
        m_folders.lockDirs = {m_dir.path() / "lock", m_dir.path() / "other-lock"};
        m_folders.brltty = {m_dir.path() / "usr/bin/brltty"};
        fs::create_directories(m_folders.sysfs / "bus/usb/devices");
        fs::create_directories(m_folders.proc);
        fs::create_directories(m_dir.path() / "lock");
    }

    // A USB device with its ids and product name.
    void Device(const std::string& name, const std::string& vendor, const std::string& product,
                const std::string& productName = {}) {
        const std::string at = "sys/bus/usb/devices/" + name + "/";
        fs::create_directories(m_dir.path() / at);
        m_dir.Write(at + "idVendor", vendor + "\n");
        m_dir.Write(at + "idProduct", product + "\n");
        // Without a name no "product" file is written at all, which is how sysfs shows a device
        // that has no product string.
        if (!productName.empty()) {
            m_dir.Write(at + "product", productName + "\n");
        }
    }
    // One of its interfaces: its class and subclass, the driver bound to it and the tty node
    // under it ("ttyUSB0" right under it, "tty/ttyACM0" one folder down).
    void Interface(const std::string& name, const std::string& cls, const std::string& subclass,
                   const std::string& driver = {}, const std::string& tty = {}) {
        // Interfaces lie beside their device, not inside it, as in the real flat folder: only the
        // name ties them, "1-3:1.1" being interface 1 of configuration 1 of device "1-3".
        const std::string at = "sys/bus/usb/devices/" + name + "/";
        fs::create_directories(m_dir.path() / at);
        m_dir.Write(at + "bInterfaceClass", cls + "\n");
        m_dir.Write(at + "bInterfaceSubClass", subclass + "\n");
        if (!driver.empty()) {
            // The link dangles, since no drivers folder is ever made: a driver's name can be had
            // only from the last part of the link's own text.
            fs::create_symlink("../../../bus/usb/drivers/" + driver, m_dir.path() / at / "driver");
        }
        if (!tty.empty()) {
            fs::create_directories(m_dir.path() / at / tty);
        }
    }
    // A process, with the nodes it has open.
    void Process(int pid, const std::string& comm, const std::vector<std::string>& open = {}) {
        const std::string at = "proc/" + std::to_string(pid) + "/";
        fs::create_directories(m_dir.path() / at / "fd");
        m_dir.Write(at + "comm", comm + "\n");
        // Descriptors 0 to 2 are a process's standard streams, so the opened nodes start at 3, one
        // link each. The reader has only the link's text to go by; the node need not exist on the
        // machine that runs the test.
        int fd = 3;
        for (const std::string& node : open) {
            fs::create_symlink(node, m_dir.path() / at / "fd" / std::to_string(fd++));
        }
    }
    void Lock(const std::string& name, const std::string& bytes) {
        m_dir.Write("lock/LCK.." + name, bytes);
    }
    void InstallBrltty() {
        fs::create_directories(m_dir.path() / "usr/bin");
        // An empty file will do: what is tested is that it exists, not that it can run.
        m_dir.Write("usr/bin/brltty", "");
    }
    LinuxDeviceSource Source() const { return LinuxDeviceSource(m_folders); }

private:
    TempDir m_dir;
    LinuxSystemFolders m_folders;
};

} // namespace

// Six devices with seven interfaces must give four records. The data interface 1-3:1.1 and the two
// HID interfaces drop out, while an interface without a usable port stays, with its reason.
TEST(LinuxDevices, SerialInterfacesWithTheirPortOrWhyTheyHaveNone) {
    FakeLinux system;
    system.Device("1-1", "1a86", "7523", "USB Serial");
    system.Interface("1-1:1.0", "ff", "01"); // nothing bound
    system.Device("1-2", "0403", "6001", "FT232R USB UART");
    system.Interface("1-2:1.0", "ff", "ff", "ftdi_sio", "ttyUSB0");
    system.Device("1-3", "2341", "0043", "Arduino Uno");
    system.Interface("1-3:1.0", "02", "02", "cdc_acm", "tty/ttyACM0");
    system.Interface("1-3:1.1", "0a", "00", "cdc_acm"); // its data interface: no line of its own
    system.Device("1-4", "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
    system.Interface("1-4:1.0", "ff", "00", "usbfs"); // taken by a program (brltty)
    system.Device("1-5", "10c4", "ea90");
    system.Interface("1-5:1.0", "03", "00", "usbhid"); // the maker's HID chip: no serial line
    system.Device("2-1", "046d", "c52b");
    system.Interface("2-1:1.0", "03", "01", "usbhid"); // a mouse receiver

    const auto records = system.Source().Devices();
    // The checks below index the records, so a wrong count must end the test here. They also
    // expect the order of the interface names, which walking a directory does not promise by
    // itself.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].id, "1-1:1.0");
    // The ids are hexadecimal text in sysfs: "1a86" must be read as 0x1A86, which is 6790.
    EXPECT_EQ(records[0].vendor, 0x1A86);
    EXPECT_EQ(records[0].product, 0x7523);
    EXPECT_EQ(records[0].state, State::NoDriver);
    EXPECT_EQ(records[1].portName, "ttyUSB0");
    EXPECT_EQ(records[1].state, State::Working);
    EXPECT_TRUE(records[2].cdcAcm);
    EXPECT_EQ(records[2].portName, "ttyACM0");
    EXPECT_EQ(records[2].state, State::Working);
    EXPECT_EQ(records[3].state, State::Claimed);
    EXPECT_EQ(records[3].driver, "usbfs");

    const auto faults = UnusableAdapters(system.Source());
    // The two working ports are left out; the one without a driver and the one held through usbfs
    // remain, in the same order.
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].device.id, "1-1:1.0");
    EXPECT_EQ(faults[1].device.id, "1-4:1.0");
    // This system has neither a brltty process nor its binary, so the missing driver is not put
    // down to it.
    EXPECT_FALSE(faults[0].brltty);
}

TEST(LinuxDevices, BrlttyIsFoundInstalledOrRunning) {
    FakeLinux running;
    running.Process(77, "brltty");
    EXPECT_TRUE(running.Source().BrlttyPresent());

    // A second system keeps the two signs apart: here another program runs, and only the installed
    // file can turn the answer from false to true.
    FakeLinux installed;
    installed.Process(77, "bash");
    EXPECT_FALSE(installed.Source().BrlttyPresent());
    installed.InstallBrltty();
    EXPECT_TRUE(installed.Source().BrlttyPresent());
}

TEST(LinuxDevices, HoldersFromLockFilesAndOpenNodes) {
    FakeLinux system;
    system.Process(4711, "fldigi", {"/dev/ttyUSB0", "/home/ham/log.adi"});
    system.Process(812, "ModemManager");
    system.Process(900, "bash", {"/dev/pts/1"});
    system.Process(1200, "minicom");
    system.Lock("ttyUSB0", "      4711\n");              // as UUCP programs write it
    // No process 99999 is set up, so this lock must add no holder to ttyUSB1.
    system.Lock("ttyUSB1", "99999\nsomething\nhost\n");  // its process has ended
    system.Lock("ttyACM0", "1200\nminicom\nradio-pc\n"); // as QLockFile writes it
    const int pid = 1200;
    std::string binary(sizeof(pid), '\0');
    // The number is stored in the machine's own byte order: on a little-endian one 1200 (0x4B0)
    // becomes the bytes B0 04 00 00.
    std::memcpy(binary.data(), &pid, sizeof(pid));
    system.Lock("ttyS1", binary); // as older programs write it

    const struct {
        const char* node;
        std::vector<PortHolder> holders;
        std::optional<PortHolder> named;
    } cases[] = {
        {"/dev/ttyUSB0",
         {{4711, "fldigi", Evidence::LockFile},
          {812, "ModemManager", Evidence::Running},
          {4711, "fldigi", Evidence::OpenNode}},
         PortHolder{4711, "fldigi", Evidence::OpenNode}},
        {"/dev/ttyUSB1",
         {{812, "ModemManager", Evidence::Running}},
         PortHolder{812, "ModemManager", Evidence::Running}},
        {"/dev/ttyACM0",
         {{1200, "minicom", Evidence::LockFile}, {812, "ModemManager", Evidence::Running}},
         PortHolder{1200, "minicom", Evidence::LockFile}},
        {"/dev/ttyS1",
         {{1200, "minicom", Evidence::LockFile}, {812, "ModemManager", Evidence::Running}},
         PortHolder{1200, "minicom", Evidence::LockFile}},
    };
    for (const auto& c : cases) {
        const auto holders = system.Source().Holders(c.node);
        // Comparing vectors checks the order as well: the lock file's process comes before those
        // found in /proc.
        EXPECT_EQ(holders, c.holders) << c.node;
        // An open node outweighs a lock file, and a lock file outweighs a program that merely
        // runs: for ttyUSB0 the third entry is chosen, for ttyACM0 the first.
        EXPECT_EQ(ChooseHolder(holders), c.named) << c.node;
    }
}
