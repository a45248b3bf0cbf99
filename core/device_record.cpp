// SPDX-License-Identifier: GPL-3.0-or-later
// What is known of the adapters' makers (see device_record.h).
#include "core/device_record.h"

#include <string_view>

std::string AdapterChip(const DeviceRecord& device) {
    switch (device.vendor) {
    case UsbVendor::Ftdi:
        switch (device.product) {
        case 0x6001:
            return "FTDI FT232R";
        case 0x6010:
            return "FTDI FT2232";
        case 0x6011:
            return "FTDI FT4232";
        case 0x6014:
            return "FTDI FT232H";
        case 0x6015:
            return "FTDI FT-X";
        default:
            return "FTDI";
        }
    case UsbVendor::Prolific:
        return "Prolific PL2303";
    case UsbVendor::SiliconLabs:
        return "Silicon Labs CP210x";
    case UsbVendor::Wch:
        switch (device.product) {
        case 0x7523:
            return "WCH CH340";
        case 0x5523:
            return "WCH CH341";
        case 0x55D3:
            return "WCH CH343";
        case 0x55D4:
            return "WCH CH9102";
        default:
            return "WCH CH34x";
        }
    default:
        return {};
    }
}

std::string AdapterMaker(std::uint16_t vendor) {
    switch (vendor) {
    case UsbVendor::Ftdi:
        return "FTDI";
    case UsbVendor::Prolific:
        return "Prolific";
    case UsbVendor::SiliconLabs:
        return "Silicon Labs";
    case UsbVendor::Wch:
        return "WCH";
    default:
        return {};
    }
}

std::string AdapterModule(const DeviceRecord& device) {
    switch (device.vendor) {
    case UsbVendor::Ftdi:
        return "ftdi_sio";
    case UsbVendor::Prolific:
        return "pl2303";
    case UsbVendor::SiliconLabs:
        return "cp210x";
    case UsbVendor::Wch:
        // The kernel's ch341 knows only the CH340 and CH341; the CH343 and CH9102 are USB
        // modems to Linux, driven by cdc_acm.
        return device.cdcAcm || device.product == 0x55D3 || device.product == 0x55D4 ? "cdc_acm"
                                                                                     : "ch341";
    default:
        return "cdc_acm";
    }
}

bool IsModemManager(const PortHolder& holder) {
    return holder.program == "ModemManager";
}

std::string SystemNameWithoutPort(const DeviceRecord& device) {
    // The name less a trailing " (COM5)" (any spaces before it, "COM" or "com"), read by
    // hand: std::regex would bring the C++ library's streams and locales into the Windows
    // programs, a quarter of a megabyte.
    const std::string& name = device.systemName;
    std::size_t at = name.size();
    if (at == 0 || name[at - 1] != ')') {
        return name;
    }
    --at;
    const std::size_t digitsEnd = at;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') {
        --at;
    }
    if (at == digitsEnd || at < 5) {
        return name;
    }
    const std::string_view prefix = std::string_view(name).substr(at - 4, 4);
    if ((prefix != "(COM" && prefix != "(com") || name[at - 5] != ' ') {
        return name;
    }
    at -= 5;
    while (at > 0 && name[at - 1] == ' ') {
        --at;
    }
    return at == 0 ? name : name.substr(0, at);
}
