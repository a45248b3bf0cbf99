// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt text label: captions shown as plain text, never as markup.

#include "label.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    // Captions are shown as they stand, never as markup.
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}
