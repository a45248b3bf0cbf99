// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own words for an error number of the C library, in the system's language.
// A seam of one function: the core declares it and defines it with strerror
// (system_reason_posix.cpp); on Windows, whose C runtime words errors in English only, the
// Win32 layer defines it instead (win32/common/system_reason.cpp), so that the core
// includes no platform's system header.
#pragma once

#include <string>

// Empty for 0.
std::string SystemReasonText(int errnoValue);
