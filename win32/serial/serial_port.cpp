// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/serial/serial_port.h"

#include "core/line_settings.h"
#include "win32/common/text.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

using Kind = EComPort::Kind;

// The driver's input and output buffers, as the coder's program always had them.
constexpr DWORD QueueSize = 1024;

static_assert(CoderLine.dataBits == 8 && !CoderLine.parity && CoderLine.stopBits == 1);
static_assert(!CoderLine.hardwareFlowControl && !CoderLine.softwareFlowControl);
static_assert(!CoderLine.dtr && !CoderLine.rts);

HANDLE AsHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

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

TComPort::TComPort() : m_handle(INVALID_HANDLE_VALUE), m_name("COM1") {}

TComPort::~TComPort() {
    ClosePort(false);
}

std::string TComPort::Port() const {
    return m_name;
}

void TComPort::SetPort(const std::string& name) {
    if (name == m_name) {
        return;
    }
    const bool wasOpen = Connected();
    if (wasOpen) {
        ClosePort(true);
    }
    m_name = name;
    if (wasOpen) {
        OpenPort();
    }
}

bool TComPort::Connected() const {
    return AsHandle(m_handle) != INVALID_HANDLE_VALUE;
}

void TComPort::SetConnected(bool connected) {
    if (connected == Connected()) {
        return;
    }
    if (connected) {
        OpenPort();
    } else {
        ClosePort(true);
    }
}

void TComPort::SetConnectionCallback(std::function<void(bool)> callback) {
    m_connectionChanged = std::move(callback);
}

void TComPort::OpenPort() {
    if (m_name.empty()) {
        throw EComPort(Kind::NotFound, m_name, "open", "no port has been chosen");
    }
    // Exclusive (no sharing), and for reading too: SetCommState needs it.
    const HANDLE handle = CreateFileW(PortDevicePath(m_name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw PortError(m_name, "open", GetLastError());
    }
    m_handle = handle;
    try {
        ConfigureLine();
    } catch (const EComPort&) {
        CloseHandle(handle);
        m_handle = INVALID_HANDLE_VALUE;
        throw;
    }
    if (m_connectionChanged) {
        m_connectionChanged(true);
    }
}

void TComPort::ConfigureLine() {
    const HANDLE handle = AsHandle(m_handle);
    const auto check = [this](BOOL ok) {
        if (!ok) {
            throw PortError(m_name, "configure", GetLastError());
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

int TComPort::WriteStr(std::string_view bytes) {
    if (!Connected()) {
        throw EComPort(Kind::NotOpen, m_name, "write", "the port is not open");
    }
    if (bytes.empty()) {
        return 0;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw EComPort(Kind::Other, m_name, "write", "too many bytes for one write");
    }
    const HANDLE handle = AsHandle(m_handle);
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        const DWORD code = GetLastError();
        const EComPort failure = PortError(m_name, "write", code);
        // Whatever of it still waits must not go out later, behind the next write.
        PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
        throw EComPort(failure.kind(), m_name, "write",
                       failure.reason() + "; " + Unsent(bytes.size() - written));
    }
    if (written < bytes.size()) {
        // The write time-out ran out. The rest is dropped so that it never reaches the
        // coder late, behind the next byte.
        PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
        throw EComPort(Kind::TimedOut, m_name, "write",
                       "timed out after " +
                           std::to_string(WriteTimeout(static_cast<int>(bytes.size())).count()) +
                           " ms; " + Unsent(bytes.size() - written));
    }
    return static_cast<int>(written);
}

int TComPort::OutputQueued() {
    if (!Connected()) {
        return 0;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(AsHandle(m_handle), &errors, &status)) {
        throw PortError(m_name, "query", GetLastError());
    }
    return static_cast<int>(std::min<DWORD>(status.cbOutQue, INT_MAX));
}

void TComPort::PurgeOutput() {
    if (!Connected()) {
        return;
    }
    if (!PurgeComm(AsHandle(m_handle), PURGE_TXABORT | PURGE_TXCLEAR)) {
        throw PortError(m_name, "purge", GetLastError());
    }
}

bool TComPort::WaitUntilSent(std::chrono::milliseconds bound) {
    // Follows the driver's own count (ClearCommError) until it reads 0 or the bound runs
    // out; it is only as good as that count.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (OutputQueued() == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Sleep(5);
    }
}

void TComPort::ClosePort(bool announce) {
    if (!Connected()) {
        return;
    }
    const HANDLE handle = AsHandle(m_handle);

    // Let what was written leave the line before the port goes, but not for ever.
    enum class Drain { Drained, TimedOut, DeviceGone } drain = Drain::Drained;
    DWORD goneCode = 0;
    const auto deadline = std::chrono::steady_clock::now() + DrainTimeout;
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle, &errors, &status)) {
            goneCode = GetLastError();
            drain = Drain::DeviceGone;
            break;
        }
        if (status.cbOutQue == 0) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            drain = Drain::TimedOut;
            break;
        }
        Sleep(10);
    }
    // Only what did not leave in time is thrown away, so that the close cannot hang on it.
    // After a full drain there is nothing to purge, and a purge then could still cut the
    // last bytes: a pseudo-terminal under Wine reports an empty queue while the far end has
    // not read them yet, and purging drops them there.
    if (drain == Drain::TimedOut) {
        PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
    }
    const BOOL closed = CloseHandle(handle);
    const DWORD closeCode = closed ? 0 : GetLastError();
    m_handle = INVALID_HANDLE_VALUE;
    if (!announce) {
        return;
    }
    if (m_connectionChanged) {
        m_connectionChanged(false);
    }
    if (drain == Drain::DeviceGone) {
        const EComPort gone = PortError(m_name, "close", goneCode);
        throw EComPort(Kind::DeviceGone, m_name, "close",
                       gone.reason() + "; anything still queued was lost");
    }
    if (drain == Drain::TimedOut) {
        throw EComPort(Kind::TimedOut, m_name, "close",
                       "not every byte written had left the port within " +
                           std::to_string(DrainTimeout.count()) + " ms; the rest was discarded");
    }
    if (!closed) {
        throw PortError(m_name, "close", closeCode);
    }
}
