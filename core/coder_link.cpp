// SPDX-License-Identifier: GPL-3.0-or-later
// The upload engine: bounded writes byte by byte, the drain with its confirmation, and the
// records left open.
#include "coder_link.h"

#include "drain.h"
#include "line_settings.h"
#include "load_state.h"
#include "texts_en.h"
#include "wire.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds CeilMs(Clock::duration d) {
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(d, Clock::duration::zero()));
}

} // namespace

std::chrono::milliseconds SendBound(std::size_t bytes) {
    return CeilMs(2 * LineTime(bytes)) + DrainTimeout;
}

// One send in progress: what has been written, what has been reported, and its clocks.
struct CoderLink::Send {
    std::size_t total = 0;
    std::size_t written = 0;
    std::size_t reported = 0;
    bool started = false;
    // The driver's count has read above 0 during this send: it counts, and its word on the
    // queue is evidence. Without it only the clock speaks.
    bool counted = false;
    // The driver's hardware beyond its count (a FIFO, an adapter's buffer).
    SerialDriver driver;
    // Since when the count has read empty, after the last byte counted.
    std::optional<Clock::time_point> emptySince;
    Clock::time_point lineStart{}; // the line could carry the first byte from here on
    RunningDeadline deadline;      // moved on by the time the program did not run
    // The line carries a byte only once the program has written it: while the program does
    // not write (starved of the processor), the line falls idle, and the bytes written
    // after that leave that much later. The present run of bytes on the line, at its own
    // speed and at the slowest speed allowed: it began at `...Start` with the `...Base`th
    // byte, every byte before it having left by then.
    Clock::time_point runStart{};
    std::size_t runBase = 0;
    Clock::time_point slowRunStart{};
    std::size_t slowRunBase = 0;

    std::chrono::microseconds Since(Clock::time_point now) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(now - lineStart);
    }
    // The most the line could have carried of the written bytes by `now`.
    std::size_t Carried(Clock::time_point now) const {
        if (!started || now <= lineStart) {
            return 0;
        }
        return std::min(written, LineBytesIn(Since(now)));
    }
    // What even a slow line (SlowLineTime) has carried of them by `now`: the most a count
    // that follows the clock may show.
    std::size_t SlowCarried(Clock::time_point now) const {
        if (!started || now <= slowRunStart) {
            return slowRunBase;
        }
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(now - slowRunStart);
        return slowRunBase + std::min(written - slowRunBase, SlowLineBytesIn(since));
    }
    Clock::time_point LineDone() const { return runStart + LineTime(written - runBase); }
    Clock::time_point SlowLineDone() const {
        return slowRunStart + SlowLineTime(written - slowRunBase);
    }
    // One more byte, which the driver had taken by `at`: it starts a new run on a line
    // that had carried everything before it by then.
    void Wrote(Clock::time_point at) {
        if (at > LineDone()) {
            runStart = at;
            runBase = written;
        }
        if (at > SlowLineDone()) {
            slowRunStart = at;
            slowRunBase = written;
        }
        ++written;
    }
};

CoderLink::CoderLink(IComPort& port, IClock& clock) : m_port(port), m_clock(clock) {}

void CoderLink::Fail(const std::string& reason) {
    throw EComPort(EComPort::Kind::TimedOut, m_port.Port(), EComPort::Action::Write, reason);
}

void CoderLink::WriteByte(Send& send, char byte) {
    Clock::time_point now;
    send.deadline.Look(m_clock, Clock::duration::zero(), now);
    if (!send.started) {
        send.started = true;
        send.lineStart = std::max(now, m_lineFree);
        send.runStart = send.slowRunStart = send.lineStart;
        send.deadline.Start(now, SendBound(send.total));
    } else if (send.deadline.Passed(now)) {
        Fail(BytesEnglishText(send.total - send.written) + " of " + BytesEnglishText(send.total) +
             " were still to be written when the time for them (" +
             std::to_string(SendBound(send.total).count()) + " ms) ran out");
    }
    int taken = 0;
    try {
        taken = m_port.WriteStr(std::string_view(&byte, 1));
    } catch (const EComPort& e) {
        if (e.bytesStillHeld()) {
            // The driver kept it and may send it yet: from here on it may have reached the
            // coder, as any byte the driver took.
            ++send.written;
            m_lineFree = send.LineDone();
        }
        throw;
    }
    // A port that lets its time-out run out without an error has still not taken the byte.
    if (taken != 1) {
        throw EComPort(EComPort::Kind::TimedOut, m_port.Port(), EComPort::Action::Write,
                       "the byte was not taken within the write time-out");
    }
    send.deadline.Look(m_clock, WriteTimeout(1), now);
    send.Wrote(now);
    m_lineFree = send.LineDone();
}

