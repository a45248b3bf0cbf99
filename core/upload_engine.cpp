// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload_engine.h"

#include "line_settings.h"
#include "load_state.h"
#include "wire.h"

#include <thread>

namespace {

class RealClock : public IClock {
public:
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }
    void SleepFor(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

// At 19200 baud a byte takes about half a millisecond on the line; looking at the queue
// every few milliseconds keeps the count current without spinning.
constexpr std::chrono::milliseconds QueuePollInterval{5};

// Of `written` bytes, those no longer in the driver's queue.
std::size_t BytesLeft(std::size_t written, int queued) {
    return written - std::min(written, static_cast<std::size_t>(std::max(queued, 0)));
}

} // namespace

IClock& SystemClock() {
    static RealClock clock;
    return clock;
}

CoderLink::CoderLink(IComPort& port, IClock& clock) : m_port(port), m_clock(clock) {}

void CoderLink::WriteByte(char byte) {
    // A port that lets its time-out run out without an error has still not sent the byte.
    if (m_port.WriteStr(std::string_view(&byte, 1)) != 1) {
        throw EComPort(EComPort::Kind::TimedOut, m_port.Port(), "write to",
                       "the byte was not taken within the write time-out");
    }
}

void CoderLink::EndOpenRecord() {
    if (m_openRecordPort.empty() || !m_port.Connected() || m_port.Port() != m_openRecordPort) {
        return;
    }
    WriteByte(DataTerminator);
    m_openRecordPort.clear();
}

void CoderLink::SendCloseMark() {
    EndOpenRecord();
    WriteByte(CloseMark);
    std::size_t reported = 0;
    WaitForQueue(1, 1, reported, {});
}

int CoderLink::ReportLeft(std::size_t written, std::size_t total, std::size_t& reported,
                          const UploadProgressFn& progress) {
    const int queued = m_port.OutputQueued();
    const std::size_t left = BytesLeft(written, queued);
    if (left > reported) {
        reported = left;
        if (progress) {
            progress(left, total);
        }
    }
    return queued;
}

void CoderLink::WaitForQueue(std::size_t written, std::size_t total, std::size_t& reported,
                             const UploadProgressFn& progress) {
    auto lastChange = m_clock.Now();
    int lastQueued = -1;
    for (;;) {
        const int queued = ReportLeft(written, total, reported, progress);
        if (queued <= 0) {
            return;
        }
        const auto now = m_clock.Now();
        if (queued != lastQueued) {
            lastQueued = queued;
            lastChange = now;
        } else if (now - lastChange >= DrainTimeout) {
            throw EComPort(EComPort::Kind::TimedOut, m_port.Port(), "write to",
                           std::to_string(queued) +
                               " of the bytes written did not leave the "
                               "port within " +
                               std::to_string(DrainTimeout.count()) + " ms");
        }
        m_clock.SleepFor(QueuePollInterval);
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

    std::size_t written = 0;
    std::size_t reported = 0;
    try {
        for (const char byte : bytes) {
            WriteByte(byte);
            ++written;
            ReportLeft(written, outcome.total, reported, progress);
        }
        WaitForQueue(written, outcome.total, reported, progress);
        outcome.ok = true;
        outcome.left = outcome.total;
        return outcome;
    } catch (const EComPort& e) {
        outcome.error = e;
    }

    // What is still queued is thrown away, so that it cannot reach the coder later behind
    // the next bytes; only what left before that counts as sent.
    std::size_t left = reported;
    try {
        left = std::max(reported, BytesLeft(written, m_port.OutputQueued()));
        m_port.PurgeOutput();
    } catch (const EComPort&) {
        // The device has gone: nothing more can be said of the queue than was seen.
    }
    outcome.left = left;
    outcome.recordOpen = left > 0 && left < outcome.total;
    if (outcome.recordOpen) {
        m_openRecordPort = m_port.Port();
    }
    return outcome;
}
