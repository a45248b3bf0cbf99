// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 application object: its boxes on MessageBoxW in front of the window the user works
// in, the standard error display, and the end of the message loop.

#include "application.h"

#include "core/texts_hu.h"
#include "core/window_messages.h"
#include "win32/common/text.h"

HWND TApplication::Owner() const {
    // The window the user works in, so the box comes up in front of it.
    HWND active = GetActiveWindow();
    if (active != nullptr) {
        return active;
    }
    return m_mainWindow != nullptr && IsWindowVisible(m_mainWindow) ? m_mainWindow : nullptr;
}

void TApplication::MessageBox(const std::string& text, const std::string& caption) {
    if (m_silent) {
        return;
    }
    ::MessageBoxW(Owner(), Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK);
}

bool TApplication::Ask(const std::string& text, const std::string& caption) {
    if (m_silent) {
        return false;
    }
    return ::MessageBoxW(Owner(), Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TApplication::Terminate() {
    m_terminated = true;
    PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& error) {
    if (m_silent) {
        return;
    }
    ::MessageBoxW(Owner(), Utf8ToWide(ErrorDisplayText(WindowText(error))).c_str(),
                  Utf8ToWide(m_title).c_str(), MB_OK | MB_ICONSTOP);
}
