// SPDX-License-Identifier: GPL-3.0-or-later
// The window's words, in Hungarian, for what went wrong: a port that cannot be opened,
// written or closed, the system's list of ports that cannot be read, a window the system
// cannot make. The core and the ports report what happened (the kind, the port, what was
// attempted, the system's own reason); both windows word it here, and ctcss-upload words it
// in English itself. The system's reason is shown as the system gave it, in its language.
#pragma once

#include "core/article.h"

#include <exception>
#include <stdexcept>
#include <string>

// A failure of the window system, met by a front end while it makes its windows or shows a
// dialog: what could not be made, its name, and the system's reason.
class EWindowSystem : public std::runtime_error {
public:
    enum class Subject {
        WindowClass, // the class the windows are made of cannot be registered
        Window,      // a window
        Control,     // a control inside a window
        OpenDialog,  // the open dialog
    };

    EWindowSystem(Subject subject, std::string name, std::string systemReason);

    Subject subject() const { return m_subject; }
    const std::string& name() const { return m_name; }
    const std::string& systemReason() const { return m_systemReason; }

private:
    Subject m_subject;
    std::string m_name;
    std::string m_systemReason;
};

// The text of the standard error display for `error`, in Hungarian: what happened, what the
// user can do about it, and on the last line the system's own reason where it gave one. An
// exception the program does not know is shown as an unexpected error with its own text.
std::string WindowText(const std::exception& error);
