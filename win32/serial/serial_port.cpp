// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Win32 (see serial_port.h, also for what only a real Windows machine
// confirms) and the explanations of its failures.
#include "win32/serial/serial_port.h"

#include "core/drain.h"
#include "core/line_settings.h"
#include "core/texts_en.h"
#include "win32/common/text.h"
#include "win32/serial/comm_api.h"
#include "win32/serial/serial_platform.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Kind = EComPort::Kind;
using Action = EComPort::Action;
using serial_platform::PortDevicePath;
using serial_platform::PortError;

// The driver's input and output buffers, as the coder's program always had them.
constexpr DWORD QueueSize = 1024;

// Codes with which Windows answers calls on a handle whose device has gone: a USB adapter
// pulled out while open. Drivers differ in which one they give; Wine gives ERROR_NOT_READY
// when the terminal behind the port has gone.
bool DeviceGoneCode(DWORD code) {
    switch (code) {
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_ACCESS_DENIED: // an open handle is never refused for its rights
    case ERROR_INVALID_HANDLE:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace serial_platform {

EComPort PortError(const std::string& port, Action action, unsigned long code) {
    const std::string system = SystemErrorText(code);
    // The words here are ctcss-upload's; the window words the kind itself, beside the
    // system's own text.
    EComPort error = [&] {
        if (action == Action::Open) {
            switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return EComPort(Kind::NotFound, port, action,
                                "there is no such port on this computer (" + system + ")");
            case ERROR_INVALID_NAME:
            case ERROR_BAD_PATHNAME:
                return EComPort(Kind::NotFound, port, action,
                                "this is not the name of a port (" + system + ")");
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_BUSY:
                return EComPort(Kind::InUse, port, action,
                                "the port is in use by another program (" + system + ")");
            default:
                break;
            }
        }
        if (action != Action::Open && DeviceGoneCode(code)) {
            return EComPort(Kind::DeviceGone, port, action,
                            "the device is no longer available; was the adapter unplugged? (" +
                                system + ")");
        }
        if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) {
            return EComPort(Kind::NotASerialPort, port, action,
                            "the device is not a serial port (" + system + ")");
        }
        return EComPort(Kind::Other, port, action, system);
    }();
    error.WithSystemReason(system);
    return error;
}

// CreateFile opens a bare "COM1" to "COM9" as the port only because the system predefines
// those nine as device names; a bare "COM10" names a file in the current folder (not found,
// or a file that is no port). Windows' rule for communications resources is to name ports
// above COM9 "\\.\COM10", a form that works for every port number and for the names some
// boards' drivers let the user choose, so every port is opened by it.
std::wstring PortDevicePath(const std::string& name) {
    const std::wstring wide = Utf8ToWide(name);
    if (wide.rfind(L"\\\\.\\", 0) == 0) {
        return wide;
    }
    return L"\\\\.\\" + wide;
}

} // namespace serial_platform

namespace {

// How long a cancelled request is given to come back before the port goes on without it.
constexpr std::chrono::milliseconds CancelGrace{200};

// How long, once the queue reads empty, EV_TXEMPTY is waited for from a driver that has not
// yet reported one on this handle (one that never does leaves the end to the count and the
// line's time).
constexpr std::chrono::milliseconds TxEmptyGrace{50};

// A wait's bound in the milliseconds WaitForSingleObject takes: never INFINITE.
DWORD Milliseconds(std::chrono::milliseconds bound) {
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
        bound.count(), 0, static_cast<std::chrono::milliseconds::rep>(INFINITE - 1)));
}

// One overlapped request: its OVERLAPPED with an event of its own, and the events that a
// WaitCommEvent fills in. On the heap, so that one the driver would not give back, which the
// system may still write into, can be kept while the port goes on with a fresh one.
struct Request {
    OVERLAPPED overlapped{};
    DWORD events = 0;
    bool pending = false;
};

// An open COM port handle, opened for overlapped I/O: every write and every wait is a
// request of its own that the port waits for with a bound, and cancels when that runs out.
class Win32SerialDevice : public SerialDevice {
public:
    Win32SerialDevice(CommApi& api, IClock& clock, std::string name, HANDLE handle)
        : m_api(api), m_clock(clock), m_name(std::move(name)), m_handle(handle) {}
    ~Win32SerialDevice() override {
        if (m_handle != INVALID_HANDLE_VALUE) {
            try {
                Close();
            } catch (const EComPort&) {
            }
        }
    }
    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    // Asks the driver for EV_TXEMPTY; a driver that refuses it leaves the end of a send to
    // the queue's count and the line's time.
    void WatchTransmitter() { m_txEmptyMask = m_api.SetCommMask(m_handle, EV_TXEMPTY) != FALSE; }

