// SPDX-License-Identifier: GPL-3.0-or-later
// The system's serial ports on Windows with the device behind each (see port_list.h).
#include "win32/serial/port_list.h"

#include "core/ascii.h"
#include "core/com_port.h"
#include "win32/common/text.h"
#include "win32/serial/device_list.h"

#include <windows.h>
// After windows.h, which they build on; initguid.h makes devguid.h define the class GUIDs.
#include <devguid.h>
#include <initguid.h>
#include <setupapi.h>

#include <algorithm>

namespace {

using Kind = EComPort::Kind;

// A REG_SZ value of an open key; empty when it is missing or of another type.
std::wstring StringValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    // The first call passes no buffer, so it only reports the value's type and its size in bytes,
    // which sizes the buffer for the second call.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    // One character more than the data needs. "COM5" stored with its terminator is 10 bytes: 10 /
    // 2 + 1 = 6 characters, so 12 bytes are offered to the second call.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // A value that has outgrown the buffer since the size was asked fails here and counts as
    // missing.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // `bytes` now holds the size really read, 10 in the example, which leaves 5 characters. The
    // loop then drops the terminator. A REG_SZ may be stored with no terminator or with several,
    // so none is assumed.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
    }
    return value;
}

// The device's friendly name, or empty when it has none, when it cannot be read or when it is not
// a REG_SZ.
std::wstring FriendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    DWORD type = 0;
    DWORD bytes = 0;
    // This call has no buffer and is expected to fail, so its result is not looked at. Only
    // `bytes` counts: it stays 0 when there is no such property.
    SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type, nullptr, 0,
                                      &bytes);
    if (bytes == 0) {
        return {};
    }
    std::wstring name(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(
            devices, &device, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(name.data()),
            static_cast<DWORD>(name.size() * sizeof(wchar_t)), nullptr) ||
        type != REG_SZ) {
        return {};
    }
    // The size read was not asked for, so the text ends at the first terminator, searched for
    // within the buffer only.
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
}

// Calls `visit(devices, device, portName)` for each present device of the Ports class that
// names its port, until `visit` returns false.
template <typename Visit> void ForEachPortDevice(Visit visit) {
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    // With no device list there is nothing to visit, and callers see the same as with no devices.
    if (devices == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    // SetupAPI rejects the structure unless its size is set before the first call.
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        // The port name is in the device's own key.
        HKEY key =
            SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        // Failure is INVALID_HANDLE_VALUE here, not null. One device without a readable key does
        // not end the walk.
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        const std::wstring port = StringValue(key, L"PortName");
        RegCloseKey(key);
        // A break rather than a return, so that the device list is still freed below.
        if (!port.empty() && !visit(devices, device, port)) {
            break;
        }
    }
    SetupDiDestroyDeviceInfoList(devices);
}

} // namespace

std::map<std::string, std::string> PortFriendlyNames() {
    std::map<std::string, std::string> names;
    ForEachPortDevice([&](HDEVINFO devices, SP_DEVINFO_DATA& device, const std::wstring& port) {
        const std::wstring friendly = FriendlyName(devices, device);
        if (!friendly.empty()) {
            // emplace keeps the first entry, so if two devices name the same port, the one
            // enumerated first gives the description.
            names.emplace(WideToUtf8(port), WideToUtf8(friendly));
        }
        return true;
    });
    return names;
}

std::string PortAdapterId(const std::string& comName) {
    const std::string wanted = AsciiUpper(comName);
    std::string found;
    ForEachPortDevice([&](HDEVINFO devices, SP_DEVINFO_DATA& device, const std::wstring& port) {
        if (AsciiUpper(WideToUtf8(port)) != wanted) {
            return true;
        }
        DWORD length = 0;
        // Asks only for the length, in characters, that the id needs.
        SetupDiGetDeviceInstanceIdW(devices, &device, nullptr, 0, &length);
        std::wstring id(length + 1, L'\0');
        if (SetupDiGetDeviceInstanceIdW(devices, &device, id.data(), static_cast<DWORD>(id.size()),
                                        nullptr)) {
            id.resize(wcsnlen(id.c_str(), id.size()));
            found = WideToUtf8(id);
        }
        // Ends the walk once an id is found. If this device's id could not be read, the walk goes
        // on to another device with the same port name.
        return found.empty();
    });
    return found;
}

std::vector<PortInfo> DescribePorts(const std::vector<std::string>& names,
                                    const std::map<std::string, std::string>& friendlyNames) {
    // Keyed by upper case on both sides, so "com5" in `names` finds "COM5" here. The result keeps
    // the spelling from `names`.
    std::map<std::string, std::string> byUpper;
    for (const auto& [port, friendly] : friendlyNames) {
        byUpper.emplace(AsciiUpper(port), friendly);
    }
    std::vector<PortInfo> ports;
    for (const std::string& name : names) {
        const auto found = byUpper.find(AsciiUpper(name));
        ports.push_back({name, found == byUpper.end() ? std::string() : found->second});
    }
    SortPortsByName(ports);
    return ports;
}

std::vector<PortInfo> SystemPorts() {
    // An EComPort thrown while the names are read passes through to the caller; missing friendly
    // names only leave descriptions empty.
    std::vector<PortInfo> ports = DescribePorts(SystemPortNames(), PortFriendlyNames());
    AddUnusableAdapters(ports, UnusableAdapters(WindowsDeviceSource()));
    return ports;
}

void SortPortNames(std::vector<std::string>& names) {
    // Stable, so names that compare equal keep the order they came in.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return PortNameLess(a, b); });
}

std::vector<std::string> SystemPortNames() {
    // Only builds the exception; the callers below throw it, the later one after closing the key.
    const auto fail = [](LSTATUS rc) {
        const std::string system = SystemErrorText(static_cast<unsigned long>(rc));
        return EComPort(Kind::Other, "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM",
                        EComPort::Action::List,
                        "the system's list of serial ports cannot be read (" + system + ")")
            .WithSystemReason(system);
    };
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0,
                               KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (rc != ERROR_SUCCESS) {
        throw fail(rc);
    }
    std::vector<std::string> names;
    DWORD maxName = 0;
    DWORD maxData = 0;
    // `maxName` is in characters without the terminator, `maxData` in bytes. If this fails, the
    // loop is not entered and the error is thrown after the key is closed.
    rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &maxName, &maxData, nullptr, nullptr);
    for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
        std::wstring valueName(maxName + 1, L'\0');
        std::wstring data(maxData / sizeof(wchar_t) + 1, L'\0');
        // RegEnumValueW overwrites both sizes with what it read, so they are set to the full
        // capacity again in each round.
        DWORD nameLength = maxName + 1;
        DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        rc = RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (rc == ERROR_NO_MORE_ITEMS) {
            // The normal end of the values, turned into success so that the check after the loop
            // does not throw.
            rc = ERROR_SUCCESS;
            break;
        }
        if (rc == ERROR_MORE_DATA) {
            // A value was added while we read; start over with the new sizes.
            rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &maxName, &maxData, nullptr, nullptr);
            names.clear();
            // The loop's ++i wraps this round to 0. The names collected so far were cleared, so
            // none is listed twice. If the new sizes could not be read, `rc` ends the loop
            // instead.
            i = static_cast<DWORD>(-1);
            continue;
        }
        // Serves two cases: after an error the loop condition ends the loop, while a value that is
        // not a string is skipped and the next one read.
        if (rc != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        data.resize(dataBytes / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') {
            data.pop_back();
        }
        if (!data.empty()) {
            names.push_back(WideToUtf8(data));
        }
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        throw fail(rc);
    }
    SortPortNames(names);
    return names;
}
