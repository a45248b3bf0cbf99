// SPDX-License-Identifier: GPL-3.0-or-later
// The system's serial ports on Linux with the device behind each (see port_list.h).
#include "qt/serial/port_list.h"

#include "qt/serial/device_list.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The 8250 driver makes a ttyS node for every address it may probe (often 4 or 32 of them);
// where no UART answered, the kernel reports its type as 0 (PORT_UNKNOWN). Read from sysfs,
// so that the port itself is never opened. A port whose type cannot be read is offered.
bool PhantomUart(const SystemPortRecord& record, const PortFolders& folders) {
    if (record.name.rfind("ttyS", 0) != 0) {
        return false;
    }
    std::ifstream type(folders.ttyClass / record.name / "type");
    int value = -1;
    return type >> value && value == 0;
}

// A maker given only as the 4 hex digits of the USB vendor id (udev's fallback when the
// device names none) tells the user nothing.
bool BareVendorId(const std::string& maker) {
    return maker.size() == 4 && std::all_of(maker.begin(), maker.end(),
                                            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Canonical(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.string() : canonical.string();
}

// The links in by-id, by the device they lead to.
std::map<std::string, std::string> ByIdNames(const fs::path& folder) {
    std::map<std::string, std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error)) {
            names.emplace(Canonical(it->path()), it->path().filename().string());
        }
    }
    return names;
}

std::string MakerAndProduct(const SystemPortRecord& record) {
    const std::string& product = record.description;
    const std::string& maker = record.manufacturer;
    if (maker.empty() || BareVendorId(maker) || product.find(maker) != std::string::npos) {
        return product;
    }
    return product.empty() ? maker : maker + " " + product;
}

} // namespace

std::vector<PortInfo> DescribePorts(const std::vector<SystemPortRecord>& records,
                                    const PortFolders& folders) {
    const auto byId = ByIdNames(folders.byId);
    struct Described {
        PortInfo port;
        std::string tellApart; // the serial number, or the by-id name
    };
    std::vector<Described> described;
    for (const SystemPortRecord& record : records) {
        if (PhantomUart(record, folders)) {
            continue;
        }
        const auto link = byId.find(Canonical(record.location));
        const std::string linkName = link == byId.end() ? std::string() : link->second;
        std::string description = MakerAndProduct(record);
        if (description.empty()) {
            description = linkName;
        }
        described.push_back({{record.name, description},
                             record.serialNumber.empty() ? linkName : record.serialNumber});
    }
    std::vector<PortInfo> ports;
    for (const Described& entry : described) {
        PortInfo port = entry.port;
        const auto same = std::count_if(described.begin(), described.end(), [&](const auto& other) {
            return other.port.description == port.description;
        });
        if (same > 1 && !port.description.empty() && !entry.tellApart.empty() &&
            entry.tellApart != port.description) {
            port.description += " [" + entry.tellApart + "]";
        }
        ports.push_back(std::move(port));
    }
    SortPortsByName(ports);
    return ports;
}

std::vector<PortInfo> SystemPorts() {
    std::vector<SystemPortRecord> records;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        records.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                           info.description().toStdString(), info.manufacturer().toStdString(),
                           info.serialNumber().toStdString()});
    }
    std::vector<PortInfo> ports = DescribePorts(records);
    AddUnusableAdapters(ports, UnusableAdapters(LinuxDeviceSource()));
    return ports;
}
