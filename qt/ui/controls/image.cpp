// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt picture control: the picture read when first drawn, kept at the control's size, and
// painted only where it is asked for.

#include "image.h"

#include <QImageReader>
#include <QPainter>
#include <QPixelFormat>
#include <QtDebug>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QString& fileName) {
    m_picture = fileName;
    m_format = QImageReader(fileName).imageFormat();
    Forget();
}

void TImage::setStretch(bool stretch) {
    m_stretch = stretch;
    Forget();
}

void TImage::Forget() {
    m_shown = QPixmap();
    m_failed = false;
    // A stretched picture without transparency covers the control: Qt then paints nothing
    // beneath it, which matters when a transparent label above it is repainted often.
    const bool opaque = m_stretch && m_format != QImage::Format_Invalid &&
                        QImage::toPixelFormat(m_format).alphaUsage() == QPixelFormat::IgnoresAlpha;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    update();
}

QPixmap TImage::Shown() {
    const QSize size = m_stretch ? this->size() * devicePixelRatio() : QSize();
    if (m_failed || m_picture.isEmpty() ||
        (!m_shown.isNull() && (!m_stretch || m_shown.size() == size))) {
        return m_shown;
    }
    QImageReader reader(m_picture);
    QImage image = reader.read();
    if (image.isNull()) {
        // Drawn as nothing, as a missing picture was; said once, not at every paint.
        qWarning("Cannot read the picture %s: %s", qUtf8Printable(m_picture),
                 qUtf8Printable(reader.errorString()));
        m_failed = true;
        m_shown = QPixmap();
        return m_shown;
    }
    if (m_stretch && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_shown = QPixmap::fromImage(std::move(image));
    m_shown.setDevicePixelRatio(devicePixelRatio());
    return m_shown;
}

void TImage::paintEvent(QPaintEvent*) {
    const QPixmap shown = Shown();
    if (shown.isNull()) {
        return;
    }
    // Qt clips to the part asked for: a label above repaints a small piece at a time.
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown);
}

void TImage::resizeEvent(QResizeEvent* event) {
    if (m_stretch) {
        m_shown = QPixmap();
    }
    QWidget::resizeEvent(event);
}
