// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on QtSerialPort: TComPort opens the device through QSerialPort, and the
// open device's calls go to the POSIX helpers of serial_port_posix.cpp, whose error codes
// PortError (at the end) turns into EComPort. The skeleton around them (rename, open state,
// the write's time-out, the drain before a close) is core/serial_port_base.cpp.
#include "qt/serial/serial_port.h"

#include "core/line_settings.h"
#include "core/texts_en.h"
#include "qt/serial/lock_files.h"
#include "qt/serial/serial_platform.h"

#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

using Kind = EComPort::Kind;
using Action = EComPort::Action;

std::string Gone(const std::string& reason) {
    return "the device is no longer available" + (reason.empty() ? "" : " (" + reason + ")");
}

// The device QSerialPort opened, used through its descriptor.
class QtSerialDevice : public SerialDevice {
public:
    QtSerialDevice(std::string name, std::unique_ptr<QSerialPort> serial)
        : m_name(std::move(name)), m_serial(std::move(serial)) {
        SetIdentity({serial_platform::DeviceNumber(*m_serial), {}});
        SetDriver(KnownSerialDriver(serial_platform::DriverName(*m_serial)));
    }

    Written Write(std::string_view bytes, std::chrono::milliseconds timeout) override {
        std::size_t written = 0;
        const int code = serial_platform::WriteBounded(*m_serial, bytes, timeout, written);
        if (code == 0 || code == ETIMEDOUT) {
            return {written, code == ETIMEDOUT};
        }
        // Reported, not closed: the window closes the port on its own thread.
        const EComPort failure = serial_platform::PortError(m_name, Action::Write, code);
        throw EComPort(failure.kind(), m_name, Action::Write,
                       failure.reason() + "; " + UnsentEnglishText(bytes.size() - written))
            .WithSystemReason(failure.systemReason());
    }

    int OutputQueued() override {
        // A negative count is the driver's own (unknown) figure, not a vanished device.
        int queued = 0;
        if (const int code = serial_platform::OutputQueued(*m_serial, queued); code != 0) {
            throw serial_platform::PortError(m_name, Action::ReadQueue, code);
        }
        return queued;
    }

    void PurgeOutput() override {
        if (const int code = serial_platform::PurgeOutput(*m_serial); code != 0) {
            throw serial_platform::PortError(m_name, Action::Purge, code);
        }
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        const int code = serial_platform::WaitUntilSent(*m_serial, bound);
        if (code == 0 || code == ETIMEDOUT) {
            return code == 0;
        }
        throw serial_platform::PortError(m_name, Action::Drain, code);
    }

    void Close() override {
        // The skeleton has drained the output already: QSerialPort::close() restores the
        // old line settings at once, which would cut off bytes still on their way out.
        m_serial->close();
    }

    std::string CloseUnsent(std::chrono::milliseconds bound) override {
        const int fd = serial_platform::TakeDescriptor(*m_serial);
        if (fd == -1) {
            // The line cannot be kept from being set back; what is still queued may leave at
            // another rate.
            const std::string reason = std::strerror(errno);
            m_serial->close();
            return "the port could not be kept on the coder's line as it closed (" + reason + ")";
        }
        // QSerialPort now sets back and closes /dev/null; the device is closed here.
        m_serial->close();
        const std::string closed = serial_platform::CloseHeldDescriptor(fd, bound);
        return "the port was left on the coder's line rather than set back as it was found" +
               (closed.empty() ? std::string() : "; " + closed);
    }

private:
    std::string m_name;
    std::unique_ptr<QSerialPort> m_serial;
};

// Locks the device itself, so that a second open under another name (or by root, whom
// TIOCEXCL does not bind) is refused. A device that cannot be locked at all (a file system
// without locks) is used unlocked: only another holder of the lock refuses it.
void LockDevice(QSerialPort& serial, const std::string& name) {
    const int code = serial_platform::LockDevice(serial);
    if (code == EWOULDBLOCK || code == EAGAIN) {
        throw serial_platform::PortError(name, Action::Open, code);
    }
}

// Gives QSerialPort `line` to apply while it opens; a setting it has no value for is
// refused before anything is opened.
void SetLine(QSerialPort& serial, const std::string& name, const LineSettings& line) {
    RefuseUnsupportedLine(name, line);
    serial.setBaudRate(line.baudRate);
    serial.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits));
    serial.setParity(line.parity ? QSerialPort::EvenParity : QSerialPort::NoParity);
    serial.setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial.setFlowControl(line.hardwareFlowControl   ? QSerialPort::HardwareControl
                          : line.softwareFlowControl ? QSerialPort::SoftwareControl
                                                     : QSerialPort::NoFlowControl);
}

