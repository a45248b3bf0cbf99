// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The category panel on Qt Widgets (TPanel); its Win32 twin is win32/ui/controls/panel.h.

#include "core/control_interfaces.h"
#include "core/double_click.h"

#include <QWidget>

// The raised, coloured, captioned panel the user clicks like a button. It takes no focus,
// and a disabled panel looks the same as an enabled one: only its clicks are ignored.
class TPanel : public QWidget, public IPanel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    // Width of each of the two raised bevels, outer and inner.
    static constexpr int BevelWidth = 2;

    explicit TPanel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    TColor color() const { return m_color; }

    void SetColor(TColor color) override;
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override { setEnabled(enabled); }
    void Repaint() override { update(); }

signals:
    // A press and release of the left button inside the panel. The second press of a
    // double click is no click, unless the panel never took the first (it was dropped while
    // an upload ran) or a box or dialog the first click brought up came in between: then it
    // is a press of its own.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    TColor m_color = clGray;
    QString m_text;
    bool m_pressed = false;
    // Tells a double click's second press from a press of its own.
    DoubleClickPairing m_pairing;
    // How many times a modal box or dialog has come up in front of the window.
    unsigned m_timesBlocked = 0;
};
