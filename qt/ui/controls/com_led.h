// SPDX-License-Identifier: GPL-3.0-or-later
// The port's light on the main window (TComLed); its Win32 twin is
// win32/ui/controls/com_led.h.
#pragma once

#include "core/control_interfaces.h"

#include <QWidget>

// A green light showing whether the port is open; the window tells it which (see
// PortLight for when). It does not redraw itself: every change raises OnChange and the
// owner has it repainted.
class TComLed : public QWidget, public ILight {
    Q_OBJECT
public:
    explicit TComLed(QWidget* parent = nullptr);

    void SetLit(bool lit) override;
    bool Lit() const { return m_lit; }

signals:
    void OnChange(bool lit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit = false;
};
