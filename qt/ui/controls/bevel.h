// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bevel on Qt Widgets (TBevel); its Win32 twin is win32/ui/controls/bevel.h.

#include <QWidget>

// A lowered one-pixel box: shadow on the left and top, highlight on the right and bottom.
// The inside is not filled, so what lies below shows through.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
