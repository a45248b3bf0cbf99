// SPDX-License-Identifier: GPL-3.0-or-later
// A one-shot timer of the Win32 message loop for the program's logic; its Qt twin is
// qt/ui/controls/timer.h.
#pragma once

#include "control_parent.h"
#include "core/control_interfaces.h"

#include <windows.h>

#include <functional>

// Fires once through its form's window: the form hands it the WM_TIMER that carries its id,
// so the call runs on the window's thread, guarded like the form's own handlers.
class TTimer : public ITimer {
public:
    explicit TTimer(IControlParent& form);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void Start(std::chrono::milliseconds delay, std::function<void()> then) override;
    bool Active() const { return m_active; }

    // The id its WM_TIMER carries.
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
    // WM_TIMER with this timer's id: stops it and runs the function it was started with.
    void Fire();

private:
    IControlParent& m_form;
    std::function<void()> m_then;
    bool m_active = false;
};
