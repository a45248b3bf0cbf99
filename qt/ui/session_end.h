// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window program's end by a signal on POSIX systems: SIGTERM and SIGHUP, which a logout
// or a shutdown sends, and SIGINT and SIGQUIT from a terminal. None of them cuts a record:
// the upload under way stops before its next byte, its record is ended with its "$" where
// the port still takes it, and the window closes as by its title bar. Nobody is there to
// answer a box then, so what the window would have shown goes to standard error instead,
// with a line that says what happened.

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/categories.h"

class TApplication;
class TForm1;

class SessionEnd {
public:
    // One line of what the program says as it ends; standard error when empty.
    using SayFn = std::function<void(const std::string&)>;

    // Catches the signals from here on; `ended` is called with the signal once the window
    // has closed (the program quits its event loop there, with 128 + the signal's number). A second
    // signal ends the program at once, saying so. One SessionEnd at a time.
    SessionEnd(TApplication& app, TForm1& form, std::function<void(int signal)> ended,
               SayFn say = {});
    // Gives the signals their default action again.
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void Caught(int signal);
    void Closed(int signal, bool recordEnded);

    TApplication& m_app;
    TForm1& m_form;
    std::function<void(int)> m_ended;
    SayFn m_say;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::optional<CategoryId> m_uploading; // the upload under way when the signal came
};
