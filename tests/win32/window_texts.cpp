// SPDX-License-Identifier: GPL-3.0-or-later
// window_texts.exe: prints the texts of the visible top-level windows of the Wine prefix it
// runs in, so that a test can read what a window says rather than guess it from pixels.
// One window a block: "window: TITLE", then "  CLASS: TEXT" for each control inside it, and
// for a combo box or a list box one "  item: TEXT" per entry. UTF-8. With an argument, only the
// windows whose title contains it.
//
// window_texts.exe --set TITLE TEXT puts TEXT into the first edit field of the visible window
// whose title contains TITLE, as a paste would, and prints "set: " and what the field then
// holds; exit 1 when there is no such window or field. Typing through the X server passes
// each letter outside the keyboard map through a key code remapped for it, which a busy
// machine's programs do not always see in time; this way no letter is lost.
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

struct EditSearch {
    const wchar_t* title;
    HWND edit = nullptr;
};

BOOL CALLBACK FirstEdit(HWND window, LPARAM search) {
    if (_wcsicmp(ClassOf(window).c_str(), L"Edit") != 0) {
        return TRUE;
    }
    reinterpret_cast<EditSearch*>(search)->edit = window;
    return FALSE;
}

BOOL CALLBACK WindowWithEdit(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<EditSearch*>(search);
    if (IsWindowVisible(window) && TextOf(window).find(wanted.title) != std::wstring::npos) {
        EnumChildWindows(window, FirstEdit, search);
    }
    return wanted.edit == nullptr;
}

// The text of a control of another process: only WM_GETTEXT asks the control itself.
std::wstring ControlText(HWND control) {
    const auto length = static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

int SetEdit(const wchar_t* title, const wchar_t* text) {
    EditSearch search{title};
    EnumWindows(WindowWithEdit, reinterpret_cast<LPARAM>(&search));
    if (search.edit == nullptr) {
        std::fprintf(stderr, "window_texts.exe: no edit field in a window titled \"%s\"\n",
                     WideToUtf8(title).c_str());
        return 1;
    }
    SendMessageW(search.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    Print("set: " + WideToUtf8(ControlText(search.edit)));
    std::fflush(stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--set") {
        return SetEdit(argv[2], argv[3]);
    }
    EnumWindows(TopLevel, reinterpret_cast<LPARAM>(argc > 1 ? argv[1] : nullptr));
    std::fflush(stdout);
    return 0;
}
