// SPDX-License-Identifier: GPL-3.0-or-later
// The threaded upload runner: the worker, and the paced, coalesced progress it posts to the
// window's thread.

#include "upload_runner.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

struct ThreadedUploadRunner::Shared {
    std::mutex mutex;
    bool alive = true;    // false once the runner is gone: queued calls then do nothing
    bool running = false; // window thread only
    std::optional<std::pair<std::size_t, std::size_t>> pendingProgress;
    bool progressPosted = false;

    // On the window's thread: gives the count held back, if any, to `progress`. false once
    // the runner is gone, and then nothing is called.
    bool GiveHeldProgress(const UploadProgressFn& progress) {
        std::optional<std::pair<std::size_t, std::size_t>> count;
        {
            std::lock_guard lock(mutex);
            if (!alive) {
                return false;
            }
            count.swap(pendingProgress);
            progressPosted = false;
        }
        if (count && progress) {
            progress(count->first, count->second);
        }
        return true;
    }
};

ThreadedUploadRunner::ThreadedUploadRunner(CoderLink& link, PostFn post)
    : m_link(link), m_post(std::move(post)), m_shared(std::make_shared<Shared>()) {}

ThreadedUploadRunner::~ThreadedUploadRunner() {
    Wait();
    std::lock_guard lock(m_shared->mutex);
    m_shared->alive = false;
}

bool ThreadedUploadRunner::Running() const {
    return m_shared->running;
}

void ThreadedUploadRunner::Wait() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void ThreadedUploadRunner::Start(std::string bytes, UploadProgressFn progress,
                                 FinishedFn finished) {
    // The previous worker has posted its end already (Running() was false), so this join
    // does not wait for the line.
    Wait();
    m_shared->running = true;
    m_worker =
        std::thread([this, shared = m_shared, bytes = std::move(bytes),
                     progress = std::move(progress), finished = std::move(finished)]() mutable {
            auto lastPost = std::chrono::steady_clock::time_point{};
            const auto report = [this, &shared, &progress, &lastPost](std::size_t left,
                                                                      std::size_t total) {
                std::lock_guard lock(shared->mutex);
                shared->pendingProgress = {left, total};
                const auto now = std::chrono::steady_clock::now();
                if (shared->progressPosted || now - lastPost < ProgressInterval) {
                    return; // a later report, or the end, brings this count
                }
                lastPost = now;
                shared->progressPosted = true;
                m_post([shared, progress] { shared->GiveHeldProgress(progress); });
            };

            UploadOutcome outcome = m_link.Upload(bytes, report);

            // Posted after any progress call; a count held back by the pacing comes first.
            m_post([shared, progress = std::move(progress), finished = std::move(finished),
                    outcome = std::move(outcome)] {
                if (!shared->GiveHeldProgress(progress)) {
                    return;
                }
                shared->running = false;
                if (finished) {
                    finished(outcome);
                }
            });
        });
}
