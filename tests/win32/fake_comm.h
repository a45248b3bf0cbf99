// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A serial driver behind the port's Win32 calls (win32/serial/comm_api.h): what Wine cannot
// show. What the driver does is a DriverBehaviour (tests/support/driver_behaviour.h): its
// count (cbOutQue) is exact, 0, in whole buffers, never 0 or one too high; it reports
// EV_TXEMPTY when the queue runs empty, early or never; its queue holds `buffer` bytes; a
// purge may discard nothing and a close may drop the queue. Its clock moves only when
// someone waits, or (Time::Real) with the real clock, which its line then follows. Its line
// carries 1920 bytes a second out of that queue, and may stall (StallAfter). Win32's own:
// requests that never come back, which CancelIoEx, a purge and the close end or do not. A
// write takes what fits into its queue and ends at the handle's write time-outs as Windows
// has them (both 0: none). A handle opened without FILE_FLAG_OVERLAPPED serializes, as
// Windows does: a call that would wait behind a request that never ends throws Hang. A wait
// without a bound (INFINITE) fails the test that asks for it at once, by its name, and
// fails as a call (WAIT_FAILED).

#include "core/clock.h"
#include "core/line_settings.h"
#include "tests/support/driver_behaviour.h"
#include "win32/serial/comm_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A call that would never return.
struct Hang : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the driver does with its requests: Win32's own.
struct FakeRequests {
    bool writesHang = false; // a write request never comes back on its own
    bool cancellable = true; // CancelIoEx, PurgeComm's abort and the close end it
};

class FakeComm : public CommApi, public IClock {
public:
    using Requests = FakeRequests;

    // Whose time the driver keeps: its own, which moves only while someone waits, or the
    // real one.
    enum class Time { Own, Real };

    explicit FakeComm(DriverBehaviour driver = {}, Requests requests = {}, Time time = Time::Own)
        : m_driver(driver), m_requestBehaviour(requests), m_realTime(time == Time::Real) {
        if (driver.count == QueueCount::Negative) {
            // cbOutQue is a DWORD.
            throw std::invalid_argument("a Win32 driver's count cannot read below 0");
        }
        if (m_realTime) {
            m_now = std::chrono::steady_clock::now();
        }
    }

    // What the far end received, in order.
    std::string received;
    // The longest single wait asked for.
    std::chrono::milliseconds longestWait{0};
    // What was asked of the driver.
    DWORD openFlags = 0;
    DWORD openShare = ~0UL;
    std::optional<DCB> dcb;
    std::vector<DWORD> purges;
    std::size_t purgedBytes = 0; // thrown away by PURGE_TXCLEAR after the open
    int cancels = 0;
    bool portClosed = false;
    // An event closed while the system could still signal it: the port let go of a request
    // that had not come back.
    int eventsClosedWhilePending = 0;
    // The handle's time-outs as the port set them.
    COMMTIMEOUTS timeouts{};
    // Every wait fails (WAIT_FAILED), as on a handle the system no longer knows.
    bool waitsFail = false;

    // The adapter behind each COM name, as SetupAPI would tell it.
    std::map<std::string, std::string> adapters;
    std::string AdapterId(const std::string& comName) override {
        const auto it = adapters.find(comName);
        return it == adapters.end() ? std::string() : it->second;
    }
    // The line stops after this many bytes in all, or moves again (nothing).
    void StallAfter(std::optional<std::size_t> bytes) { m_stallAfter = bytes; }
    // Writes hang from now on, or (false) the ones held go on as any other.
    void WritesHang(bool hang) {
        m_requestBehaviour.writesHang = hang;
        Progress();
    }
    // The far end's bytes so far, the line brought up to now first.
    const std::string& Received() {
        CatchUp();
        return received;
    }

    std::size_t Queued() const { return m_queue.size(); }
    // The bytes its queue holds before a write has to wait.
    std::size_t Buffer() const { return m_driver.buffer; }
    int Pending() const { return static_cast<int>(m_requests.size()); }
    int EventsOpen() const { return m_eventsMade - m_eventsClosed; }

    // IClock: the engine's sleeps move the line too.
    std::chrono::steady_clock::time_point Now() override {
        CatchUp();
        return m_now;
    }
    void SleepFor(std::chrono::milliseconds duration) override {
        if (m_realTime) {
            std::this_thread::sleep_for(duration);
            CatchUp();
            return;
        }
        for (auto i = duration.count(); i > 0; --i) {
            Tick();
        }
    }

