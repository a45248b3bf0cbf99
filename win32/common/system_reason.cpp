// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for a C runtime error number on Windows (see system_reason.h).
#include "win32/common/system_reason.h"

#include "core/system_reason.h"
#include "win32/common/text.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {

// The Win32 error behind a C runtime error number, for those a file's opening and reading
// give; 0 where none fits.
DWORD Win32Error(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EISDIR: // Windows refuses to open a folder as a file with "access denied"
        return ERROR_ACCESS_DENIED;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_NAME;
    case EIO:
        return ERROR_READ_FAULT;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return 0;
    }
}

} // namespace

std::string WindowsSystemReasonText(int errnoValue) {
    if (errnoValue == 0) {
        return {};
    }
    const DWORD code = Win32Error(errnoValue);
    std::string text = code != 0 ? SystemTextOrEmpty(code) : std::string();
    return text.empty() ? std::strerror(errnoValue) : text;
}

void UseWindowsSystemReasons() {
    SetSystemReasonWording(&WindowsSystemReasonText);
}
