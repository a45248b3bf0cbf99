#include "button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent) : QPushButton(parent) {}

void TButton::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TButton::keyPressEvent(QKeyEvent* event) {
    // QPushButton takes Enter only inside a QDialog; these windows are plain forms.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
