// SPDX-License-Identifier: GPL-3.0-or-later
// A one-shot timer of the Qt event loop for the program's logic (TTimer); its Win32 twin is
// win32/ui/controls/timer.h.
#pragma once

#include "core/control_interfaces.h"

#include <QTimer>

#include <functional>

class TTimer : public ITimer {
public:
    TTimer();

    void Start(std::chrono::milliseconds delay, std::function<void()> then) override;
    bool Active() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_then;
};
