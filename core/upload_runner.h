// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Uploads off the window's thread: the interface the panel cycle starts them through, and
// ThreadedUploadRunner, which runs each on a worker and posts its progress back.

#include "coder_link.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

// Starts uploads for the window, so that the window's thread never waits for the line.
class IUploadRunner {
public:
    using FinishedFn = std::function<void(const UploadOutcome&)>;

    virtual ~IUploadRunner() = default;

    // Starts sending `bytes`. `progress` and then `finished` are called on the window's
    // thread. Must not be called while Running().
    virtual void Start(std::string bytes, UploadProgressFn progress, FinishedFn finished) = 0;

    // True from Start() until `finished` has returned.
    virtual bool Running() const = 0;
};

// Runs each upload through a CoderLink on a worker thread of its own. The window supplies
// `post`, which must run the function it is given on the window's thread, in the order
// given (a queued call into the event loop). Progress is paced and coalesced: at most one
// call every ProgressInterval, newer counts replace one that still waits in the window's
// queue, and the last count always arrives before `finished`. So the window repaints the
// count a few dozen times a second, however fast the driver takes the bytes.
class ThreadedUploadRunner : public IUploadRunner {
public:
    using PostFn = std::function<void(std::function<void()>)>;

    static constexpr std::chrono::milliseconds ProgressInterval{20};

    ThreadedUploadRunner(CoderLink& link, PostFn post);
    // Waits for a running upload to end; calls still waiting in the window's queue are
    // then dropped.
    ~ThreadedUploadRunner() override;
    ThreadedUploadRunner(const ThreadedUploadRunner&) = delete;
    ThreadedUploadRunner& operator=(const ThreadedUploadRunner&) = delete;

    void Start(std::string bytes, UploadProgressFn progress, FinishedFn finished) override;
    bool Running() const override;

    // Blocks until the worker has stopped sending. Its `finished` call may still be waiting
    // in the window's queue.
    void Wait();

private:
    struct Shared;

    CoderLink& m_link;
    PostFn m_post;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};

// The coder's link on a window's port and the worker that runs the window's uploads through
// it, as a window holds them for its MainWindow. The window declares it after its
// MainWindow, so that it goes first: the worker stops, and the calls it left in the window's
// queue are dropped, before the panels they were meant for go (MainWindow uses neither while
// it goes).
struct WindowLine {
    WindowLine(IComPort& port, ThreadedUploadRunner::PostFn post)
        : link(port), uploads(link, std::move(post)) {}

    CoderLink link;
    ThreadedUploadRunner uploads;
};
