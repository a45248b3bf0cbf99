// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux says of its serial adapters and of who holds a port, read from sysfs, /proc and
// the lock directories only: nothing is opened but files to read, and no rights beyond the
// user's are needed (another user's open files are simply not seen). The core decides what
// the readings mean (core/port_diagnosis.h). Its Win32 twin is win32/serial/device_list.h.
#pragma once

#include "core/port_diagnosis.h"
#include "qt/serial/lock_files.h"

#include <filesystem>
#include <string>
#include <vector>

// Where the system keeps what is read. The defaults are the real places; tests point them
// into a folder of their own.
struct LinuxSystemFolders {
    std::filesystem::path sysfs = "/sys";
    std::filesystem::path proc = "/proc";
    // Where UUCP-style lock files ("LCK..ttyUSB0") are kept, as serial programs look for them.
    std::vector<std::filesystem::path> lockDirs = LockFolders();
    // Where an installed brltty is found.
    std::vector<std::filesystem::path> brltty = {"/usr/bin/brltty", "/bin/brltty",
                                                 "/usr/sbin/brltty", "/sbin/brltty"};
};

class LinuxDeviceSource : public IDeviceSource {
public:
    explicit LinuxDeviceSource(LinuxSystemFolders folders = {});

    // The USB interfaces that may carry a serial line: the vendor-specific ones of the serial
    // chips' makers, and every USB modem (CDC ACM) interface, each with its tty node when it
    // has one, else the driver bound to it.
    std::vector<DeviceRecord> Devices() const override;
    // brltty is installed in one of its usual places, or a process of that name runs.
    bool BrlttyPresent() const override;

    // The processes that may hold the port whose node is `devicePath`: the one whose lock file
    // names it, those of the user's own that have it open, and a ModemManager that runs.
    std::vector<PortHolder> Holders(const std::string& devicePath) const;

    // The name of the process `pid`, as its /proc entry gives it; empty when none is seen.
    std::string ProgramOf(int pid) const;

private:
    LinuxSystemFolders m_folders;
};