// Holds DTR and RTS as `line` has them on the freshly opened port. A device without modem
// lines (a pseudo-terminal, some adapters) refuses the requests; with no lines there is
// nothing to hold, so that is no failure.
void HoldModemLines(QSerialPort& serial, const std::string& name, const LineSettings& line) {
    const auto hold = [&](bool ok) {
        if (ok) {
            return;
        }
        if (serial.error() != QSerialPort::UnsupportedOperationError) {
            throw serial_platform::PortError(name, Action::Configure, serial.error(),
                                             serial.errorString());
        }
        serial.clearError();
    };
    hold(serial.setDataTerminalReady(line.dtr));
    if (!line.hardwareFlowControl) {
        hold(serial.setRequestToSend(line.rts));
    }
}

} // namespace

TComPort::TComPort()
    : SerialPortBase(DefaultPortName(), SystemClock()), m_lockFolders(LockFolders()) {}

std::unique_ptr<SerialDevice> TComPort::OpenDevice(const std::string& name,
                                                   const LineSettings& line) {
    // Before QSerialPort takes its lock: it would remove a live lock of another format as
    // stale, and read whatever lies under the lock's name.
    serial_platform::CheckLocks(name, m_lockFolders);
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(QString::fromStdString(name));
    SetLine(*serial, name, line);
    // Write-only: the program never reads, and a port open for reading floods read errors
    // once its device vanishes. QSerialPort opens exclusively (lock file and TIOCEXCL on
    // Unix, no sharing on Windows) and applies the settings above while it opens.
    if (!serial->open(QIODevice::WriteOnly)) {
        throw serial_platform::PortError(name, Action::Open, serial->error(),
                                         serial->errorString());
    }
    try {
        LockDevice(*serial, name);
        HoldModemLines(*serial, name, line);
    } catch (const EComPort&) {
        serial->close();
        throw;
    }
    return std::make_unique<QtSerialDevice>(name, std::move(serial));
}

std::string DefaultPortName() {
    return "ttyS0";
}

namespace serial_platform {

bool DeviceGoneCode(int code) {
    return code == EIO || code == ENXIO || code == ENODEV;
}

EComPort PortError(const std::string& name, Action action, int code) {
    const std::string reason = std::strerror(code);
    const auto make = [&](Kind kind, std::string words) {
        return EComPort(kind, name, action, std::move(words)).WithSystemReason(reason);
    };
    if (action == Action::Open && (code == EWOULDBLOCK || code == EAGAIN)) {
        return make(Kind::InUse,
                    "the device is already open, in another program or under another name (" +
                        reason + ")");
    }
    if (action != Action::Open && DeviceGoneCode(code)) {
        // The device itself says it is gone (a hung-up terminal, an unplugged adapter).
        return make(Kind::DeviceGone, Gone(reason));
    }
    return make(Kind::Other, reason);
}

EComPort PortError(const std::string& name, Action action, QSerialPort::SerialPortError error,
                   const QString& qtReason) {
    if (action == Action::Open) {
        auto failure = ExplainOpenFailure(name, error, qtReason);
        return EComPort(failure.kind, name, action, std::move(failure.reason))
            .WithSystemReason(std::move(failure.system))
            .WithOwnerGroup(std::move(failure.group))
            .WithHolder(std::move(failure.holder));
    }
    const std::string reason = qtReason.toStdString();
    const auto make = [&](Kind kind, std::string words) {
        return EComPort(kind, name, action, std::move(words)).WithSystemReason(reason);
    };
    switch (error) {
    case QSerialPort::ResourceError:
        return make(Kind::DeviceGone, Gone(reason));
    case QSerialPort::TimeoutError:
        return make(Kind::TimedOut, reason);
    case QSerialPort::NotOpenError:
        return EComPort(Kind::NotOpen, name, action, "the port is not open");
    case QSerialPort::DeviceNotFoundError:
        return make(Kind::NotFound, reason);
    case QSerialPort::PermissionError:
        return make(Kind::PermissionDenied, reason);
    default:
        return make(Kind::Other, reason);
    }
}

} // namespace serial_platform
