// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' reader of the far end: a thread that drains the master and counts the bytes,
// and the monotonic clock the figures are taken on.

#include "bench_pty.h"

#include <array>

#include <poll.h>
#include <unistd.h>

DrainThread::DrainThread(int master) : m_master(master), m_thread([this] { Run(); }) {}

DrainThread::~DrainThread() {
    m_stop = true;
    m_thread.join();
}

bool DrainThread::WaitFor(std::size_t total, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_count.load() < total) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_count.load() == total;
}

void DrainThread::Run() {
    std::array<char, 65536> buffer{};
    pollfd watch{m_master, POLLIN, 0};
    while (!m_stop) {
        // The time-out only bounds how long stopping takes.
        if (::poll(&watch, 1, 50) <= 0) {
            continue;
        }
        const ssize_t got = ::read(m_master, buffer.data(), buffer.size());
        if (got > 0) {
            m_count += static_cast<std::size_t>(got);
        }
    }
}

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
