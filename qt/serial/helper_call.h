// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A blocking system call run on a helper thread, so that its caller can stop waiting for it
// when a bound runs out (a serial driver's drain that has no time-out of its own).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// The call and this object share their state, so a call that will not be cut short may go
// on after this object has gone and touches nothing of the caller's.
class HelperCall {
public:
    // Starts `call` at once. It gets a flag that is set once the caller has given up, and
    // returns 0 or the system's error code.
    explicit HelperCall(std::function<int(const std::atomic<bool>& abandoned)> call);
    // Waits for the call's end (see Abandon for a call that will not end).
    ~HelperCall();
    HelperCall(const HelperCall&) = delete;
    HelperCall& operator=(const HelperCall&) = delete;

    // The call's result once it has ended within `bound`; nothing when the bound ran out.
    std::optional<int> WaitFor(std::chrono::milliseconds bound);

    // Gives up on the call: sets its flag, then runs `interrupt` (a signal, a cancel) every
    // few milliseconds, because the call may not yet have begun to block when the first one
    // comes, until the call has ended or `grace` has passed. true when it ended; a call that
    // still runs then is left to end on its own.
    bool Abandon(const std::function<void(std::thread::native_handle_type)>& interrupt,
                 std::chrono::milliseconds grace);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
