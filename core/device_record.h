// SPDX-License-Identifier: GPL-3.0-or-later
// What the port diagnosis reads and finds, as plain records: a device as the system lists
// it, an adapter that gives no port, a program that holds a port; and what is known of the
// adapters' makers (chip, driver). See core/port_diagnosis.h for how they are found.
#pragma once

#include <cstdint>
#include <string>

// One device, or one USB interface of a device, as the system lists it.
struct DeviceRecord {
    enum class State {
        Working,  // it gives its port
        Problem,  // Windows: the configuration manager reports a problem code
        NoDriver, // Linux: no driver is bound to it
        Claimed,  // Linux: a driver is bound that gives no port (usbfs: a program took it)
    };

    std::string id;            // the system's name of it: device instance id, sysfs interface
    std::uint16_t vendor = 0;  // USB vendor id; 0 for a device that is not USB
    std::uint16_t product = 0; // USB product id
    bool cdcAcm = false;       // a USB modem (CDC ACM) device or interface
    bool portsClass = false;   // Windows: a device of the Ports (COM & LPT) class
    std::string systemName;    // what the system calls it; may be empty
    std::string portName;      // the port the system gave it ("COM5"); empty when none
    State state = State::Working;
    int problem = 0;    // Problem: the configuration manager's problem code
    std::string driver; // Claimed: the driver that holds it
    bool operator==(const DeviceRecord&) const = default;
};

// A serial adapter that is there but gives no port the program can open.
struct AdapterFault {
    DeviceRecord device;
    bool brltty = false; // Linux: brltty, which takes CH340/CH341 adapters, is installed or runs
    bool operator==(const AdapterFault&) const = default;
};

// A process that holds a serial port.
struct PortHolder {
    enum class Evidence {
        OpenNode, // it has the device node open
        LockFile, // it holds the port's lock file
        Running,  // only known to run and to probe new ports (ModemManager)
    };
    int pid = 0;
    std::string program; // its name, as /proc/PID/comm gives it
    Evidence evidence = Evidence::OpenNode;
    bool operator==(const PortHolder&) const = default;
};

// A file under a port's lock name ("/var/lock/LCK..ttyUSB0") that names no process that runs,
// so it says nothing of who holds the port: the port is left alone until the user clears it.
struct LockFileTrouble {
    enum class What {
        Empty,       // nothing in it (maybe a program is just writing it)
        NoProcessId, // no process id as the convention writes one
        NotAFile,    // a named pipe, a folder, a device: no regular file
        Link,        // a symbolic link
        TooLarge,    // far larger than any lock file
        Unreadable,  // the system refused to read it
        Unremovable, // it names a process that has ended, but could not be removed
    };
    std::string file;
    What what = What::Empty;
    int pid = 0;             // Unremovable: the process it names
    std::string reason = {}; // Unreadable, Unremovable: the system's words
    bool operator==(const LockFileTrouble&) const = default;
};

// The USB vendor ids of the adapter makers the program knows.
namespace UsbVendor {
inline constexpr std::uint16_t Ftdi = 0x0403;
inline constexpr std::uint16_t Prolific = 0x067B;
inline constexpr std::uint16_t SiliconLabs = 0x10C4;
inline constexpr std::uint16_t Wch = 0x1A86;
} // namespace UsbVendor

// The adapter's chip as its maker sells it, from the USB ids ("Prolific PL2303"); empty for
// another maker.
std::string AdapterChip(const DeviceRecord& device);
// The maker's short name, as its driver is found under it ("Prolific"); empty when unknown.
std::string AdapterMaker(std::uint16_t vendor);
// The Linux driver module that gives the adapter its port ("pl2303", "cdc_acm").
std::string AdapterModule(const DeviceRecord& device);

// What the system calls the device, without the port it ends with in Windows' friendly
// names: "Kommunikációs port (COM1)" gives "Kommunikációs port".
std::string SystemNameWithoutPort(const DeviceRecord& device);

// ModemManager, which probes every new port for a while.
bool IsModemManager(const PortHolder& holder);
