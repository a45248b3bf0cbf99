// SPDX-License-Identifier: GPL-3.0-or-later
// Whether standard error is a terminal (isatty), and the stop signals, on POSIX systems.

#include "terminal.h"

#include "core/texts_en.h"

#include <atomic>
#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace {

// The first stop signal; set from the handler, so lock-free.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    if (caughtSignal.compare_exchange_strong(none, signal)) {
        return;
    }
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, StoppedAtOnceText, sizeof StoppedAtOnceText - 1);
    ::_exit(128 + signal);
}

} // namespace

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    // Calls that a signal interrupts start again: the upload looks at the flag between bytes.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::optional<StopRequest> StopRequested() {
    const int signal = caughtSignal.load();
    switch (signal) {
    case 0:
        return std::nullopt;
    case SIGINT:
        return StopRequest{"SIGINT", 128 + signal};
    case SIGTERM:
        return StopRequest{"SIGTERM", 128 + signal};
    case SIGHUP:
        return StopRequest{"SIGHUP", 128 + signal};
    case SIGQUIT:
        return StopRequest{"SIGQUIT", 128 + signal};
    default:
        return StopRequest{"signal " + std::to_string(signal), 128 + signal};
    }
}
