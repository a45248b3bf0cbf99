// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is, as the system tells it without opening it. A seam of one function, as
// system_reason.h is: the core defines it with std::filesystem (system_file_posix.cpp); on
// Windows the Win32 layer defines it with the C runtime's own _wstat64, which is what
// std::filesystem asks there too (win32/common/system_file.cpp), so that the Windows
// programs do not carry std::filesystem's operations and the file streams they pull in.
#pragma once

#include <filesystem>

// The kind of `file`, following links; file_type::none with the C library's error number in
// `error` when the system cannot tell.
std::filesystem::file_type FileKind(const std::filesystem::path& file, int& error);