    Written Write(std::string_view bytes, std::chrono::milliseconds timeout) override {
        ReapAbandoned();
        const auto size = static_cast<DWORD>(bytes.size());
        Request& write = Fresh(m_write, Action::Write);
        bool cancelled = false;
        if (!m_api.WriteFile(m_handle, bytes.data(), size, &write.overlapped)) {
            const DWORD code = m_api.GetLastError();
            if (code != ERROR_IO_PENDING) {
                throw WriteFailure(code, size);
            }
            write.pending = true;
            if (!Await(write, timeout)) {
                // Also the handle's own write time-out ends it; this bound holds where a
                // driver does not keep to that.
                cancelled = true;
                if (!CancelAndAwait(m_write, Action::Write)) {
                    // Not given back: the driver still holds the request and may yet send
                    // all of it; the purge that follows a failed send aborts it where the
                    // driver allows.
                    m_unconfirmed = true;
                    m_txEmptySinceWrite = false;
                    return {0, true, true};
                }
            }
        }
        DWORD written = 0;
        if (!m_api.GetOverlappedResult(m_handle, &write.overlapped, &written)) {
            // The handle's write time-out ends a write as a success on Windows and as
            // ERROR_TIMEOUT under Wine; ERROR_OPERATION_ABORTED is the port's own cancel.
            const DWORD code = m_api.GetLastError();
            const bool timedOut = code == ERROR_TIMEOUT || code == ERROR_SEM_TIMEOUT ||
                                  (cancelled && code == ERROR_OPERATION_ABORTED);
            if (!timedOut) {
                throw WriteFailure(code, size - std::min(written, size));
            }
        }
        if (written > 0) {
            m_unconfirmed = true;
            m_txEmptySinceWrite = false;
        }
        return {written, written < size};
    }

    int OutputQueued() override {
        DWORD errors = 0;
        COMSTAT status{};
        if (!m_api.ClearCommError(m_handle, &errors, &status)) {
            throw PortError(m_name, Action::ReadQueue, m_api.GetLastError());
        }
        return static_cast<int>(std::min<DWORD>(status.cbOutQue, INT_MAX));
    }

    void PurgeOutput() override {
        // Aborts the writes still pending too.
        if (!m_api.PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR)) {
            throw PortError(m_name, Action::Purge, m_api.GetLastError());
        }
        m_unconfirmed = false;
        ReapAbandoned();
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        // All sent: the queue reads empty and, from a driver that reports it, EV_TXEMPTY has
        // come since the last byte was written. EV_TXEMPTY alone proves nothing: a driver
        // may report it before the bytes have left. Nothing written since the last
        // confirmation has nothing to confirm: no new EV_TXEMPTY would come.
        std::optional<std::chrono::steady_clock::time_point> emptySince;
        const bool sent = PollUntil(
            m_clock, bound,
            [&] {
                if (m_unconfirmed && m_txEmptyMask && !m_txEmptySinceWrite) {
                    WatchTxEmpty();
                }
                if (OutputQueued() != 0) {
                    emptySince.reset();
                    return false;
                }
                const auto now = m_clock.Now();
                if (!emptySince) {
                    emptySince = now;
                }
                // A driver that has not shown EV_TXEMPTY on this handle may never send it:
                // after a little while the count, and the line's time, decide.
                return !m_unconfirmed || !m_txEmptyMask || m_txEmptySinceWrite ||
                       (!m_txEmptySeen && now - *emptySince >= TxEmptyGrace);
            },
            [&](std::chrono::milliseconds pause) {
                // The pending wait for EV_TXEMPTY ends the pause early when it comes.
                if (m_wait && m_wait->pending) {
                    Await(*m_wait, pause, Action::Drain);
                } else {
                    m_clock.SleepFor(pause);
                }
            });
        StopWatching();
        if (sent) {
            m_unconfirmed = false;
        }
        return sent;
    }

    void Close() override {
        // A wait that fails on the way is said at the end: the handle is closed and every
        // request let go of or kept all the same.
        std::optional<EComPort> failure;
        const auto noting = [&](const auto& call) {
            try {
                call();
            } catch (const EComPort& e) {
                if (!failure) {
                    failure = e;
                }
            }
        };
        // Nothing of the port's may be pending when the handle goes; closing it cancels
        // whatever a driver would not give back until now.
        for (auto* slot : {&m_write, &m_wait}) {
            if (*slot && (*slot)->pending) {
                noting([&] { CancelAndAwait(*slot, Action::Close); });
            }
            if (*slot && (*slot)->pending) {
                // Its wait failed: it is not known to have come back.
                m_abandoned.push_back(std::move(*slot));
            }
        }
        m_waitIssued = false;
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        const bool closed = m_api.CloseHandle(handle) != FALSE;
        const DWORD code = closed ? 0 : m_api.GetLastError();
        const auto deadline = m_clock.Now() + CancelGrace;
        for (auto& request : m_abandoned) {
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.Now());
            bool back = false;
            noting([&] {
                back = Await(*request, std::max(rest, std::chrono::milliseconds(0)), Action::Close);
            });
            if (back) {
                Release(std::move(request));
            } else {
                // The system may still write into it: it is never freed.
                (void)request.release();
            }
        }
        m_abandoned.clear();
        Release(std::move(m_write));
        Release(std::move(m_wait));
        if (!closed) {
            throw PortError(m_name, Action::Close, code);
        }
        if (failure) {
            throw EComPort(failure->kind(), m_name, Action::Close, failure->reason())
                .WithSystemReason(failure->systemReason());
        }
    }

