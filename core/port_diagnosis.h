// SPDX-License-Identifier: GPL-3.0-or-later
// Why the coder's port is missing or will not open, found by reading what the system lists
// (never by opening, writing or changing anything), and said in Hungarian for the window and
// in English for ctcss-upload:
// - serial adapters that are plugged in but give no usable port (no driver, disabled, failed
//   to start, claimed by another program), which the port list offers as entries that cannot
//   be opened;
// - the program that holds a port another program cannot open.
// Each platform reads its own system into the records below (qt/serial/linux_devices.*,
// win32/serial/device_list.*); what they mean and how they are worded is decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// The adapter as the user knows it, e.g. "USB-soros átalakító (Prolific PL2303)".
std::string AdapterName(const DeviceRecord& device);
// Its entry in the port list: "USB-soros átalakító (Prolific PL2303) – nem működik (10-es kód)".
std::string AdapterListText(const AdapterFault& fault);
// What is wrong with it and what the user can do, for the window.
std::string AdapterAdviceText(const AdapterFault& fault);
// The adapter and its state in English, for ctcss-upload --list-ports:
// "USB serial adapter (Prolific PL2303): not working (code 10)".
std::string AdapterEnglishText(const AdapterFault& fault);

// "A ttyUSB0 portot az fldigi (PID 4711) használja." and what to do, for the window.
std::string HolderText(const std::string& port, const PortHolder& holder);
// "fldigi (PID 4711) has it open", for the English reason.
std::string HolderEnglishText(const PortHolder& holder);

// What is in the way of the port's lock and how to clear it, for the window.
std::string LockTroubleText(const std::string& port, const LockFileTrouble& trouble);
// The same in English, for the English reason.
std::string LockTroubleEnglishText(const LockFileTrouble& trouble);

// An entry of the port list that stands for an adapter without a port was chosen to open.
class EUnusableAdapter : public std::runtime_error {
public:
    explicit EUnusableAdapter(AdapterFault fault);
    const AdapterFault& fault() const { return m_fault; }

private:
    AdapterFault m_fault;
};
