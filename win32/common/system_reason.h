// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for a C runtime error number on Windows, for the core's
// SystemReasonText: each Windows program gives them to the core when it starts.
#pragma once

#include <string>

// The Win32 error the C runtime turned into `errnoValue`, worded by FormatMessageW in the
// language of the user's Windows (the C runtime's strerror knows only English); strerror's
// text for an error number without a Win32 twin.
std::string WindowsSystemReasonText(int errnoValue);

// Makes WindowsSystemReasonText the core's SystemReasonText.
void UseWindowsSystemReasons();
