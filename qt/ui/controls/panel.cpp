// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt category panel: its raised bevels, colour and bold white caption, and its clicks.

#include "panel.h"

#include "look.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(VclFont(QStringLiteral("Verdana"), 16, true));
    QPalette white = palette();
    white.setColor(QPalette::WindowText, ToQColor(clWhite));
    setPalette(white);
}

void TPanel::setText(const QString& text) {
    m_text = text;
    update();
}

void TPanel::SetColor(TColor color) {
    m_color = color;
    update();
}

void TPanel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The active colour group on purpose: a disabled panel must not look disabled.
    const QColor highlight = palette().color(QPalette::Active, QPalette::Light);
    const QColor shadow = palette().color(QPalette::Active, QPalette::Dark);

    QRect ring = rect();
    for (int i = 0; i < 2 * BevelWidth; ++i) {
        // Top and left first, so the shadow owns the top-right and bottom-left corners.
        painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), highlight);
        painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), highlight);
        painter.fillRect(QRect(ring.right(), ring.top(), 1, ring.height()), shadow);
        painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), shadow);
        ring.adjust(1, 1, -1, -1);
    }
    painter.fillRect(ring, ToQColor(m_color));

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(ring, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pairing.Took(static_cast<std::uint32_t>(event->timestamp()), m_timesBlocked);
    }
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click comes as this event alone. QWidget would take it as
    // another press, so its release would click a second time. It is a press of its own
    // when the first never reached this panel or a box or dialog answered its click.
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto interval =
        static_cast<std::uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (m_pairing.SecondPress(static_cast<std::uint32_t>(event->timestamp()), interval,
                              m_timesBlocked)) {
        return;
    }
    mousePressEvent(event);
}

bool TPanel::event(QEvent* event) {
    // A modal box or dialog came up in front of the window; QWidget hands this on to the
    // window's children.
    if (event->type() == QEvent::WindowBlocked) {
        ++m_timesBlocked;
    }
    return QWidget::event(event);
}

void TPanel::changeEvent(QEvent* event) {
    // Disabling in the middle of a press must not turn the release into a click later.
    if (event->type() == QEvent::EnabledChange) {
        m_pressed = false;
    }
    QWidget::changeEvent(event);
}
