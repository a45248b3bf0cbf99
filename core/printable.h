// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names that come from outside (a process name from the system, a lock file's contents) as
// text that is safe to show in a terminal or a message box.

#include <string>
#include <string_view>

// `bytes` with every byte that is no printable character written out: control characters
// (C0, DEL, C1) and bytes that are not UTF-8 as "\xNN", the characters that turn the writing
// direction as "\u202E", and the backslash itself as "\\"; valid printable UTF-8 (such as
// "Ádám") is kept as it is.
std::string PrintableName(std::string_view bytes);

// A path as one word of a shell command the user may copy (PrintableName of it, in single
// quotes where it holds anything but letters, digits and "/._-+:@%,=").
std::string ShellWord(const std::string& path);
