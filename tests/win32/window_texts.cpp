// SPDX-License-Identifier: GPL-3.0-or-later
// window_texts.exe: prints the texts of the visible top-level windows of the Wine prefix it
// runs in, so that a test can read what a window says rather than guess it from pixels.
// One window a block: "window: TITLE", then "  CLASS: TEXT" for each control inside it, and
// for a combo box or a list box one "  item: TEXT" per entry. UTF-8. With an argument, only the
// windows whose title contains it.
#include "win32/common/text.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

BOOL CALLBACK Child(HWND window, LPARAM) {
    const std::wstring kind = ClassOf(window);
    Print("  " + WideToUtf8(kind) + ": " + WideToUtf8(TextOf(window)));
    if (_wcsicmp(kind.c_str(), L"ComboBox") == 0) {
        const LRESULT count = SendMessageW(window, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, i, 0);
            std::wstring item(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
            SendMessageW(window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            Print("  item: " + WideToUtf8(item));
        }
    }
    if (_wcsicmp(kind.c_str(), L"ListBox") == 0) {
        const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, i, 0);
            std::wstring item(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
            SendMessageW(window, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            Print("  item: " + WideToUtf8(item));
        }
    }
    return TRUE;
}

BOOL CALLBACK TopLevel(HWND window, LPARAM filter) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    const std::wstring title = TextOf(window);
    const auto* wanted = reinterpret_cast<const wchar_t*>(filter);
    if (wanted != nullptr && title.find(wanted) == std::wstring::npos) {
        return TRUE;
    }
    Print("window: " + WideToUtf8(title));
    EnumChildWindows(window, Child, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    EnumWindows(TopLevel, reinterpret_cast<LPARAM>(argc > 1 ? argv[1] : nullptr));
    std::fflush(stdout);
    return 0;
}
