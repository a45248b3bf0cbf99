// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is on Windows: the C runtime's _wstat64, whose error numbers the core's
// SystemReasonText words.
#include "win32/common/system_file.h"

#include "core/system_file.h"

#include <sys/stat.h>

#include <cerrno>

std::filesystem::file_type WindowsFileKind(const std::filesystem::path& file, int& error) {
    using std::filesystem::file_type;
    struct _stat64 status {};
    if (_wstat64(file.c_str(), &status) != 0) {
        error = errno != 0 ? errno : ENOENT;
        return file_type::none;
    }
    error = 0;
    switch (status.st_mode & _S_IFMT) {
    case _S_IFDIR:
        return file_type::directory;
    case _S_IFREG:
        return file_type::regular;
    case _S_IFCHR:
        return file_type::character;
    case _S_IFIFO:
        return file_type::fifo;
    default:
        return file_type::unknown;
    }
}

void UseWindowsFileKinds() {
    SetFileKindLookup(&WindowsFileKind);
}
