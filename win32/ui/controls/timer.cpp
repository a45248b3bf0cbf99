// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 one-shot timer: a window timer, killed when it first fires, that runs the function
// it was started with.

#include "timer.h"

TTimer::TTimer(IControlParent& form) : m_form(form) {
    m_form.AddTimer(this);
}

TTimer::~TTimer() {
    if (m_active && m_form.Handle() != nullptr) {
        KillTimer(m_form.Handle(), Id());
    }
    m_form.RemoveTimer(this);
}

void TTimer::Start(std::chrono::milliseconds delay, std::function<void()> then) {
    m_then = std::move(then);
    m_active = SetTimer(m_form.Handle(), Id(), static_cast<UINT>(delay.count()), nullptr) != 0;
}

void TTimer::Fire() {
    // Once: a Win32 timer fires again and again until it is killed.
    KillTimer(m_form.Handle(), Id());
    m_active = false;
    // Taken out first: the call may start the timer again.
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    if (then) {
        then();
    }
}
