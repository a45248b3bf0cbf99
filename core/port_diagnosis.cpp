// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapters give no port and who holds a port (see port_diagnosis.h).
#include "core/port_diagnosis.h"

#include "core/texts_en.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using State = DeviceRecord::State;

bool KnownMaker(std::uint16_t vendor) {
    return vendor == UsbVendor::Ftdi || vendor == UsbVendor::Prolific ||
           vendor == UsbVendor::SiliconLabs || vendor == UsbVendor::Wch;
}

} // namespace

std::vector<AdapterFault> UnusableAdapters(const std::vector<DeviceRecord>& devices, bool brltty) {
    std::vector<AdapterFault> faults;
    std::set<std::string> seen;
    for (const DeviceRecord& device : devices) {
        const bool adapter = device.portsClass || device.cdcAcm || KnownMaker(device.vendor);
        // The insert comes last on purpose: an id is remembered only for an adapter that is not
        // working, so a working record does not hide a later failing one with the same id.
        if (!adapter || device.state == State::Working || !seen.insert(device.id).second) {
            continue;
        }
        faults.push_back({device, brltty});
    }
    return faults;
}

std::vector<AdapterFault> UnusableAdapters(const IDeviceSource& source) {
    const std::vector<DeviceRecord> devices = source.Devices();
    // This first pass only asks whether there is any fault; the flag does not affect which devices
    // are picked, and the source is asked about brltty only when a fault exists.
    const bool anyFault = !UnusableAdapters(devices, false).empty();
    return UnusableAdapters(devices, anyFault && source.BrlttyPresent());
}

std::optional<PortHolder> ChooseHolder(const std::vector<PortHolder>& holders) {
    using Evidence = PortHolder::Evidence;
    // The kind of evidence outranks the position in the list: with a LockFile holder first and an
    // OpenNode holder second, the second is returned.
    for (const Evidence evidence : {Evidence::OpenNode, Evidence::LockFile}) {
        const auto found = std::find_if(holders.begin(), holders.end(), [&](const PortHolder& h) {
            return h.evidence == evidence;
        });
        if (found != holders.end()) {
            return *found;
        }
    }
    const auto probing = std::find_if(holders.begin(), holders.end(), IsModemManager);
    if (probing != holders.end()) {
        return *probing;
    }
    return std::nullopt;
}

// The base is built before the member, so the text is read from `fault` before it is moved from.
EUnusableAdapter::EUnusableAdapter(AdapterFault fault)
    : std::runtime_error(AdapterEnglishText(fault)), m_fault(std::move(fault)) {}
