// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for an error number on POSIX: strerror, in the locale's language.
#include "core/system_reason.h"

#include <cstring>

std::string SystemReasonText(int errnoValue) {
    return errnoValue != 0 ? std::strerror(errnoValue) : std::string();
}
