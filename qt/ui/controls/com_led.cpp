// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt port light's painting, lit and dark.

#include "com_led.h"

#include <QPainter>
#include <QRadialGradient>

TComLed::TComLed(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TComLed::SetLit(bool lit) {
    if (lit == m_lit) {
        return;
    }
    m_lit = lit;
    emit OnChange(m_lit);
}

void TComLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);

    // A dark rim, then a dome that is bright green when lit and olive-dark when not.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.0));
    const QColor centre = m_lit ? QColor(0xA0, 0xFF, 0xA0) : QColor(0x40, 0x60, 0x40);
    const QColor edge = m_lit ? QColor(0x00, 0xC0, 0x00) : QColor(0x10, 0x30, 0x10);
    QRadialGradient dome(body.center() - QPointF(body.width() / 5, body.height() / 5),
                         body.width() * 0.7);
    dome.setColorAt(0.0, centre);
    dome.setColorAt(1.0, edge);
    painter.setBrush(dome);
    painter.drawEllipse(body);
}
