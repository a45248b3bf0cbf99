// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The picture control on Qt Widgets (TImage); its Win32 twin is win32/ui/controls/image.h.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A picture from a file or resource, drawn at the top left or, stretched, over the whole
// control. The file is read when the picture is first drawn, so a window that is never shown
// never reads it, and only the picture at the control's size is kept.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
public:
    explicit TImage(QWidget* parent = nullptr);

    QString picture() const { return m_picture; }
    void setPicture(const QString& fileName);
    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);

    // The picture as drawn: read and, when stretched, scaled to the control's size. Null when
    // the file cannot be read.
    QPixmap Shown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Forget();

    QString m_picture;
    bool m_stretch = false;
    // The picture's own format, read from the file's header; decides whether it covers
    // everything beneath it.
    QImage::Format m_format = QImage::Format_Invalid;
    QPixmap m_shown;
    bool m_failed = false;
};
