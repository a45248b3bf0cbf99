// SPDX-License-Identifier: GPL-3.0-or-later
// A blocking call on a helper thread, bounded by its caller (see helper_call.h).
#include "helper_call.h"

#include <condition_variable>
#include <mutex>

// The helper's state, shared with the helper thread so that it can outlive the caller.
struct HelperCall::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int result = 0;
    std::atomic<bool> abandoned{false};
};

HelperCall::HelperCall(std::function<int(const std::atomic<bool>& abandoned)> call)
    : m_shared(std::make_shared<Shared>()) {
    m_thread = std::thread([shared = m_shared, call = std::move(call)] {
        const int result = call(shared->abandoned);
        std::lock_guard lock(shared->mutex);
        shared->result = result;
        shared->done = true;
        shared->ended.notify_all();
    });
}

HelperCall::~HelperCall() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::optional<int> HelperCall::WaitFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->ended.wait_for(lock, bound, [this] { return m_shared->done; })) {
        return std::nullopt;
    }
    return m_shared->result;
}

bool HelperCall::Abandon(const std::function<void(std::thread::native_handle_type)>& interrupt,
                         std::chrono::milliseconds grace) {
    m_shared->abandoned = true;
    constexpr std::chrono::milliseconds retry{5};
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        {
            std::unique_lock lock(m_shared->mutex);
            if (m_shared->done) {
                break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // It will not be cut short; it ends when the driver lets it, on its own.
            m_thread.detach();
            return false;
        }
        interrupt(m_thread.native_handle());
        std::unique_lock lock(m_shared->mutex);
        m_shared->ended.wait_for(lock, retry, [this] { return m_shared->done; });
    }
    m_thread.join();
    return true;
}
