// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pseudo-terminal as the far end of the line for the benchmarks: the program under test
// opens the slave by its path, a reader drains the master as fast as the kernel hands the
// bytes over, so the figures show the sender's cost and not the reader's.

#include "sim/pty.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

class BenchPty {
public:
    // Opens a master and keeps one slave descriptor open, so that the master stays readable
    // while the program under test opens and closes the slave. Throws std::system_error.
    BenchPty() : m_pair(OpenPtyPair()) {}

    const std::string& SlavePath() const { return m_pair.slavePath; }
    int Master() const { return m_pair.master.Get(); }

private:
    PtyPair m_pair;
};

// A thread that only reads the master and counts the bytes.
class DrainThread {
public:
    explicit DrainThread(int master);
    ~DrainThread();
    DrainThread(const DrainThread&) = delete;
    DrainThread& operator=(const DrainThread&) = delete;

    std::size_t Count() const { return m_count.load(); }
    // Waits until `total` bytes have been read in all; false if they did not come in time.
    bool WaitFor(std::size_t total, std::chrono::milliseconds timeout) const;

private:
    void Run();

    int m_master;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Seconds on the monotonic clock, which every process of the machine shares.
double MonotonicSeconds();
