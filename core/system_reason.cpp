// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for an error number: strerror, in the locale's language, unless the
// platform gave its own.
#include "core/system_reason.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<SystemReasonWording> platformWording{nullptr};

} // namespace

void SetSystemReasonWording(SystemReasonWording wording) {
    platformWording.store(wording);
}

std::string SystemReasonText(int errnoValue) {
    if (errnoValue == 0) {
        return {};
    }
    if (const SystemReasonWording wording = platformWording.load()) {
        return wording(errnoValue);
    }
    return std::strerror(errnoValue);
}