private:
    EComPort WriteFailure(DWORD code, DWORD unsent) const {
        const EComPort failure = PortError(m_name, Action::Write, code);
        return EComPort(failure.kind(), m_name, Action::Write,
                        failure.reason() + "; " + UnsentEnglishText(unsent))
            .WithSystemReason(failure.systemReason());
    }

    // The request in `slot`, made if there is none, with its event reset.
    Request& Fresh(std::unique_ptr<Request>& slot, Action action) {
        if (!slot) {
            auto request = std::make_unique<Request>();
            request->overlapped.hEvent = m_api.CreateEventW();
            if (request->overlapped.hEvent == nullptr) {
                throw PortError(m_name, action, m_api.GetLastError());
            }
            slot = std::move(request);
        }
        const HANDLE event = slot->overlapped.hEvent;
        slot->overlapped = OVERLAPPED{};
        slot->overlapped.hEvent = event;
        slot->events = 0;
        m_api.ResetEvent(event);
        return *slot;
    }

    // true once the request has come back, within `bound`. A wait that fails throws, naming
    // `action`; the request then still counts as pending.
    bool Await(Request& request, std::chrono::milliseconds bound, Action action = Action::Write) {
        switch (m_api.WaitForSingleObject(request.overlapped.hEvent, Milliseconds(bound))) {
        case WAIT_OBJECT_0:
            request.pending = false;
            return true;
        case WAIT_TIMEOUT:
            return false;
        default:
            throw PortError(m_name, action, m_api.GetLastError());
        }
    }

    // Cancels the request in `slot` and waits a little for it to come back. One that does not
    // is kept aside until it does, and `slot` is left empty for a fresh one.
    bool CancelAndAwait(std::unique_ptr<Request>& slot, Action action) {
        // ERROR_NOT_FOUND: it came back on its own meanwhile.
        m_api.CancelIoEx(m_handle, &slot->overlapped);
        if (Await(*slot, CancelGrace, action)) {
            return true;
        }
        // A WaitCommEvent also ends when the mask is set again (Wine's ends only so).
        if (slot == m_wait && m_txEmptyMask) {
            m_api.SetCommMask(m_handle, EV_TXEMPTY);
            if (Await(*slot, CancelGrace, action)) {
                return true;
            }
        }
        m_abandoned.push_back(std::move(slot));
        return false;
    }

    // Lets go of the requests kept aside that have come back by now.
    void ReapAbandoned() {
        try {
            for (auto& request : m_abandoned) {
                if (Await(*request, std::chrono::milliseconds(0))) {
                    Release(std::move(request));
                }
            }
        } catch (const EComPort&) {
            // A wait that failed: the ones not looked at stay kept aside.
            std::erase(m_abandoned, nullptr);
            throw;
        }
        std::erase(m_abandoned, nullptr);
    }

    void Release(std::unique_ptr<Request> request) {
        if (request && request->overlapped.hEvent != nullptr) {
            m_api.CloseHandle(request->overlapped.hEvent);
        }
    }

    // Looks at the WaitCommEvent for EV_TXEMPTY: notes it when it has come back with it,
    // and leaves one pending otherwise.
    void WatchTxEmpty() {
        if (m_waitIssued) {
            if (m_wait->pending && !Await(*m_wait, std::chrono::milliseconds(0), Action::Drain)) {
                return;
            }
            m_waitIssued = false;
            DWORD ignored = 0;
            if (m_api.GetOverlappedResult(m_handle, &m_wait->overlapped, &ignored)) {
                NoteEvents(m_wait->events);
            }
            if (m_txEmptySinceWrite) {
                return;
            }
        }
        Request& wait = Fresh(m_wait, Action::Drain);
        if (m_api.WaitCommEvent(m_handle, &wait.events, &wait.overlapped)) {
            NoteEvents(wait.events); // came back at once
            return;
        }
        if (m_api.GetLastError() != ERROR_IO_PENDING) {
            // The driver does not wait for events after all.
            m_txEmptyMask = false;
            return;
        }
        wait.pending = true;
        m_waitIssued = true;
    }

    void NoteEvents(DWORD events) {
        if ((events & EV_TXEMPTY) != 0) {
            m_txEmptySinceWrite = true;
            m_txEmptySeen = true;
        }
    }

    // Ends the wait for EV_TXEMPTY, so that none stays pending between sends.
    void StopWatching() {
        if (m_wait && m_wait->pending) {
            CancelAndAwait(m_wait, Action::Drain);
        }
        m_waitIssued = false;
    }

    CommApi& m_api;
    IClock& m_clock;
    std::string m_name;
    HANDLE m_handle;
    std::unique_ptr<Request> m_write;
    std::unique_ptr<Request> m_wait;
    bool m_waitIssued = false; // m_wait holds a WaitCommEvent not yet looked at
    std::vector<std::unique_ptr<Request>> m_abandoned;
    bool m_txEmptyMask = false;       // the driver took EV_TXEMPTY into its mask
    bool m_txEmptySeen = false;       // and has reported it on this handle
    bool m_unconfirmed = false;       // bytes were written since the driver last confirmed all sent
    bool m_txEmptySinceWrite = false; // EV_TXEMPTY has come since the last byte was written
};

