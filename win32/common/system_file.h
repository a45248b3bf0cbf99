// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is on Windows, for the core's FileKind: each Windows program gives it to the
// core when it starts.
#pragma once

#include <filesystem>

// The C runtime's _wstat64 of `file`, as std::filesystem asks it on Windows; the C runtime's
// error number in `error` when it fails.
std::filesystem::file_type WindowsFileKind(const std::filesystem::path& file, int& error);

// Makes WindowsFileKind the core's FileKind.
void UseWindowsFileKinds();
