// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pseudo-terminal pairs (POSIX): the one place where the simulated coder, the tests and the
// benchmarks open a stand-in for a serial device. The code under test opens the slave by its
// path; whoever opened the pair reads and writes the master.

#include <string>
#include <utility>

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes the descriptor held (if any) and takes `fd`. False, with errno set, when the
    // close failed.
    bool Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

struct PtyOptions {
    bool nonBlockingMaster = false;
    bool nonBlockingSlave = false;
};

// A master and a descriptor on its slave, both close-on-exec, the line raw (every byte passes
// as written, nothing echoes). The slave descriptor keeps the master readable while the code
// under test opens and closes the slave, and reads or changes the line settings they share.
struct PtyPair {
    UniqueFd master;
    UniqueFd slave;
    std::string slavePath; // "/dev/pts/5"
};

// Throws std::system_error naming the call that failed, with the system's reason.
PtyPair OpenPtyPair(PtyOptions options = {});
