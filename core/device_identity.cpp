// SPDX-License-Identifier: GPL-3.0-or-later
// The identity of the device behind a port's name, and when two identities are one device.
#include "device_identity.h"

#include "core/ascii.h"

#include <string_view>

bool DeviceIdentity::SameDeviceAs(const DeviceIdentity& other) const {
    if (!adapter.empty() && !other.adapter.empty()) {
        return adapter == other.adapter;
    }
    return !device.empty() && device == other.device;
}

DeviceIdentity NameIdentity(const std::string& name) {
    return {name, {}};
}

std::string NormalizedComName(const std::string& name) {
    std::string_view view(name);
    for (const std::string_view prefix : {R"(\\.\)", "//./"}) {
        if (view.starts_with(prefix)) {
            view.remove_prefix(prefix.size());
            break;
        }
    }
    return AsciiUpper(std::string(view));
}

DeviceIdentity ComPortIdentity(const std::string& name, const AdapterLookup& adapterOf) {
    DeviceIdentity identity{NormalizedComName(name), {}};
    if (adapterOf && !identity.device.empty()) {
        // Windows spells instance ids in upper case, but nothing promises it.
        identity.adapter = AsciiUpper(adapterOf(identity.device));
    }
    return identity;
}
