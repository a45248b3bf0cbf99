// SPDX-License-Identifier: GPL-3.0-or-later
// The system's own words for an error number of the C library, in the system's language.
// strerror by default. A platform whose C runtime words errors in another way gives the core
// its own wording when its program starts (Windows, whose C runtime knows only English:
// win32/common/system_reason.h), so that the core includes and links no platform.
#pragma once

#include <string>

// The platform's words for an error number; never called with 0.
using SystemReasonWording = std::string (*)(int errnoValue);

// From now on SystemReasonText words with `wording`; nullptr puts strerror back. Meant for a
// program's start, before any other thread runs.
void SetSystemReasonWording(SystemReasonWording wording);

// Empty for 0.
std::string SystemReasonText(int errnoValue);