    HANDLE CreateFileW(const wchar_t*, DWORD, DWORD share, DWORD flags) override {
        openFlags = flags;
        openShare = share;
        portClosed = false; // opened again
        return Port;
    }
    BOOL CloseHandle(HANDLE handle) override {
        if (handle == Port) {
            Serialized("CloseHandle");
            portClosed = true;
            AbortAll(ERROR_OPERATION_ABORTED);
            if (m_driver.closeDrops) {
                m_queue.clear();
            }
            return TRUE;
        }
        for (const auto& [overlapped, request] : m_requests) {
            if (overlapped->hEvent == handle) {
                ++eventsClosedWhilePending;
            }
        }
        ++m_eventsClosed;
        m_events.erase(handle);
        return TRUE;
    }
    BOOL SetupComm(HANDLE, DWORD, DWORD) override { return TRUE; }
    BOOL GetCommState(HANDLE, DCB* dcb) override {
        *dcb = DCB{};
        dcb->DCBlength = sizeof(DCB);
        dcb->fDtrControl = DTR_CONTROL_ENABLE; // what a driver has before it is set
        dcb->fRtsControl = RTS_CONTROL_ENABLE;
        return TRUE;
    }
    BOOL SetCommState(HANDLE, DCB* dcb) override {
        this->dcb = *dcb;
        return TRUE;
    }
    BOOL SetCommTimeouts(HANDLE, COMMTIMEOUTS* set) override {
        timeouts = *set;
        return TRUE;
    }
    BOOL SetCommMask(HANDLE, DWORD mask) override {
        m_mask = mask;
        // A pending WaitCommEvent comes back with no events, as documented.
        std::vector<OVERLAPPED*> waits;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Wait) {
                waits.push_back(overlapped);
            }
        }
        for (auto* overlapped : waits) {
            *m_requests[overlapped].events = 0;
            Complete(overlapped, 0, 0);
        }
        return TRUE;
    }
    BOOL ClearCommError(HANDLE, DWORD* errors, COMSTAT* status) override {
        Serialized("ClearCommError");
        CatchUp();
        *errors = 0;
        *status = COMSTAT{};
        status->cbOutQue = Count();
        status->cbInQue = 0;
        return TRUE;
    }
    BOOL PurgeComm(HANDLE, DWORD flags) override {
        Serialized("PurgeComm");
        CatchUp();
        if (portClosed) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        if (m_configured) {
            purges.push_back(flags);
        }
        m_configured = true; // the first one is the open's
        if ((flags & PURGE_TXCLEAR) != 0) {
            const std::size_t flushed = FlushedBytes(m_driver, m_queue.size());
            purgedBytes += flushed;
            m_queue.erase(m_queue.end() - static_cast<std::ptrdiff_t>(flushed), m_queue.end());
        }
        if ((flags & PURGE_TXABORT) != 0) {
            AbortWrites();
        }
        return TRUE;
    }

    BOOL WriteFile(HANDLE, const void* bytes, DWORD size, OVERLAPPED* overlapped) override {
        Serialized("WriteFile");
        CatchUp();
        Request request{Kind::Write, std::string(static_cast<const char*>(bytes), size), nullptr,
                        m_now};
        request.order = ++m_writes;
        Begin(overlapped);
        m_requests[overlapped] = request;
        Progress();
        if (!Synchronous()) {
            return Returned(overlapped);
        }
        // A synchronous handle: the call itself waits for the driver.
        const auto start = m_now;
        while (m_requests.contains(overlapped)) {
            if (m_now - start > std::chrono::minutes(10)) {
                Hung("WriteFile on a synchronous handle never returned");
                break;
            }
            Tick();
        }
        return Returned(overlapped);
    }
    BOOL WaitCommEvent(HANDLE, DWORD* events, OVERLAPPED* overlapped) override {
        Serialized("WaitCommEvent");
        for (const auto& [pending, request] : m_requests) {
            if (request.kind == Kind::Wait) {
                return Fail(ERROR_INVALID_PARAMETER); // one wait at a time
            }
        }
        Begin(overlapped);
        m_requests[overlapped] = Request{Kind::Wait, {}, events, m_now};
        Progress();
        if (Synchronous() && m_requests.contains(overlapped)) {
            Hung("WaitCommEvent on a synchronous handle waits without a bound");
        }
        return Returned(overlapped);
    }
    BOOL GetOverlappedResult(HANDLE, OVERLAPPED* overlapped, DWORD* transferred) override {
        if (m_requests.contains(overlapped)) {
            return Fail(ERROR_IO_INCOMPLETE);
        }
        *transferred = static_cast<DWORD>(overlapped->InternalHigh);
        if (overlapped->Internal != 0) {
            return Fail(static_cast<DWORD>(overlapped->Internal));
        }
        return TRUE;
    }
    BOOL CancelIoEx(HANDLE, OVERLAPPED* overlapped) override {
        ++cancels;
        if (!m_requests.contains(overlapped)) {
            return Fail(ERROR_NOT_FOUND);
        }
        if (m_requestBehaviour.cancellable) {
            End(overlapped, ERROR_OPERATION_ABORTED);
        }
        return TRUE;
    }

    HANDLE CreateEventW() override {
        ++m_eventsMade;
        const auto event =
            reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + m_eventsMade));
        m_events[event] = false;
        return event;
    }
    BOOL ResetEvent(HANDLE event) override {
        m_events.at(event) = false;
        return TRUE;
    }
    DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds) override {
        if (milliseconds == INFINITE) {
            ADD_FAILURE() << "the port waited without a bound (INFINITE)";
            m_lastError = ERROR_INVALID_PARAMETER;
            return WAIT_FAILED;
        }
        if (waitsFail) {
            m_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        longestWait = std::max(longestWait, std::chrono::milliseconds(milliseconds));
        CatchUp();
        const auto start = m_now;
        for (;;) {
            if (m_events.at(event)) {
                return WAIT_OBJECT_0;
            }
            if (m_now - start >= std::chrono::milliseconds(milliseconds)) {
                return WAIT_TIMEOUT;
            }
            if (m_realTime) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                CatchUp();
            } else {
                Tick();
            }
        }
    }
    DWORD GetLastError() override { return m_lastError; }

