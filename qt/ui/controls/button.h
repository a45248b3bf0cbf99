// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The push button on Qt Widgets (TButton); its Win32 twin is win32/ui/controls/button.h.

#include "core/control_interfaces.h"

#include <QPushButton>

// A push button that Enter presses as well as Space while it has the focus, as buttons on
// the designed windows do, dialog or not. A held key presses it once.
class TButton : public QPushButton, public ICaption {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
