// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The link to the coder (the upload engine): everything the program sends it, the outcome of
// an upload and the time a send may take.

#include "clock.h"
#include "com_port.h"
#include "line_settings.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How many of a send's bytes have left for the line, as far as the program can tell: the
// one figure an upload's outcome, the window's count and the command line's run report.
struct BytesLeft {
    // What the count follows: the bytes the driver no longer holds, never more than the line
    // could have carried. After a failure it never counts bytes that were discarded.
    std::size_t counted = 0;
    // After a failure: `counted` rests on the line's time alone (the driver's count never
    // read above 0), so it is the most that can have left, not what did.
    bool byTimeOnly = false;
    // The most that can have left: every byte the driver took that the line could have
    // carried. `counted` on success. After a failure it may be more: a count in whole
    // buffers, or one a byte too high, holds back bytes that have gone.
    std::size_t most = 0;

    // Known to have left: what was counted, unless that rests on the line's time alone.
    std::size_t Known() const { return byTimeOnly ? 0 : counted; }
    // Adds the bytes of a send after these: what is known of both, and the most of both.
    BytesLeft& operator+=(const BytesLeft& more) {
        counted = Known() + more.Known();
        byTimeOnly = false;
        most += more.most;
        return *this;
    }
};

// How an upload ended.
struct UploadOutcome {
    bool ok = false;
    // Of the upload's bytes, start mark included; `total` on success. The "$" that ended an
    // earlier cut record is not one of the upload's bytes.
    BytesLeft left;
    std::size_t total = 0;
    // After a failure: the coder may be inside a record (this upload's, or an earlier one
    // that could not be ended), so CoderLink ends it with "$" before it sends anything else
    // on that port.
    bool recordOpen = false;
    // Why it stopped; set exactly when ok is false.
    std::optional<EComPort> error;
    // It was stopped by the stop check (see CoderLink::SetStopCheck): whoever asked for the
    // stop has said why.
    bool stopped = false;
};

// Called as bytes leave for the line: how many of the upload's bytes have left, of how many.
using UploadProgressFn = std::function<void(std::size_t left, std::size_t total)>;

// How long one send (an upload, the "$" of a cut record, the close mark) may take from its
// first write until its last byte is known to have left: twice its line time, for drivers
// and lines slower than the baud rate, plus DrainTimeout for the driver's own latency. A
// send still unconfirmed then has failed. The write running when the bound passes may add
// one write time-out.
std::chrono::milliseconds SendBound(std::size_t bytes);

// Everything the program sends to the coder goes through here: uploads, the "$" that ends
// a record an upload left open, and the close mark. It is also the only place that throws
// away what waits in the driver.
//
// Each byte goes out with its own bounded write. A send is done only when its last byte is
// known to have left: the driver's queue has read empty, the line's own time for the bytes
// has passed (counted from when each byte was written: while the program does not write,
// the line has nothing to carry), and the driver has confirmed that it transmitted
// everything, all within SendBound. The count reported on the way is the smaller of what
// the queue says has left and what the line could have carried of the bytes written, so a
// driver whose count reads 0 too early, or counts in whole buffers, only ever makes it
// slower.
//
// A record is open from its start mark until its "$" is known to have left; while it is
// open, a "$" goes out first, before any start mark or "#" on that device (also after the
// port was closed and opened again, under any name that reaches the same device: see
// DeviceIdentity). A record is open as soon as the driver has taken its start mark: a byte
// the driver holds may leave at any moment, and no count proves that it did not. Only an
// upload whose start mark was never taken (its write failed, or a stop came first) leaves
// no record open. A device that was never
// inside a record gets no "$" unless the user says that the coder now on it is one left
// inside a record (AssumeRecordOpenHere).
//
// Between calls a CoderLink is used from one thread at a time (see IComPort for the threads
// of an upload).
class CoderLink {
public:
    explicit CoderLink(IComPort& port, IClock& clock = SystemClock());

    IComPort& Port() { return m_port; }

    // Sends one upload, `bytes` in wire order (start mark, stored bytes, "$"): first ends a
    // record left open on this port, then writes byte by byte, then waits until every byte
    // is known to have left. Failures come back in the outcome; whatever was still queued
    // then has been thrown away.
    UploadOutcome Upload(std::string_view bytes, const UploadProgressFn& progress = {});

    // When a record is open on the port that is open now, ends it with "$" and waits until
    // the "$" is known to have left. Nothing happens otherwise. Throws EComPort when that
    // fails; the record then still counts as open.
    void EndOpenRecord();

    // Ends an open record, sends the close mark "#" and waits until it is known to have
    // left. Throws EComPort.
    void SendCloseMark();

    // The names of the ports on which a record is open, as each was named when its record
    // was cut, sorted; empty when there is none.
    std::vector<std::string> OpenRecordPorts() const;

    // Whether a record is open on the device of the port that is open now.
    bool RecordOpenHere() const;

    // The names (as above) of the records open on other devices than the one of the port
    // that is open now: the program cannot know whether the coder now on this port is one of
    // them. Empty when the port is closed.
    std::vector<std::string> OpenRecordsElsewhere() const;

    // The user says that the coder on the port open now is the one left inside a record:
    // its record counts as open here alone, so a "$" goes out first here, and the devices
    // the records were cut on get none (another coder may be behind them by now).
    void AssumeRecordOpenHere();

    // Asked before each byte of an upload is written (from the thread that runs it): a
    // reason, such as the signal that asked the program to stop, stops the upload there
    // as a failure with that reason, and its record is then open like any cut record. The
    // "$" that ends a record and the close mark are never stopped: they are one byte each,
    // and bounded. Empty: uploads are not stopped.
    using StopCheck = std::function<std::string()>;
    void SetStopCheck(StopCheck check) { m_stopCheck = std::move(check); }

private:
    struct Send;
    struct SendResult {
        BytesLeft left;
        bool stopped = false;
        bool startMayHaveLeft = false;
        std::optional<EComPort> error; // empty: every byte is known to have left
    };
    SendResult SendBytes(std::string_view bytes, const UploadProgressFn& progress,
                         bool stoppable = false);
    void WriteByte(Send& send, char byte);
    void Report(Send& send, int queued, const UploadProgressFn& progress);
    void ReportLeft(Send& send, std::size_t left, const UploadProgressFn& progress);
    void Drain(Send& send, const UploadProgressFn& progress);
    // The driver has said that everything was sent: done once its hardware has had the
    // time to send what it may hold.
    void Confirmed(Send& send, const UploadProgressFn& progress);
    [[noreturn]] void Fail(const std::string& reason);

    IComPort& m_port;
    IClock& m_clock;
    struct OpenRecord {
        DeviceIdentity device;
        std::string port; // its name when the record was cut
    };
    void RememberOpenRecord();
    std::vector<OpenRecord> m_openRecords;
    StopCheck m_stopCheck;
    // When the line is free again at the earliest: bytes written before may still be on it.
    std::chrono::steady_clock::time_point m_lineFree{};
};
