// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is, as the system tells it without opening it: std::filesystem's status on
// POSIX. The Windows programs give the core the C runtime's own _wstat64 as they start,
// which std::filesystem asks there too (win32/common/system_file.h), so that they do not
// carry std::filesystem's operations and the file streams and locales those pull in.
#pragma once

#include <filesystem>

// The kind of `file`, following links; file_type::none with the C library's error number in
// `error` when the system cannot tell.
using FileKindLookup = std::filesystem::file_type (*)(const std::filesystem::path& file,
                                                      int& error);

// From now on FileKind asks `lookup`; nullptr puts the default back. Meant for a program's
// start, before any other thread runs.
void SetFileKindLookup(FileKindLookup lookup);

std::filesystem::file_type FileKind(const std::filesystem::path& file, int& error);