void ConfigureLine(CommApi& api, HANDLE handle, const std::string& name, const LineSettings& line) {
    const auto check = [&](BOOL ok) {
        if (!ok) {
            throw PortError(name, Action::Configure, api.GetLastError());
        }
    };
    RefuseUnsupportedLine(name, line);
    check(api.SetupComm(handle, QueueSize, QueueSize));

    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    check(api.GetCommState(handle, &dcb));
    dcb.BaudRate = static_cast<DWORD>(line.baudRate);
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = line.parity ? EVENPARITY : NOPARITY;
    dcb.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity ? TRUE : FALSE;
    dcb.fOutxCtsFlow = line.hardwareFlowControl ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = line.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = line.softwareFlowControl ? TRUE : FALSE;
    dcb.fInX = line.softwareFlowControl ? TRUE : FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = line.hardwareFlowControl ? RTS_CONTROL_HANDSHAKE
                      : line.rts               ? RTS_CONTROL_ENABLE
                                               : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    check(api.SetCommState(handle, &dcb));

    // Reads return at once with whatever has come (the program never reads); a write
    // gives up after 100 ms per byte plus 1000 ms per call.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = static_cast<DWORD>(WriteTimeoutPerByte.count());
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(WriteTimeoutPerCall.count());
    check(api.SetCommTimeouts(handle, &timeouts));
    check(api.PurgeComm(handle, PURGE_TXCLEAR | PURGE_RXCLEAR));
}

} // namespace

TComPort::TComPort() : TComPort(SystemCommApi(), SystemClock()) {}

TComPort::TComPort(CommApi& api, IClock& clock)
    : SerialPortBase(DefaultPortName(), clock), m_api(api) {}

std::unique_ptr<SerialDevice> TComPort::OpenDevice(const std::string& name,
                                                   const LineSettings& line) {
    // Exclusive (no sharing), and for reading too: SetCommState needs it. Overlapped, so that
    // no call on the handle waits behind another and every wait has a bound.
    const HANDLE handle = m_api.CreateFileW(PortDevicePath(name).c_str(),
                                            GENERIC_READ | GENERIC_WRITE, 0, FILE_FLAG_OVERLAPPED);
    if (handle == INVALID_HANDLE_VALUE) {
        throw PortError(name, Action::Open, m_api.GetLastError());
    }
    auto device = std::make_unique<Win32SerialDevice>(m_api, Clock(), name, handle);
    device->SetIdentity(
        ComPortIdentity(name, [this](const std::string& com) { return m_api.AdapterId(com); }));
    ConfigureLine(m_api, handle, name, line); // on failure the device closes the handle
    device->WatchTransmitter();
    return device;
}

std::string DefaultPortName() {
    return "COM1";
}
