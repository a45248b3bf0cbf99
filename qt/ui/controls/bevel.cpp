// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt bevel: a frame that lets the mouse through, painted in the palette's shadow and
// highlight.

#include "bevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Active, QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Active, QPalette::Light);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), shadow);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), shadow);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), highlight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), highlight);
}