void CoderLink::Report(Send& send, int queued, const UploadProgressFn& progress) {
    const QueueReading reading{queued};
    const auto now = m_clock.Now();
    if (reading.Counted()) {
        send.counted = true;
        send.emptySince.reset();
    } else if (!send.emptySince) {
        send.emptySince = now;
    }
    const std::size_t left =
        std::min(send.written - reading.Waiting(send.written, send.driver), send.SlowCarried(now));
    ReportLeft(send, left, progress);
}

void CoderLink::ReportLeft(Send& send, std::size_t left, const UploadProgressFn& progress) {
    if (left > send.reported) {
        send.reported = left;
        if (progress) {
            progress(left, send.total);
        }
    }
}

void CoderLink::Drain(Send& send, const UploadProgressFn& progress) {
    const DrainPrimitives port{
        [&] {
            const int queued = m_port.OutputQueued();
            Report(send, queued, progress);
            return queued;
        },
        [&](std::chrono::milliseconds bound) { return m_port.WaitUntilSent(bound); }};
    DrainRules rules;
    // A driver that has never counted anything gives no evidence: wait for the slowest line
    // the program allows for.
    rules.notBefore = [&] { return send.counted ? send.LineDone() : send.SlowLineDone(); };
    rules.askDriverFrom = [&] { return send.LineDone(); };
    const DrainEnd end = DrainLine(m_clock, port, send.deadline, rules);
    switch (end.kind) {
    case DrainEnd::Kind::Confirmed:
        Confirmed(send, progress);
        return;
    case DrainEnd::Kind::Stuck:
        Fail(BytesEnglishText(end.queued) + " of the bytes written did not leave the port within " +
             std::to_string(DrainTimeout.count()) + " ms");
    case DrainEnd::Kind::PastDeadline:
        Fail("the bytes written did not leave the port within " +
             std::to_string(SendBound(send.total).count()) + " ms");
    case DrainEnd::Kind::Unconfirmed:
        Fail("the driver did not confirm within " + std::to_string(SendBound(send.total).count()) +
             " ms that the bytes written had left the port");
    }
}

void CoderLink::Confirmed(Send& send, const UploadProgressFn& progress) {
    // Where the driver's drain does not wait for what its hardware holds, the last bytes may
    // still be there: they have gone once even a slow line has carried all the hardware can
    // hold, from when the driver no longer counted any (or from its word, if later).
    if (const std::size_t held = send.driver.HeldPastDrain(send.written); held > 0) {
        const auto now = m_clock.Now();
        AwaitHeldBytes(m_clock, held, send.emptySince ? *send.emptySince : now);
    }
    ReportLeft(send, send.written, progress);
}

