// SPDX-License-Identifier: GPL-3.0-or-later
// Serial adapters and port holders read from sysfs, /proc and the lock files (see
// device_list.h).
#include "qt/serial/device_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first line of a small file; empty when it cannot be read.
std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

int Hex(const std::string& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The tty node a USB interface gives: usb-serial drivers make "ttyUSB0" right under it,
// cdc_acm makes "tty/ttyACM0".
std::string TtyUnder(const fs::path& interface) {
    std::error_code error;
    for (fs::directory_iterator it(interface, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tty", 0) == 0 && name != "tty") {
            return name;
        }
        if (name == "tty") {
            for (fs::directory_iterator node(it->path(), error); !error && node != end;
                 node.increment(error)) {
                return node->path().filename().string();
            }
        }
    }
    return {};
}

// The numeric entries of /proc: one per process.
std::vector<int> Processes(const fs::path& proc) {
    std::vector<int> pids;
    std::error_code error;
    for (fs::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (AllDigits(name)) {
            pids.push_back(std::stoi(name));
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string Comm(const fs::path& proc, int pid) {
    return ReadLine(proc / std::to_string(pid) / "comm");
}

} // namespace

LinuxDeviceSource::LinuxDeviceSource(LinuxSystemFolders folders) : m_folders(std::move(folders)) {}

std::vector<DeviceRecord> LinuxDeviceSource::Devices() const {
    const fs::path devices = m_folders.sysfs / "bus" / "usb" / "devices";
    std::vector<fs::path> interfaces;
    std::error_code error;
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
        // "1-1.2:1.0" is interface 0 of configuration 1 of the device "1-1.2".
        if (it->path().filename().string().find(':') != std::string::npos) {
            interfaces.push_back(it->path());
        }
    }
    std::sort(interfaces.begin(), interfaces.end());

    std::vector<DeviceRecord> records;
    for (const fs::path& interface : interfaces) {
        const std::string name = interface.filename().string();
        const fs::path device = devices / name.substr(0, name.find(':'));
        const int vendor = Hex(ReadLine(device / "idVendor"));
        const int product = Hex(ReadLine(device / "idProduct"));
        const int cls = Hex(ReadLine(interface / "bInterfaceClass"));
        const int subclass = Hex(ReadLine(interface / "bInterfaceSubClass"));
        if (vendor < 0 || product < 0) {
            continue;
        }
        DeviceRecord record;
        record.id = name;
        record.vendor = static_cast<std::uint16_t>(vendor);
        record.product = static_cast<std::uint16_t>(product);
        record.cdcAcm = cls == 0x02 && subclass == 0x02;
        // A serial chip's line is a vendor-specific interface; the makers' other interfaces
        // (HID, mass storage) are no serial line, whatever holds them.
        if (!record.cdcAcm && cls != 0xFF) {
            continue;
        }
        record.systemName = ReadLine(device / "product");
        record.portName = TtyUnder(interface);
        if (!record.portName.empty()) {
            record.state = DeviceRecord::State::Working;
        } else if (fs::is_symlink(interface / "driver", error)) {
            record.state = DeviceRecord::State::Claimed;
            record.driver = fs::read_symlink(interface / "driver", error).filename().string();
        } else {
            record.state = DeviceRecord::State::NoDriver;
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool LinuxDeviceSource::BrlttyPresent() const {
    std::error_code error;
    for (const fs::path& program : m_folders.brltty) {
        if (fs::exists(program, error)) {
            return true;
        }
    }
    const auto pids = Processes(m_folders.proc);
    return std::any_of(pids.begin(), pids.end(),
                       [&](int pid) { return Comm(m_folders.proc, pid) == "brltty"; });
}

std::string LinuxDeviceSource::ProgramOf(int pid) const {
    return Comm(m_folders.proc, pid);
}

std::vector<PortHolder> LinuxDeviceSource::Holders(const std::string& devicePath) const {
    std::vector<PortHolder> holders;
    const fs::path proc = m_folders.proc;
    const auto alive = [&](int pid) {
        std::error_code error;
        return pid > 0 && fs::is_directory(proc / std::to_string(pid), error);
    };

    for (const fs::path& directory : m_folders.lockDirs) {
        const LockFileReading lock = ReadLockFile(directory / LockFileName(devicePath));
        const int pid = lock.state == LockFileReading::State::Process ? lock.pid : 0;
        if (alive(pid)) {
            holders.push_back({pid, Comm(proc, pid), PortHolder::Evidence::LockFile});
            break;
        }
    }

    // A process holds the node when a descriptor of it is the node: the same file, whatever
    // name reached it (a by-id link). The name a descriptor shows is no proof: another
    // pseudo-terminal instance (a container's, a chroot's) has its own /dev/pts/0, which
    // /proc shows under the same name. Only where the files cannot be looked at (the node is
    // gone) does the name decide.
    std::error_code error;
    const fs::path node = fs::weakly_canonical(devicePath, error);
    struct stat nodeFile {};
    const bool nodeKnown = ::stat(devicePath.c_str(), &nodeFile) == 0;
    const auto isNode = [&](const fs::path& descriptor, const fs::path& target) {
        struct stat open {};
        if (nodeKnown && ::stat(descriptor.c_str(), &open) == 0) {
            return open.st_dev == nodeFile.st_dev && open.st_ino == nodeFile.st_ino;
        }
        return target == devicePath || (!node.empty() && target == node);
    };
    const int self = static_cast<int>(::getpid());
    for (const int pid : Processes(proc)) {
        const std::string comm = Comm(proc, pid);
        if (comm == "ModemManager") {
            holders.push_back({pid, comm, PortHolder::Evidence::Running});
        }
        if (pid == self) {
            continue;
        }
        // Only the user's own processes show their descriptors; the others are passed by.
        for (fs::directory_iterator it(proc / std::to_string(pid) / "fd", error), end;
             !error && it != end; it.increment(error)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(it->path(), linkError);
            if (!linkError && isNode(it->path(), target)) {
                holders.push_back({pid, comm, PortHolder::Evidence::OpenNode});
                break;
            }
        }
        error.clear();
    }
    return holders;
}
