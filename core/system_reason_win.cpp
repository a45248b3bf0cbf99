// SPDX-License-Identifier: GPL-3.0-or-later
// The system's words for an error number on Windows: the Win32 error the C runtime turned
// into that number, worded by FormatMessageW in the language of the user's Windows.
#include "core/system_reason.h"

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

std::string SystemReasonText(int errnoValue) {
    if (errnoValue == 0) {
        return {};
    }
    const DWORD code = Win32Error(errnoValue);
    wchar_t* buffer = nullptr;
    const DWORD length =
        code == 0
            ? 0
            : FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return std::strerror(errnoValue);
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}
