// SPDX-License-Identifier: GPL-3.0-or-later
// The demo window's lines (see demo_log.h).

#include "demo_log.h"

// Event passes on the event's own text, except that a port close, or a settings change while
// m_open is false, goes to Closed, which answers at most once after each opening.
std::string DemoLog::PortLine(const std::string& port) {
    return "port: " + port;
}

std::optional<std::string> DemoLog::Event(const SimEvent& event) {
    switch (event.kind) {
    case SimEvent::Kind::Line:
        if (!m_open) {
            return Closed();
        }
        break;
    case SimEvent::Kind::PortClosed:
        return Closed();
    default:
        break;
    }
    return event.text;
}

void DemoLog::PortOpened(bool open) {
    m_open = open;
    // Closing leaves m_closeSaid alone: the line itself comes from a later Event.
    if (open) {
        m_closeSaid = false;
    }
}

std::optional<std::string> DemoLog::Closed() {
    if (m_closeSaid) {
        return std::nullopt;
    }
    m_closeSaid = true;
    return "port closed";
}
