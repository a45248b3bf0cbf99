// SPDX-License-Identifier: GPL-3.0-or-later
// EWindowSystem, the failure of the window system that both front ends throw. The windows
// word it, and every other failure, with WindowText (core/texts_hu.h).
#pragma once

#include "core/failure_kinds.h"

#include <stdexcept>
#include <string>

// A failure of the window system, met by a front end while it makes its windows or shows a
// dialog: what could not be made, its name, and the system's reason.
class EWindowSystem : public std::runtime_error {
public:
    using Subject = WindowSystemSubject;

    EWindowSystem(Subject subject, std::string name, std::string systemReason);

    Subject subject() const { return m_subject; }
    // Its name; a window's without the spaces its designed title may carry (" Info").
    const std::string& name() const { return m_name; }
    const std::string& systemReason() const { return m_systemReason; }

private:
    Subject m_subject;
    std::string m_name;
    std::string m_systemReason;
};
