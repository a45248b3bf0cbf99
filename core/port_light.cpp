// SPDX-License-Identifier: GPL-3.0-or-later
// The port's light: lit at once when the port opens, dark a moment after it closes.

#include "port_light.h"

PortLight::PortLight(ILight& light, ITimer& timer, const IComPort& port)
    : m_light(light), m_timer(timer), m_port(port) {}

void PortLight::Follow(bool connected) {
    if (connected) {
        Show(true);
    } else if (m_lit && !m_darkening) {
        m_darkening = true;
        m_timer.Start(DarkenDelay, [this] {
            m_darkening = false;
            Show(m_port.Connected());
        });
    }
}

void PortLight::Show(bool lit) {
    if (lit == m_lit) {
        return;
    }
    m_lit = lit;
    m_light.SetLit(lit);
}
