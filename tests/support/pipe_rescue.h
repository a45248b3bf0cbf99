// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A watchdog for a call that may wait for ever on a named pipe: once `bound` has passed, it
// opens each pipe for writing and closes it again (and keeps doing so until it is stopped),
// so that a reader waiting on one gets its end of file and the call can end; Rescued() then
// tells that it had to. The call itself runs on the test's own thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class PipeRescue {
public:
    PipeRescue(std::vector<std::filesystem::path> pipes, std::chrono::milliseconds bound)
        : m_pipes(std::move(pipes)), m_thread([this, bound] { Watch(bound); }) {}
    ~PipeRescue() { Stop(); }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

    // Ends the watch; true when a call was still waiting after the bound.
    bool Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_rescued;
    }

private:
    void Watch(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, bound, [this] { return m_stopped; })) {
            return;
        }
        m_rescued = true;
        while (
            !m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopped; })) {
            for (const auto& pipe : m_pipes) {
                // Opens only while a reader has it open: exactly the reader that waits.
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd != -1) {
                    ::close(fd);
                }
            }
        }
    }

    std::vector<std::filesystem::path> m_pipes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};
