// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Win32 program's application object (TApplication): its message boxes, the standard
// error display, and the guard every handler runs in. Its Qt twin is qt/ui/controls/application.h.

#include "core/control_interfaces.h"

#include <windows.h>
// The message box of IMessageBox, not the system's macro for MessageBoxW.
#undef MessageBox

#include <exception>
#include <functional>
#include <string>

// The program's application object: its title, its message boxes, the standard error
// display and the end of the message loop.
class TApplication : public IMessageBox, public IApplication {
public:
    explicit TApplication(std::string title) : m_title(std::move(title)) {}

    const std::string& Title() const { return m_title; }

    // The window that owns the boxes (the main window once it exists).
    void SetMainWindow(HWND window) { m_mainWindow = window; }

    // A box with an OK button and no icon.
    void MessageBox(const std::string& text, const std::string& caption) override;
    // The system's yes/no box with the question icon, "no" the default.
    bool Ask(const std::string& text, const std::string& caption) override;
    // Ends the message loop once the running handler has returned.
    void Terminate() override;
    bool Terminated() const { return m_terminated; }
    // The stop icon, the title as caption, the message as the end of a sentence.
    void ShowException(const std::exception& error) override;
    // From now on no box is shown and every question is answered "no": the Windows session
    // ends, and nobody is left to answer.
    void SilenceBoxes() { m_silent = true; }

    // Runs `handler`; an exception escaping it goes to the standard error display and the
    // program goes on. Window procedures call every handler through here, so that no
    // exception crosses into the system's code.
    template <typename Handler> void Guard(Handler&& handler) noexcept {
        try {
            handler();
        } catch (...) {
            ShowEscaped(*this, std::current_exception());
        }
    }

private:
    HWND Owner() const;

    std::string m_title;
    HWND m_mainWindow = nullptr;
    bool m_terminated = false;
    bool m_silent = false;
};
