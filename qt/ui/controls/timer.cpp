// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt one-shot timer: a single-shot QTimer that runs the function it was started with.

#include "timer.h"

TTimer::TTimer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Taken out first: the call may start the timer again.
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        if (then) {
            then();
        }
    });
}

void TTimer::Start(std::chrono::milliseconds delay, std::function<void()> then) {
    m_then = std::move(then);
    m_timer.start(delay);
}
