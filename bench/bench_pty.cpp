// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_pty.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

BenchPty::BenchPty() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        Fail("cannot open a pseudo-terminal master (posix_openpt)");
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        Fail("cannot unlock the pseudo-terminal slave");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(m_master, name.data(), name.size()) != 0) {
        Fail("cannot name the pseudo-terminal slave");
    }
    m_slavePath = name.data();
    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        Fail("cannot open " + m_slavePath);
    }
    // Raw, so that `cat` and the program put the same bytes on the master.
    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0) {
        Fail("cannot read the line settings of " + m_slavePath);
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0) {
        Fail("cannot make " + m_slavePath + " raw");
    }
}

BenchPty::~BenchPty() {
    ::close(m_slave);
    ::close(m_master);
}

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
