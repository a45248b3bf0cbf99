// SPDX-License-Identifier: GPL-3.0-or-later
// The port's light: when it lights and when it goes dark.
#pragma once

#include "com_port.h"
#include "control_interfaces.h"

#include <chrono>

// The light shows whether the port is open. It lights as soon as the port opens and goes
// dark a moment after it closes, so a close followed by a short reopen (the close mark)
// does not make it flicker. When the moment is over it shows what the port is then: a close
// that was followed by a reopen which stayed open leaves it lit. A pending darkening is
// neither restarted nor stopped by a reopen in between.
class PortLight {
public:
    static constexpr std::chrono::milliseconds DarkenDelay{100};

    PortLight(ILight& light, ITimer& timer, const IComPort& port);

    // The port has opened or closed, or may have: `connected` is what it is now.
    void Follow(bool connected);

    bool Lit() const { return m_lit; }

private:
    void Show(bool lit);

    ILight& m_light;
    ITimer& m_timer;
    const IComPort& m_port;
    bool m_lit = false;
    bool m_darkening = false;
};