private:
    enum class Kind { Write, Wait };
    struct Request {
        Kind kind = Kind::Write;
        std::string bytes;
        DWORD* events = nullptr;
        std::chrono::steady_clock::time_point started{};
        std::size_t taken = 0; // of a write's bytes, into the queue
        std::uint64_t order = 0;
    };
    static inline const HANDLE Port = reinterpret_cast<HANDLE>(std::uintptr_t{0x100});

    // cbOutQue, as the driver reports its queue (a count below 0 is refused by the constructor).
    DWORD Count() const {
        return static_cast<DWORD>(ReportedCount(m_driver.count, m_queue.size()));
    }

    bool Synchronous() const { return (openFlags & FILE_FLAG_OVERLAPPED) == 0; }

    // On a synchronous handle every call waits for the one before it.
    void Serialized(const char* call) {
        if (Synchronous() && !m_requests.empty()) {
            Hung(std::string(call) + " waits behind a request that never ends");
        }
    }

    // Throws Hang for the first call that would never return; the calls after it (the
    // port's clean-up as the test unwinds) go on, so that the test fails by its name.
    void Hung(const std::string& what) {
        if (m_hung) {
            return;
        }
        m_hung = true;
        throw Hang(what);
    }

    BOOL Fail(DWORD code) {
        m_lastError = code;
        return FALSE;
    }

    void Begin(OVERLAPPED* overlapped) {
        overlapped->Internal = STATUS_PENDING;
        overlapped->InternalHigh = 0;
        m_events.at(overlapped->hEvent) = false;
    }

    BOOL Returned(OVERLAPPED* overlapped) {
        if (m_requests.contains(overlapped)) {
            return Fail(ERROR_IO_PENDING);
        }
        if (overlapped->Internal != 0) {
            return Fail(static_cast<DWORD>(overlapped->Internal));
        }
        return TRUE;
    }

    void Complete(OVERLAPPED* overlapped, DWORD error, DWORD transferred) {
        overlapped->Internal = error;
        overlapped->InternalHigh = transferred;
        m_events.at(overlapped->hEvent) = true;
        m_requests.erase(overlapped);
    }

    // A request ended before its time: a write says how much of it the queue took.
    void End(OVERLAPPED* overlapped, DWORD error) {
        const Request& request = m_requests.at(overlapped);
        Complete(overlapped, error, static_cast<DWORD>(request.taken));
    }

    void AbortWrites() {
        std::vector<OVERLAPPED*> writes;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Write && m_requestBehaviour.cancellable) {
                writes.push_back(overlapped);
            }
        }
        for (auto* overlapped : writes) {
            End(overlapped, ERROR_OPERATION_ABORTED);
        }
    }

    void AbortAll(DWORD error) {
        std::vector<OVERLAPPED*> ended;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Wait || m_requestBehaviour.cancellable) {
                ended.push_back(overlapped);
            }
        }
        for (auto* overlapped : ended) {
            End(overlapped, error);
        }
    }

    void Report(DWORD events) {
        m_history |= events & m_mask;
        for (auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Wait && m_history != 0) {
                *request.events = m_history;
                m_history = 0;
                Complete(overlapped, 0, 0);
                return;
            }
        }
    }

    // Takes what writes it can, in the order they came, reports what has happened.
    void Progress() {
        std::vector<OVERLAPPED*> writes;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Write && !m_requestBehaviour.writesHang) {
                writes.push_back(overlapped);
            }
        }
        std::sort(writes.begin(), writes.end(), [&](OVERLAPPED* a, OVERLAPPED* b) {
            return m_requests.at(a).order < m_requests.at(b).order;
        });
        for (OVERLAPPED* overlapped : writes) {
            Request& request = m_requests.at(overlapped);
            const std::size_t room = Buffer() - std::min(Buffer(), m_queue.size());
            const std::size_t more = std::min(room, request.bytes.size() - request.taken);
            const auto from = request.bytes.begin() + static_cast<std::ptrdiff_t>(request.taken);
            m_queue.insert(m_queue.end(), from, from + static_cast<std::ptrdiff_t>(more));
            request.taken += more;
            if (request.taken == request.bytes.size()) {
                Complete(overlapped, 0, static_cast<DWORD>(request.taken));
                if (m_driver.txEmpty == TxEmpty::Early) {
                    Report(EV_TXEMPTY);
                }
                return Progress();
            }
            // The handle's write time-out, as Windows has it: the write comes back with what
            // it took. Both figures 0 mean that writes have none.
            const DWORD perByte = timeouts.WriteTotalTimeoutMultiplier;
            const DWORD perCall = timeouts.WriteTotalTimeoutConstant;
            const auto timeout =
                std::chrono::milliseconds(perCall + perByte * request.bytes.size());
            if ((perByte != 0 || perCall != 0) && m_now - request.started >= timeout) {
                End(overlapped, 0);
                return Progress();
            }
            break; // the ones behind it wait
        }
        if (m_history != 0) {
            Report(0);
        }
    }

    // Real time: the line catches up, a millisecond at a time, with the time that has passed.
    void CatchUp() {
        if (!m_realTime) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        while (m_now + std::chrono::milliseconds(1) <= now) {
            Tick();
        }
    }

    // One millisecond passes: the line carries what it can.
    void Tick() {
        m_now += std::chrono::milliseconds(1);
        m_credit += LineBytesPerSecond / 1000.0;
        const bool wasBusy = !m_queue.empty();
        while (m_credit >= 1 && !m_queue.empty() &&
               (!m_stallAfter || received.size() < *m_stallAfter)) {
            received.push_back(m_queue.front());
            m_queue.pop_front();
            m_credit -= 1;
        }
        m_credit = std::min(m_credit, 2.0);
        if (wasBusy && m_queue.empty() && m_driver.txEmpty == TxEmpty::Reported) {
            Report(EV_TXEMPTY);
        }
        Progress();
    }

    DriverBehaviour m_driver;
    Requests m_requestBehaviour;
    std::optional<std::size_t> m_stallAfter; // the line stops after this many bytes in all
    std::chrono::steady_clock::time_point m_now{};
    double m_credit = 0;
    std::deque<char> m_queue;
    std::map<OVERLAPPED*, Request> m_requests;
    std::map<HANDLE, bool> m_events;
    int m_eventsMade = 0;
    int m_eventsClosed = 0;
    DWORD m_mask = 0;
    DWORD m_history = 0;
    DWORD m_lastError = 0;
    std::uint64_t m_writes = 0;
    bool m_realTime = false;
    bool m_configured = false;
    bool m_hung = false;
};
