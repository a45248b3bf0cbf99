// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "com_port.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Time as the upload engine sees it. Tests replace it to run a slow line in no time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

// The real clock.
IClock& SystemClock();

// How an upload ended.
struct UploadOutcome {
    bool ok = false;
    // Bytes of the upload that have left the driver for the line, start mark included. On
    // success this is `total`; after a failure it never counts bytes that were discarded.
    std::size_t left = 0;
    std::size_t total = 0;
    // The start mark reached the line but the "$" did not: the coder is still inside the
    // record. CoderLink ends it with "$" before it sends anything else on that port.
    bool recordOpen = false;
    // Why it stopped; set exactly when ok is false.
    std::optional<EComPort> error;
};

// Called as bytes leave the driver: how many of the upload's bytes have left, of how many.
using UploadProgressFn = std::function<void(std::size_t left, std::size_t total)>;

// Everything the program sends to the coder goes through here: uploads, the "$" that ends
// a record an upload left open, and the close mark.
//
// Each byte goes out with its own bounded write. Progress follows the driver's output
// queue, so it counts bytes that have really left, and an upload is done only once the
// queue is empty. Between calls a CoderLink is used from one thread at a time (see
// IComPort for the threads of an upload).
class CoderLink {
public:
    explicit CoderLink(IComPort& port, IClock& clock = SystemClock());

    IComPort& Port() { return m_port; }

    // Sends one upload, `bytes` in wire order (start mark, stored bytes, "$"): first ends a
    // record left open on this port, then writes byte by byte, then waits until the queue
    // is empty, giving up when it does not shrink for DrainTimeout. Failures of the port come
    // back in the outcome; whatever was still queued then has been thrown away.
    UploadOutcome Upload(std::string_view bytes, const UploadProgressFn& progress = {});

    // When an upload stopped inside its record on the port that is open now, ends that
    // record with "$". Nothing happens otherwise. Throws EComPort when the "$" cannot go
    // out; the record then still counts as open.
    void EndOpenRecord();

    // Ends an open record, sends the close mark "#" and waits (bounded) until it has left.
    // Throws EComPort.
    void SendCloseMark();

    // The name of the port on which a record was left open; empty when there is none.
    const std::string& OpenRecordPort() const { return m_openRecordPort; }

private:
    void WriteByte(char byte);
    // Reads the queue and reports the bytes that have left when they are more than
    // `reported`; returns the bytes still queued.
    int ReportLeft(std::size_t written, std::size_t total, std::size_t& reported,
                   const UploadProgressFn& progress);
    // Waits until no more than `target` of the `written` bytes are queued, reporting
    // progress; throws EComPort (TimedOut) when the queue stops shrinking for DrainTimeout.
    void WaitForQueue(std::size_t written, std::size_t total, std::size_t& reported,
                      const UploadProgressFn& progress);

    IComPort& m_port;
    IClock& m_clock;
    std::string m_openRecordPort;
};
