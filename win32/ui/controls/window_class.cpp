// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the window classes of the windows the program paints itself, once each.

#include "window_class.h"

#include "core/window_messages.h"
#include "win32/common/text.h"

// Looks the class up first and registers it only when that lookup fails, so several windows can
// share one name. The procedure and style given by the first caller stay in force for later ones.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style,
                         const char* what) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExW(instance, name, &wc)) {
        return;
    }
    // The lookup was handed this structure, so it is cleared and its size set again.
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    if (RegisterClassExW(&wc) == 0) {
        throw EWindowSystem(EWindowSystem::Subject::WindowClass, what,
                            SystemErrorText(GetLastError()));
    }
}
