// SPDX-License-Identifier: GPL-3.0-or-later
// The second press of a double click that pairs with a control's own press.

#include "double_click.h"

void DoubleClickPairing::Took(std::uint32_t time, unsigned blocked) {
    m_took = true;
    m_time = time;
    m_blocked = blocked;
}

bool DoubleClickPairing::SecondPress(std::uint32_t time, std::uint32_t interval, unsigned blocked) {
    const std::uint32_t since = time - m_time;
    const bool pairs = m_took && since <= interval && blocked == m_blocked;
    if (pairs) {
        m_took = false;
    }
    return pairs;
}
