// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' pseudo-terminal: reads on the master within a time limit, the slave's line
// settings, and a full output buffer; failures go to GoogleTest.

#include "pty.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The text comes from errno as it stands at the call, so nothing that may change errno can come
// between the failed call and this one.
std::string SystemError(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

// Never negative, because poll takes a negative timeout as "wait for ever". Part milliseconds are
// cut off: 0.7 ms left gives 0.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open(std::string& whyNot) {
    try {
        PtyPair pair = OpenPtyPair({.nonBlockingMaster = true, .nonBlockingSlave = true});
        // The constructor is private, so std::make_unique could not reach it.
        return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(
            std::move(pair.master), std::move(pair.slave), std::move(pair.slavePath)));
    } catch (const std::system_error& e) {
        whyNot = e.what();
        return nullptr;
    }
}

// One deadline covers the whole call, so interruptions and partial reads do not lengthen it. Asked
// for 10 bytes when only 4 come, it returns those 4 once the time is up, with no test failure; a
// count of 0 returns at once.
std::string PseudoTerminal::Read(std::size_t count, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string received;
    std::array<char, 4096> chunk{};
    while (received.size() < count) {
        pollfd watch{m_master.Get(), POLLIN, 0};
        const int ready = ::poll(&watch, 1, RemainingMs(deadline));
        if (ready == -1 && errno == EINTR) {
            continue;
        }
        if (ready == -1) {
            ADD_FAILURE() << SystemError("poll");
            break;
        }
        if (ready == 0) {
            break; // the deadline has passed
        }
        // Takes no more than is still wanted and leaves the rest for the next call: for 5000
        // bytes, at most 4096 and then the remaining 904.
        const ssize_t got =
            ::read(m_master.Get(), chunk.data(), std::min(chunk.size(), count - received.size()));
        if (got > 0) {
            received.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == -1 && errno == EIO) {
            break; // every slave descriptor is closed: nothing more can come
        } else if (got == -1 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << SystemError("read");
            break;
        }
    }
    return received;
}

// Ends on the first Read that brings nothing. With 200 ms of quiet and one byte at 150 ms, the
// first Read returns at 200 ms and the second, empty, at 400 ms.
std::string PseudoTerminal::ReadUntilQuiet(std::chrono::milliseconds quiet) {
    std::string received;
    for (;;) {
        const std::string more = Read(4096, quiet);
        if (more.empty()) {
            return received;
        }
        received += more;
    }
}

std::optional<termios> PseudoTerminal::SlaveSettings() const {
    termios settings{};
    if (::tcgetattr(m_slave.Get(), &settings) == -1) {
        ADD_FAILURE() << SystemError("tcgetattr");
        return std::nullopt;
    }
    return settings;
}

std::size_t PseudoTerminal::FillOutput(char filler) {
    // Far more than any pseudo-terminal buffers; reaching it means the fill never blocks.
    constexpr std::size_t limit = 16 * 1024 * 1024;
    const std::string block(4096, filler);
    std::size_t written = 0;
    while (written < limit) {
        pollfd watch{m_slave.Get(), POLLOUT, 0};
        // A zero timeout only asks whether there is room now; no room means the output is full.
        const int ready = ::poll(&watch, 1, 0);
        if (ready == -1 && errno == EINTR) {
            continue;
        }
        if (ready == -1) {
            ADD_FAILURE() << SystemError("poll");
            return written;
        }
        if (ready == 0) {
            return written;
        }
        // The slave is non-blocking, so a write may take part of the block, and only the bytes
        // taken are counted. EAGAIN goes back to poll, which decides whether the fill is over.
        const ssize_t put = ::write(m_slave.Get(), block.data(), block.size());
        if (put > 0) {
            written += static_cast<std::size_t>(put);
        } else if (put == -1 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << SystemError("write");
            return written;
        }
    }
    ADD_FAILURE() << "the pseudo-terminal took " << written << " bytes without blocking";
    return written;
}
