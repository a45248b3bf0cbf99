// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Win32 layer's text helpers, used by the windows, the serial port and both Windows
// programs: UTF-8 and UTF-16, and the system's words for an error code.

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 at the Win32 boundary; these convert
// between the two. A sequence that is not valid in the source encoding comes out as
// U+FFFD rather than failing.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The system's own text for a Win32 error code (FormatMessageW), in UTF-8, without the
// trailing full stop and line break; "error N" when the system has no text for it.
std::string SystemErrorText(unsigned long code);

// The same text, or an empty string when the system has none for the code.
std::string SystemTextOrEmpty(unsigned long code);
