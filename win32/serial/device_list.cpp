// SPDX-License-Identifier: GPL-3.0-or-later
// Serial adapters as SetupAPI and the configuration manager list them (see device_list.h).
#include "win32/serial/device_list.h"

#include "core/ascii.h"
#include "win32/common/text.h"

#include <windows.h>
// After windows.h, which they build on; initguid.h makes devguid.h define the class GUIDs.
#include <cfgmgr32.h>
#include <devguid.h>
#include <initguid.h>
#include <setupapi.h>

#include <charconv>
#include <utility>

namespace {

// The 4 hex digits after `key` ("VID_") in an id; -1 when it has none.
int IdField(const std::string& id, const std::string& key) {
    // The search runs on an upper-case copy, so key must be given in upper case.
    const std::string upper = AsciiUpper(id);
    const auto at = upper.find(key);
    // Also requires four characters after the key, which keeps the from_chars range inside the
    // string.
    if (at == std::string::npos || upper.size() < at + key.size() + 4) {
        return -1;
    }
    int value = -1;
    const char* first = upper.data() + at + key.size();
    const auto [end, error] = std::from_chars(first, first + 4, value, 16);
    // from_chars stops at the first character that is not a hex digit, so end must lie past all
    // four: "VID_067B" gives 0x067B, "VID_06ZB" gives -1.
    return error == std::errc() && end == first + 4 ? value : -1;
}

// A REG_SZ or REG_MULTI_SZ property of a device, each string as UTF-8.
std::vector<std::string> Property(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD type = 0;
    DWORD bytes = 0;
    // Asks only for the size. The call fails for want of a buffer, so its result is ignored; bytes
    // left at 0 means there is nothing to read.
    SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, nullptr, 0, &bytes);
    if (bytes == 0) {
        return {};
    }
    // The two extra zero characters end the list even when the stored text lacks its terminator;
    // the loop below relies on finding one.
    std::wstring data(bytes / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(
            devices, &device, property, &type, reinterpret_cast<BYTE*>(data.data()),
            static_cast<DWORD>(data.size() * sizeof(wchar_t)), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    std::vector<std::string> strings;
    // An empty string ends the list. For "A\0B\0\0" the loop takes "A" at 0 and "B" at 2, then
    // stops at 4; a REG_SZ gives a single string.
    for (std::size_t at = 0; at < data.size() && data[at] != L'\0';) {
        const std::size_t end = data.find(L'\0', at);
        strings.push_back(WideToUtf8(data.substr(at, end - at)));
        at = end + 1;
    }
    return strings;
}

std::string PortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // This call signals failure with INVALID_HANDLE_VALUE, not with a null key.
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t value[64] = {};
    // Holds back one of the 64 characters, so the zeroed array stays terminated even if the
    // registry value is not. A value that does not fit makes the query fail and the name stay
    // empty.
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    std::string name;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value),
                         &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        name = WideToUtf8(value);
    }
    RegCloseKey(key);
    return name;
}

// Takes over the device set and destroys it at the end, so callers can pass the SetupAPI result
// straight in, even a failed one.
void ReadSet(HDEVINFO devices, std::vector<ConfigManagerDevice>& out) {
    if (devices == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and rejects the structure if it is not set before the first call.
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        wchar_t id[MAX_DEVICE_ID_LEN] = {};
        if (!SetupDiGetDeviceInstanceIdW(devices, &device, id, MAX_DEVICE_ID_LEN, nullptr)) {
            continue;
        }
        ConfigManagerDevice entry;
        entry.instanceId = WideToUtf8(id);
        entry.hardwareIds = Property(devices, device, SPDRP_HARDWAREID);
        entry.compatibleIds = Property(devices, device, SPDRP_COMPATIBLEIDS);
        entry.portsClass = IsEqualGUID(device.ClassGuid, GUID_DEVCLASS_PORTS) != 0;
        // Property returns a list even for a single string, hence front() below once the fallback
        // to the description has been tried.
        auto name = Property(devices, device, SPDRP_FRIENDLYNAME);
        if (name.empty()) {
            name = Property(devices, device, SPDRP_DEVICEDESC);
        }
        entry.name = name.empty() ? std::string() : name.front();
        entry.portName = PortName(devices, device);
        ULONG status = 0;
        ULONG problem = 0;
        // An entry is added only after its status has been read, so a device that fails here
        // leaves nothing in out.
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_SUCCESS) {
            continue;
        }
        entry.hasProblem = (status & DN_HAS_PROBLEM) != 0;
        entry.problem = static_cast<int>(problem);
        out.push_back(std::move(entry));
    }
    SetupDiDestroyDeviceInfoList(devices);
}

} // namespace

DeviceRecord ToDeviceRecord(const ConfigManagerDevice& device) {
    DeviceRecord record;
    record.id = device.instanceId;
    for (const std::string& id : device.hardwareIds) {
        const int vendor = IdField(id, "VID_");
        const int product = IdField(id, "PID_");
        // The first id holding both numbers wins and one with only half of the pair is passed
        // over, so vendor and product come from the same id. Four hex digits are at most 0xFFFF,
        // so the casts below lose nothing.
        if (vendor >= 0 && product >= 0) {
            record.vendor = static_cast<std::uint16_t>(vendor);
            record.product = static_cast<std::uint16_t>(product);
            break;
        }
    }
    for (const std::string& id : device.compatibleIds) {
        // Compared in upper case and as a part of the id, so "USB\Class_02&SubClass_02&Prot_01"
        // matches too.
        if (AsciiUpper(id).find("CLASS_02&SUBCLASS_02") != std::string::npos) {
            record.cdcAcm = true;
        }
    }
    // rfind with position 0 is a prefix test: "LPT1" matches, "COM5" does not. Windows keeps
    // printer ports in the same Ports class, so the class alone cannot tell them apart.
    const bool printerPort = AsciiUpper(device.portName).rfind("LPT", 0) == 0;
    record.portsClass = device.portsClass && !printerPort;
    record.systemName = device.name;
    record.portName = printerPort ? std::string() : device.portName;
    if (device.hasProblem) {
        record.state = DeviceRecord::State::Problem;
        record.problem = device.problem;
    }
    return record;
}

WindowsDeviceSource::WindowsDeviceSource(Reader reader) : m_reader(std::move(reader)) {}

std::vector<DeviceRecord> WindowsDeviceSource::Devices() const {
    std::vector<DeviceRecord> records;
    // An empty reader would throw when called; here it yields an empty list.
    if (m_reader) {
        for (const ConfigManagerDevice& device : m_reader()) {
            records.push_back(ToDeviceRecord(device));
        }
    }
    return records;
}

std::vector<ConfigManagerDevice> WindowsDeviceSource::ReadConfigManager() {
    std::vector<ConfigManagerDevice> devices;
    // Order matters to the result: Ports class first, then USB. A Ports device that USB also lists
    // is read twice, giving two entries with the same instanceId, which are not merged here.
    ReadSet(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT), devices);
    // ALLCLASSES is needed because no class GUID is given; "USB" then narrows the set to that
    // enumerator.
    ReadSet(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES),
            devices);
    return devices;
}
