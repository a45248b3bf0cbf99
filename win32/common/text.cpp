// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 and UTF-16 conversions through the system's own (MultiByteToWideChar and back), and
// FormatMessageW's text for a Win32 error.

#include "win32/common/text.h"

#include <windows.h>

#include <climits>

std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    // The Win32 call takes an int count. A larger size would wrap when cast, and -1 there means
    // "read up to the terminator".
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With no output buffer the call only returns the length needed: the two bytes of "é" give 1.
    // Because the input size is explicit, no terminator is needed or counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    if (wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    // Same two-step scheme as Utf8ToWide, with the length now in bytes: a single "é" gives 2.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(unsigned long code) {
    std::string text = SystemTextOrEmpty(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

std::string SystemTextOrEmpty(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer, hence the cast of the
    // pointer's address. IGNORE_INSERTS leaves placeholders such as %1 alone, since no arguments
    // are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    // The text has been copied by now, and a buffer allocated by FormatMessageW must be released
    // with LocalFree.
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // Strips from the end, one character at a time: "Access is denied.\r\n" loses \n, \r and the
    // full stop. Text made only of these characters ends up empty, which SystemErrorText treats as
    // no text.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    return WideToUtf8(text);
}
