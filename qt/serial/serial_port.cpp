// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on QtSerialPort: TComPort opens the device through QSerialPort, and the
// open device's calls go to the POSIX helpers of serial_port_posix.cpp. The skeleton around
// them (rename, open state, the write's time-out, the drain before a close) is
// core/serial_port_base.cpp.
#include "serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Kind = EComPort::Kind;
using Action = EComPort::Action;

// The coder's line never changes, so the Qt values are fixed here once; the asserts keep
// them in step with LineSettings.
constexpr auto CoderDataBits = QSerialPort::Data8;
constexpr auto CoderParity = QSerialPort::NoParity;
constexpr auto CoderStopBits = QSerialPort::OneStop;
constexpr auto CoderFlowControl = QSerialPort::NoFlowControl;
static_assert(CoderLine.dataBits == 8 && !CoderLine.parity && CoderLine.stopBits == 1);
static_assert(!CoderLine.hardwareFlowControl && !CoderLine.softwareFlowControl);
static_assert(!CoderLine.dtr && !CoderLine.rts);

std::string ToStd(const QString& text) {
    return text.toStdString();
}

std::string Unsent(qint64 unsent) {
    return unsent == 1 ? std::string("the byte was not sent")
                       : std::to_string(unsent) + " bytes were not sent";
}

std::string Gone(const std::string& reason) {
    return "the device is no longer available" + (reason.empty() ? "" : " (" + reason + ")");
}

// The one place that turns a failure of QSerialPort into EComPort.
EComPort MakeError(const std::string& name, Action action, QSerialPort::SerialPortError error,
                   const QString& qtReason) {
    if (action == Action::Open) {
        auto failure = serial_platform::ExplainOpenFailure(name, error, qtReason);
        return EComPort(failure.kind, name, action, std::move(failure.reason))
            .WithSystemReason(std::move(failure.system))
            .WithOwnerGroup(std::move(failure.group))
            .WithHolder(std::move(failure.holder));
    }
    const std::string reason = ToStd(qtReason);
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

// An errno of a call on the open device, as EComPort.
EComPort SystemError(const std::string& name, Action action, int code) {
    const std::string reason = std::strerror(code);
    if (code == EIO || code == ENXIO || code == ENODEV) {
        return EComPort(Kind::DeviceGone, name, action, Gone(reason)).WithSystemReason(reason);
    }
    return EComPort(Kind::Other, name, action, reason).WithSystemReason(reason);
}

// The device QSerialPort opened, used through its descriptor.
class QtSerialDevice : public SerialDevice {
public:
    QtSerialDevice(std::string name, std::unique_ptr<QSerialPort> serial)
        : m_name(std::move(name)), m_serial(std::move(serial)) {
        SetIdentity({serial_platform::DeviceNumber(*m_serial), {}});
    }

    Written Write(std::string_view bytes, std::chrono::milliseconds timeout) override {
        const auto result = serial_platform::WriteBounded(*m_serial, bytes, timeout);
        using Status = serial_platform::WriteResult::Status;
        switch (result.status) {
        case Status::Written:
            return {result.written, false};
        case Status::TimedOut:
            return {result.written, true};
        case Status::DeviceGone:
            // Reported, not closed: the window closes the port on its own thread.
            throw EComPort(Kind::DeviceGone, m_name, Action::Write, Gone(result.reason))
                .WithSystemReason(result.reason);
        case Status::Failed:
            break;
        }
        throw EComPort(Kind::Other, m_name, Action::Write,
                       result.reason + "; " +
                           Unsent(static_cast<qint64>(bytes.size() - result.written)))
            .WithSystemReason(result.reason);
    }

    int OutputQueued() override {
        // A negative count is the driver's own (unknown) figure, not a vanished device.
        int queued = 0;
        if (!serial_platform::OutputQueued(*m_serial, queued)) {
            throw EComPort(Kind::DeviceGone, m_name, Action::ReadQueue, Gone(std::strerror(errno)));
        }
        return queued;
    }

    void PurgeOutput() override {
        if (!serial_platform::PurgeOutput(*m_serial)) {
            throw SystemError(m_name, Action::Purge, errno);
        }
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        std::string reason;
        using Sent = serial_platform::SentResult;
        switch (serial_platform::WaitUntilSent(*m_serial, bound, reason)) {
        case Sent::Sent:
            return true;
        case Sent::TimedOut:
            return false;
        case Sent::DeviceGone:
            throw EComPort(Kind::DeviceGone, m_name, Action::Drain, Gone(reason))
                .WithSystemReason(reason);
        case Sent::Failed:
            break;
        }
        throw EComPort(Kind::Other, m_name, Action::Drain, reason).WithSystemReason(reason);
    }

    void Close() override {
        // The skeleton has drained the output already: QSerialPort::close() restores the
        // old line settings at once, which would cut off bytes still on their way out.
        m_serial->close();
    }

private:
    std::string m_name;
    std::unique_ptr<QSerialPort> m_serial;
};

// Locks the device itself, so that a second open under another name (or by root, whom
// TIOCEXCL does not bind) is refused. A device that cannot be locked at all (a file system
// without locks) is used unlocked: only another holder of the lock refuses it.
void LockDevice(QSerialPort& serial, const std::string& name) {
    if (serial_platform::LockDevice(serial)) {
        return;
    }
    const int code = errno;
    if (code != EWOULDBLOCK && code != EAGAIN) {
        return;
    }
    const std::string reason = std::strerror(code);
    throw EComPort(Kind::InUse, name, Action::Open,
                   "the device is already open, in another program or under another name (" +
                       reason + ")")
        .WithSystemReason(reason);
}

// Holds DTR and RTS inactive on the freshly opened port. A device without modem lines (a
// pseudo-terminal, some adapters) refuses the requests; with no lines there is nothing to
// hold inactive, so that is no failure.
void HoldModemLines(QSerialPort& serial, const std::string& name) {
    const auto hold = [&](bool ok) {
        if (ok) {
            return;
        }
        if (serial.error() != QSerialPort::UnsupportedOperationError) {
            throw MakeError(name, Action::Configure, serial.error(), serial.errorString());
        }
        serial.clearError();
    };
    hold(serial.setDataTerminalReady(CoderLine.dtr));
    hold(serial.setRequestToSend(CoderLine.rts));
}

} // namespace

TComPort::TComPort(QObject* parent)
    : QObject(parent), SerialPortBase(DefaultPortName(), SystemClock()) {}

std::unique_ptr<SerialDevice> TComPort::OpenDevice(const std::string& name) {
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(QString::fromStdString(name));
    serial->setBaudRate(CoderLine.baudRate);
    serial->setDataBits(CoderDataBits);
    serial->setParity(CoderParity);
    serial->setStopBits(CoderStopBits);
    serial->setFlowControl(CoderFlowControl);
    // Write-only: the program never reads, and a port open for reading floods read errors
    // once its device vanishes. QSerialPort opens exclusively (lock file and TIOCEXCL on
    // Unix, no sharing on Windows) and applies the settings above while it opens.
    if (!serial->open(QIODevice::WriteOnly)) {
        throw MakeError(name, Action::Open, serial->error(), serial->errorString());
    }
    try {
        LockDevice(*serial, name);
        HoldModemLines(*serial, name);
    } catch (const EComPort&) {
        serial->close();
        throw;
    }
    return std::make_unique<QtSerialDevice>(name, std::move(serial));
}

void TComPort::ConnectionChanged(bool connected) {
    emit connectionChanged(connected);
}

std::string DefaultPortName() {
    return "ttyS0";
}
