// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
