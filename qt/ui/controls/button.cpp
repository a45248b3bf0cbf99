// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt push button: its caption, and the keys that press it.

#include "button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent) : QPushButton(parent) {}

void TButton::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TButton::keyPressEvent(QKeyEvent* event) {
    // A held key presses once: the toggle must not open and close the port over and over.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    // QPushButton takes Enter only inside a QDialog; these windows are plain forms.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::keyReleaseEvent(QKeyEvent* event) {
    // QPushButton clicks on the release of Space, and a held Space repeats releases too.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}