CoderLink::SendResult CoderLink::SendBytes(std::string_view bytes, const UploadProgressFn& progress,
                                           bool stoppable) {
    Send send;
    send.total = bytes.size();
    send.driver = m_port.Driver();
    SendResult result;
    try {
        for (const char byte : bytes) {
            if (stoppable && m_stopCheck) {
                if (std::string reason = m_stopCheck(); !reason.empty()) {
                    result.stopped = true;
                    throw EComPort(EComPort::Kind::Other, m_port.Port(), EComPort::Action::Write,
                                   std::move(reason));
                }
            }
            WriteByte(send, byte);
            Report(send, m_port.OutputQueued(), progress);
        }
        Drain(send, progress);
        result.left.counted = send.reported;
        result.left.most = send.reported;
        return result;
    } catch (const EComPort& e) {
        result.error = e;
    }

    // What is still queued is thrown away, so that it cannot reach the coder later behind
    // the next bytes. The queue is read first: only what left before counts as sent.
    std::optional<QueueReading> queued;
    try {
        queued = QueueReading{m_port.OutputQueued()};
    } catch (const EComPort&) {
        // The device has gone: nothing more can be said than what was seen.
    }
    try {
        m_port.PurgeOutput();
        // Some drivers' flushes discard nothing: what they still count may reach the coder
        // yet, behind which the next bytes will go.
        if (queued && queued->Counted()) {
            if (const QueueReading after{m_port.OutputQueued()}; after.Counted()) {
                const EComPort& e = *result.error;
                result.error =
                    EComPort(e.kind(), e.port(), e.action(),
                             e.reason() + "; the driver's flush discarded nothing, so the " +
                                 BytesEnglishText(after.count) +
                                 " it still counts may yet reach the coder")
                        .WithSystemReason(e.systemReason())
                        .WithHolder(e.holder());
            }
        }
    } catch (const EComPort&) {
    }
    const auto now = m_clock.Now();
    if (queued && queued->Counted()) {
        send.counted = true;
    }
    std::size_t left = send.reported;
    if (queued) {
        // The most that can have left: what the count no longer holds, less what the
        // hardware may hold beyond it, and never more than the line could have carried. A
        // driver that never counted leaves only the clock.
        left = std::max(left, std::min(send.written - queued->Waiting(send.written, send.driver),
                                       send.Carried(now)));
    }
    result.left.counted = left;
    result.left.byTimeOnly = !send.counted && left > 0;
    // The byte on the line when the queue was thrown away still arrives.
    result.left.most = std::max(left, std::min(send.written, send.Carried(now) + 1));
    // Once the driver has taken the start mark, the coder may be inside the record: a byte
    // the driver holds can go out at any moment, whatever the clock says, and no count
    // proves that nothing left (a count of whole buffers, or one that reads a byte too many,
    // equals what was written while bytes are leaving).
    result.startMayHaveLeft = send.written > 0;
    return result;
}

std::vector<std::string> CoderLink::OpenRecordPorts() const {
    std::vector<std::string> ports;
    for (const OpenRecord& record : m_openRecords) {
        ports.push_back(record.port);
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

bool CoderLink::RecordOpenHere() const {
    if (!m_port.Connected()) {
        return false;
    }
    const DeviceIdentity here = m_port.Identity();
    return std::any_of(m_openRecords.begin(), m_openRecords.end(),
                       [&](const OpenRecord& record) { return record.device.SameDeviceAs(here); });
}

std::vector<std::string> CoderLink::OpenRecordsElsewhere() const {
    std::vector<std::string> ports;
    if (!m_port.Connected()) {
        return ports;
    }
    const DeviceIdentity here = m_port.Identity();
    for (const OpenRecord& record : m_openRecords) {
        if (!record.device.SameDeviceAs(here)) {
            ports.push_back(record.port);
        }
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

void CoderLink::RememberOpenRecord() {
    if (!RecordOpenHere()) {
        m_openRecords.push_back({m_port.Identity(), m_port.Port()});
    }
}

void CoderLink::AssumeRecordOpenHere() {
    if (m_port.Connected()) {
        m_openRecords.clear();
        RememberOpenRecord();
    }
}

void CoderLink::EndOpenRecord() {
    if (!RecordOpenHere()) {
        return;
    }
    const char terminator = DataTerminator;
    SendResult sent = SendBytes(std::string_view(&terminator, 1), {});
    if (sent.error) {
        // Its "$" may or may not have reached the coder: the record still counts as open.
        throw *sent.error;
    }
    const DeviceIdentity here = m_port.Identity();
    std::erase_if(m_openRecords,
                  [&](const OpenRecord& record) { return record.device.SameDeviceAs(here); });
}

void CoderLink::SendCloseMark() {
    EndOpenRecord();
    const char mark = CloseMark;
    SendResult sent = SendBytes(std::string_view(&mark, 1), {});
    if (sent.error) {
        throw *sent.error;
    }
}

UploadOutcome CoderLink::Upload(std::string_view bytes, const UploadProgressFn& progress) {
    UploadOutcome outcome;
    outcome.total = bytes.size();
    try {
        EndOpenRecord();
    } catch (const EComPort& e) {
        // The coder is still inside the earlier record; a start mark now would join it.
        outcome.error = e;
        outcome.recordOpen = true;
        return outcome;
    }

    SendResult sent = SendBytes(bytes, progress, true);
    outcome.left = sent.left;
    outcome.stopped = sent.stopped;
    if (!sent.error) {
        outcome.ok = true;
        return outcome;
    }
    outcome.error = std::move(sent.error);
    outcome.recordOpen = sent.startMayHaveLeft;
    if (outcome.recordOpen) {
        RememberOpenRecord();
    }
    return outcome;
}
