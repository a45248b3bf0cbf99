// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own words for an error number of the C library, in the system's language:
// strerror on POSIX; on Windows the text FormatMessageW gives for the matching Win32 error,
// since the C runtime's strerror knows only English. One file per platform
// (system_reason_posix.cpp, system_reason_win.cpp), picked by CMake.
#pragma once

#include <string>

// Empty for 0.
std::string SystemReasonText(int errnoValue);
