// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Qt program's application object (TApplication): its message boxes, the standard error
// display, and the guard every event handler runs in. Its Win32 twin is
// win32/ui/controls/application.h.

#include "core/control_interfaces.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

// A message box as it is about to be shown.
struct ShownMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool question = false; // a yes/no question (Ask)
};

// The program's application object: its title, its message boxes and the standard error
// display for exceptions that escape an event handler.
class TApplication : public IMessageBox, public IApplication {
public:
    // Receives every box instead of it being shown (tests); none restores real boxes.
    using MessageSink = std::function<void(const ShownMessage&)>;

    TApplication() = default;

    void SetTitle(const QString& title) { m_title = title; }

    // A box with an OK button and no icon.
    void MessageBox(const std::string& text, const std::string& caption) override;
    // A question with "Igen" and "Nem" buttons.
    bool Ask(const std::string& text, const std::string& caption) override;
    // Ends the message loop once the running handler returns.
    void Terminate() override;
    bool Terminated() const { return m_terminated; }

    // The standard error display: the stop icon, the title as caption, the message with
    // a full stop as the end of a sentence.
    void ShowException(const std::exception& e) override;

    // Runs `handler`; an exception escaping it goes to the standard error display and the
    // program goes on.
    template <typename Handler> void Guard(Handler&& handler) noexcept {
        try {
            handler();
        } catch (...) {
            ShowEscaped(*this, std::current_exception());
        }
    }

    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    // What a question answers while a sink takes the boxes (tests).
    void SetSinkAnswer(bool yes) { m_sinkAnswer = yes; }

private:
    void Show(const ShownMessage& message);

    QString m_title;
    MessageSink m_sink;
    bool m_sinkAnswer = false;
    bool m_terminated = false;
};

// Connects `signal` of `sender` to the handler `slot` of `receiver` through the
// application's guard, so that no exception escapes into Qt's event dispatch.
template <typename Sender, typename Signal, typename Receiver, typename... Args>
QMetaObject::Connection Connect(TApplication& app, Sender* sender, Signal signal,
                                Receiver* receiver, void (Receiver::*slot)(Args...)) {
    return QObject::connect(sender, signal, receiver, [&app, receiver, slot](Args... args) {
        app.Guard([&] { (receiver->*slot)(args...); });
    });
}
