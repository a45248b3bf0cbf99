// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt application object: its boxes on QMessageBox, and the standard error display of an
// exception that escaped a handler.

#include "application.h"

#include "core/texts_hu.h"
#include "core/window_messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

// Plain messages and error reports are packed into a ShownMessage and go through Show, while Ask
// builds its own box because it needs an answer back. Both first offer the message to the sink,
// and when one is set no window opens and nothing waits for the user.
void TApplication::MessageBox(const std::string& text, const std::string& caption) {
    Show({QString::fromStdString(text), QString::fromStdString(caption), QMessageBox::NoIcon});
}

bool TApplication::Ask(const std::string& text, const std::string& caption) {
    const ShownMessage message{QString::fromStdString(text), QString::fromStdString(caption),
                               QMessageBox::Question, true};
    if (m_sink) {
        m_sink(message);
        return m_sinkAnswer;
    }
    QMessageBox box(message.icon, message.caption, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* yes = box.addButton(QString::fromUtf8(YesCaption), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8(NoCaption), QMessageBox::NoRole);
    // Enter on the untouched box, Escape and closing the window all count as no, so only a
    // deliberate choice of yes returns true.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void TApplication::Terminate() {
    // The flag outlasts the call: exit does nothing when no event loop is running, but Terminated
    // still reports the request.
    m_terminated = true;
    QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception& e) {
    Show({QString::fromStdString(ErrorDisplayText(WindowText(e))), m_title, QMessageBox::Critical});
}

void TApplication::Show(const ShownMessage& message) {
    if (m_sink) {
        m_sink(message);
        return;
    }
    QMessageBox box(message.icon, message.caption, message.text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
