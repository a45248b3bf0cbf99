// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A serial driver behind the port's Win32 calls (win32/serial/comm_api.h), on a clock that
// moves only when someone waits: what Wine cannot show. Its line carries 1920 bytes a
// second out of a queue of its own; it may count that queue or read 0, report EV_TXEMPTY
// when the queue runs empty, early, or never, stall its line, and hold requests that never
// come back, which CancelIoEx, a purge and the close end or do not. A handle
// opened without FILE_FLAG_OVERLAPPED serializes, as Windows does: a call that would wait
// behind a request that never ends throws Hang, and so does any wait without a bound.

#include "core/clock.h"
#include "core/line_settings.h"
#include "win32/serial/comm_api.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A call that would never return.
struct Hang : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FakeComm : public CommApi, public IClock {
public:
    enum class TxEmpty {
        Reported, // when the queue runs empty (kept for the next wait, as serial.sys does)
        Early,    // as soon as a write is taken, while the bytes are still queued
        Never,    // takes the mask, never reports
    };
    struct Driver {
        bool counts = true; // cbOutQue is the queue; otherwise it reads 0
        TxEmpty txEmpty = TxEmpty::Reported;
        std::optional<std::size_t> stallAfter; // the line stops after this many bytes
        bool writesHang = false;               // a write request never comes back on its own
        bool cancellable = true;               // CancelIoEx, PurgeComm's abort and the close end it
    };

    explicit FakeComm(Driver driver) : m_driver(driver) {}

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

    // The adapter behind each COM name, as SetupAPI would tell it.
    std::map<std::string, std::string> adapters;
    std::string AdapterId(const std::string& comName) override {
        const auto it = adapters.find(comName);
        return it == adapters.end() ? std::string() : it->second;
    }
    // The line stops after this many bytes in all, or moves again (nothing).
    void StallAfter(std::optional<std::size_t> bytes) { m_driver.stallAfter = bytes; }

    std::size_t Queued() const { return m_queue.size(); }
    int Pending() const { return static_cast<int>(m_requests.size()); }
    int EventsOpen() const { return m_eventsMade - m_eventsClosed; }

    // IClock: the engine's sleeps move the line too.
    std::chrono::steady_clock::time_point Now() override { return m_now; }
    void SleepFor(std::chrono::milliseconds duration) override {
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
    BOOL SetCommTimeouts(HANDLE, COMMTIMEOUTS* timeouts) override {
        m_timeouts = *timeouts;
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
        *errors = 0;
        *status = COMSTAT{};
        status->cbOutQue = m_driver.counts ? static_cast<DWORD>(m_queue.size()) : 0;
        status->cbInQue = 0;
        return TRUE;
    }
    BOOL PurgeComm(HANDLE, DWORD flags) override {
        Serialized("PurgeComm");
        if (portClosed) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        if (m_configured) {
            purges.push_back(flags);
        }
        m_configured = true; // the first one is the open's
        if ((flags & PURGE_TXCLEAR) != 0) {
            purgedBytes += m_queue.size();
            m_queue.clear();
        }
        if ((flags & PURGE_TXABORT) != 0) {
            AbortWrites();
        }
        return TRUE;
    }

    BOOL WriteFile(HANDLE, const void* bytes, DWORD size, OVERLAPPED* overlapped) override {
        Serialized("WriteFile");
        Request request{Kind::Write, std::string(static_cast<const char*>(bytes), size), nullptr,
                        m_now};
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
        if (m_driver.cancellable) {
            Complete(overlapped, ERROR_OPERATION_ABORTED, 0);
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
            Hung("a wait without a bound");
            return WAIT_TIMEOUT;
        }
        longestWait = std::max(longestWait, std::chrono::milliseconds(milliseconds));
        const auto start = m_now;
        for (;;) {
            if (m_events.at(event)) {
                return WAIT_OBJECT_0;
            }
            if (m_now - start >= std::chrono::milliseconds(milliseconds)) {
                return WAIT_TIMEOUT;
            }
            Tick();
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
    };
    static inline const HANDLE Port = reinterpret_cast<HANDLE>(std::uintptr_t{0x100});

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

    void AbortWrites() {
        std::vector<OVERLAPPED*> writes;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Write && m_driver.cancellable) {
                writes.push_back(overlapped);
            }
        }
        for (auto* overlapped : writes) {
            Complete(overlapped, ERROR_OPERATION_ABORTED, 0);
        }
    }

    void AbortAll(DWORD error) {
        std::vector<OVERLAPPED*> ended;
        for (const auto& [overlapped, request] : m_requests) {
            if (request.kind == Kind::Wait || m_driver.cancellable) {
                ended.push_back(overlapped);
            }
        }
        for (auto* overlapped : ended) {
            Complete(overlapped, error, 0);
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

    // Takes what writes it can, reports what has happened.
    void Progress() {
        std::vector<OVERLAPPED*> done;
        for (auto& [overlapped, request] : m_requests) {
            if (request.kind != Kind::Write || m_driver.writesHang) {
                continue;
            }
            if (m_queue.size() + request.bytes.size() <= Buffer) {
                m_queue.insert(m_queue.end(), request.bytes.begin(), request.bytes.end());
                Complete(overlapped, 0, static_cast<DWORD>(request.bytes.size()));
                if (m_driver.txEmpty == TxEmpty::Early) {
                    Report(EV_TXEMPTY);
                }
                return Progress();
            }
            // The handle's write time-out: the write comes back with what it took.
            const auto timeout = std::chrono::milliseconds(m_timeouts.WriteTotalTimeoutConstant +
                                                           m_timeouts.WriteTotalTimeoutMultiplier *
                                                               request.bytes.size());
            if (m_now - request.started >= timeout) {
                Complete(overlapped, 0, 0);
                return Progress();
            }
        }
        if (m_history != 0) {
            Report(0);
        }
    }

    // One millisecond passes: the line carries what it can.
    void Tick() {
        m_now += std::chrono::milliseconds(1);
        m_credit += LineBytesPerSecond / 1000.0;
        const bool wasBusy = !m_queue.empty();
        while (m_credit >= 1 && !m_queue.empty() &&
               (!m_driver.stallAfter || received.size() < *m_driver.stallAfter)) {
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

    static constexpr std::size_t Buffer = 4096;
    Driver m_driver;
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
    COMMTIMEOUTS m_timeouts{};
    bool m_configured = false;
    bool m_hung = false;
};
