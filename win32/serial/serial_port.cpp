// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Win32 (see serial_port.h), the explanations of its failures and the
// system's list of ports.
#include "win32/serial/serial_port.h"

#include "core/line_settings.h"
#include "win32/common/text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <utility>

namespace {

using Kind = EComPort::Kind;

// The driver's input and output buffers, as the coder's program always had them.
constexpr DWORD QueueSize = 1024;

static_assert(CoderLine.dataBits == 8 && !CoderLine.parity && CoderLine.stopBits == 1);
static_assert(!CoderLine.hardwareFlowControl && !CoderLine.softwareFlowControl);
static_assert(!CoderLine.dtr && !CoderLine.rts);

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

std::string Unsent(std::size_t unsent) {
    return unsent == 1 ? std::string("the byte was not sent")
                       : std::to_string(unsent) + " bytes were not sent";
}

} // namespace

EComPort PortError(const std::string& port, const std::string& action, unsigned long code) {
    const std::string system = SystemErrorText(code);
    // The words here are ctcss-upload's; the window words the kind itself, beside the
    // system's own text.
    EComPort error = [&] {
        if (action == "open") {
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
        if (action != "open" && DeviceGoneCode(code)) {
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

std::wstring PortDevicePath(const std::string& name) {
    const std::wstring wide = Utf8ToWide(name);
    if (wide.rfind(L"\\\\.\\", 0) == 0) {
        return wide;
    }
    return L"\\\\.\\" + wide;
}

namespace {

// How long an abandoned FlushFileBuffers is given to end once it has been cancelled.
constexpr std::chrono::milliseconds CancelGrace{200};

// An open COM port handle.
class Win32SerialDevice : public SerialDevice {
public:
    Win32SerialDevice(std::string name, HANDLE handle)
        : m_name(std::move(name)), m_handle(handle) {}
    ~Win32SerialDevice() override {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }

    Written Write(std::string_view bytes, std::chrono::milliseconds) override {
        // The write time-out is the handle's own (COMMTIMEOUTS, set when it opened).
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr)) {
            const EComPort failure = PortError(m_name, "write", GetLastError());
            throw EComPort(failure.kind(), m_name, "write",
                           failure.reason() + "; " + Unsent(bytes.size() - written))
                .WithSystemReason(failure.systemReason());
        }
        return {written, written < bytes.size()};
    }

    int OutputQueued() override {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_handle, &errors, &status)) {
            throw PortError(m_name, "query", GetLastError());
        }
        return static_cast<int>(std::min<DWORD>(status.cbOutQue, INT_MAX));
    }

    void PurgeOutput() override {
        if (!PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR)) {
            throw PortError(m_name, "purge", GetLastError());
        }
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        // FlushFileBuffers returns once the driver has sent everything written, and ignores
        // the write time-outs, so it runs on a helper thread that the bound can give up on.
        auto helperId = std::make_shared<std::atomic<DWORD>>(0);
        const HANDLE handle = m_handle;
        HelperCall flush([handle, helperId](const std::atomic<bool>&) {
            *helperId = GetCurrentThreadId();
            return FlushFileBuffers(handle) ? 0 : static_cast<int>(GetLastError());
        });
        if (const auto result = flush.WaitFor(bound)) {
            if (*result == 0) {
                return true;
            }
            throw PortError(m_name, "write", static_cast<DWORD>(*result));
        }
        // Cancelled, the flush ends at once where the driver allows it; otherwise it ends
        // when the queue empties or is purged.
        flush.Abandon(
            [helperId](std::thread::native_handle_type) {
                if (const HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, *helperId)) {
                    CancelSynchronousIo(thread);
                    CloseHandle(thread);
                }
            },
            CancelGrace);
        return false;
    }

    void Close() override {
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        if (!CloseHandle(handle)) {
            throw PortError(m_name, "close", GetLastError());
        }
    }

private:
    std::string m_name;
    HANDLE m_handle;
};

void ConfigureLine(HANDLE handle, const std::string& name) {
    const auto check = [&](BOOL ok) {
        if (!ok) {
            throw PortError(name, "configure", GetLastError());
        }
    };
    check(SetupComm(handle, QueueSize, QueueSize));

    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    check(GetCommState(handle, &dcb));
    dcb.BaudRate = static_cast<DWORD>(CoderLine.baudRate);
    dcb.ByteSize = static_cast<BYTE>(CoderLine.dataBits);
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    check(SetCommState(handle, &dcb));

    // Reads return at once with whatever has come (the program never reads); a write
    // gives up after 100 ms per byte plus 1000 ms per call.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = static_cast<DWORD>(WriteTimeoutPerByte.count());
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(WriteTimeoutPerCall.count());
    check(SetCommTimeouts(handle, &timeouts));
    check(PurgeComm(handle, PURGE_TXCLEAR | PURGE_RXCLEAR));
}

} // namespace

TComPort::TComPort() : SerialPortBase("COM1", SystemClock()) {}

void TComPort::SetConnectionCallback(std::function<void(bool)> callback) {
    m_connectionChanged = std::move(callback);
}

std::unique_ptr<SerialDevice> TComPort::OpenDevice(const std::string& name) {
    // Exclusive (no sharing), and for reading too: SetCommState needs it.
    const HANDLE handle = CreateFileW(PortDevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw PortError(name, "open", GetLastError());
    }
    auto device = std::make_unique<Win32SerialDevice>(name, handle);
    ConfigureLine(handle, name); // on failure the device closes the handle as it goes
    return device;
}

void TComPort::ConnectionChanged(bool connected) {
    if (m_connectionChanged) {
        m_connectionChanged(connected);
    }
}
