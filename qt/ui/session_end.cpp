// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the window program: a handler that only writes the signal's number
// into a pipe, and the window's thread that reads it there and ends the program in order.

#include "session_end.h"

#include "controls/application.h"
#include "ct1.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The pipe from the handler to the window's thread, and the first signal; set from the
// handler, so plain descriptors and a lock-free atomic.
int signalPipe[2] = {-1, -1};
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnEndSignal(int signal) {
    int none = 0;
    if (!caughtSignal.compare_exchange_strong(none, signal)) {
        static constexpr char text[] =
            "ctcss-coder: stopped at once by a second signal; the coder may still be inside the "
            "upload that was under way: switch it off and on, then send the file again\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(128 + signal);
    }
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return "signal " + std::to_string(signal);
    }
}

void SayOnStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

SessionEnd::SessionEnd(TApplication& app, TForm1& form, std::function<void(int)> ended, SayFn say)
    : m_app(app), m_form(form), m_ended(std::move(ended)),
      m_say(say ? std::move(say) : SayOnStandardError) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the pipe for the program's end signals");
    }
    caughtSignal = 0;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
            Caught(byte);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

SessionEnd::~SessionEnd() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : EndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    m_notifier.reset();
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void SessionEnd::Caught(int signal) {
    const std::string stopped = "stopped by " + SignalName(signal);
    // What the window would show in a box now goes to the same place as this line.
    m_app.SetMessageSink([this](const ShownMessage& message) {
        m_say("ctcss-coder: " + message.text.toStdString());
    });
    m_app.SetSinkAnswer(false);
    if (m_form.Cycle().Busy()) {
        for (const DataCategory& category : Categories) {
            if (m_form.Cycle().StateOf(category.id) == PanelCycle::State::Uploading) {
                m_uploading = category.id;
            }
        }
    }
    m_say("ctcss-coder: " + stopped +
          (m_uploading ? "; the upload under way stops before its next byte" : ""));
    m_form.EndProgram(stopped, [this, signal](bool recordEnded) { Closed(signal, recordEnded); });
}

void SessionEnd::Closed(int signal, bool recordEnded) {
    // A record that stays open has been told as the window would have told it.
    if (m_uploading && recordEnded) {
        m_say("ctcss-coder: the " + std::string(CategoryOf(*m_uploading).extension) +
              " upload was cut short and ended with its \"$\" end mark; send that file again");
    }
    if (m_ended) {
        m_ended(signal);
    }
}
