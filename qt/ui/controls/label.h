// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text label on Qt Widgets (TLabel); its Win32 twin is win32/ui/controls/label.h.

#include "core/control_interfaces.h"

#include <QLabel>

// A text label of the windows. Its look (font, colour, alignment, visibility) is designed
// in the window's designer file.
class TLabel : public QLabel, public ILabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override { setVisible(visible); }
    // Uploads run off the window's thread, so the event loop paints in good time.
    void Repaint() override { update(); }
};
