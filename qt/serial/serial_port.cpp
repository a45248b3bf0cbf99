// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port.h"

#include <algorithm>
#include <thread>

namespace {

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

} // namespace

TComPort::TComPort(QObject* parent)
    : QObject(parent), m_serial(std::make_unique<QSerialPort>()), m_name(DefaultPortName()) {}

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
        ClosePort();
    }
    m_name = name;
    if (wasOpen) {
        OpenPort();
    }
}

bool TComPort::Connected() const {
    return m_serial->isOpen();
}

void TComPort::SetConnected(bool connected) {
    if (connected == Connected()) {
        return;
    }
    if (connected) {
        OpenPort();
    } else {
        ClosePort();
    }
}

int TComPort::WriteStr(std::string_view bytes) {
    if (!Connected()) {
        throw EComPort(EComPort::Kind::NotOpen, m_name, "write", "the port is not open");
    }
    if (bytes.empty()) {
        return 0;
    }
    const auto timeout = WriteTimeout(static_cast<int>(bytes.size()));
    const auto result = serial_platform::WriteBounded(*m_serial, bytes, timeout);
    using Status = serial_platform::WriteResult::Status;
    switch (result.status) {
    case Status::Written:
        return static_cast<int>(result.written);
    case Status::TimedOut: {
        // The bytes the driver did take must not go out later behind the caller's back.
        serial_platform::DiscardOutput(*m_serial);
        throw EComPort(EComPort::Kind::TimedOut, m_name, "write",
                       "timed out after " + std::to_string(timeout.count()) + " ms; " +
                           Unsent(static_cast<qint64>(bytes.size())));
    }
    case Status::DeviceGone:
        // Reported, not closed: the window closes the port on its own thread.
        throw EComPort(EComPort::Kind::DeviceGone, m_name, "write",
                       "the device is no longer available (" + result.reason + ")")
            .WithSystemReason(result.reason);
    case Status::Failed:
        break;
    }
    throw EComPort(EComPort::Kind::Other, m_name, "write",
                   result.reason + "; " + Unsent(static_cast<qint64>(bytes.size())))
        .WithSystemReason(result.reason);
}

int TComPort::OutputQueued() {
    if (!Connected()) {
        return 0;
    }
    const int queued = serial_platform::QueuedOutput(*m_serial);
    if (queued < 0) {
        throw EComPort(EComPort::Kind::DeviceGone, m_name, "write",
                       "the device is no longer available");
    }
    return queued;
}

void TComPort::PurgeOutput() {
    if (Connected()) {
        serial_platform::DiscardOutput(*m_serial);
    }
}

bool TComPort::WaitUntilSent(std::chrono::milliseconds bound) {
    // Follows the driver's own count until it reads 0 or the bound runs out; it is only as
    // good as that count.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (OutputQueued() == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TComPort::OpenPort() {
    if (m_name.empty()) {
        throw EComPort(EComPort::Kind::NotFound, m_name, "open", "no port has been chosen");
    }
    m_serial->setPortName(QString::fromStdString(m_name));
    m_serial->setBaudRate(CoderLine.baudRate);
    m_serial->setDataBits(CoderDataBits);
    m_serial->setParity(CoderParity);
    m_serial->setStopBits(CoderStopBits);
    m_serial->setFlowControl(CoderFlowControl);
    // Write-only: the program never reads, and a port open for reading floods read errors
    // once its device vanishes. QSerialPort opens exclusively (lock file and TIOCEXCL on
    // Unix, no sharing on Windows) and applies the settings above while it opens.
    if (!m_serial->open(QIODevice::WriteOnly)) {
        throw MakeError("open", m_serial->error(), m_serial->errorString());
    }
    try {
        ConfigureLine();
    } catch (const EComPort&) {
        m_serial->close();
        throw;
    }
    emit connectionChanged(true);
}

void TComPort::ConfigureLine() {
    // A device without modem lines (a pseudo-terminal, some adapters) refuses these
    // requests; with no lines there is nothing to hold inactive, so that is no failure.
    const auto hold = [this](bool ok) {
        if (ok) {
            return;
        }
        if (m_serial->error() != QSerialPort::UnsupportedOperationError) {
            throw MakeError("configure", m_serial->error(), m_serial->errorString());
        }
        m_serial->clearError();
    };
    m_modemLines = {true, CoderLine.dtr, CoderLine.rts};
    hold(m_serial->setDataTerminalReady(m_modemLines.dtr));
    hold(m_serial->setRequestToSend(m_modemLines.rts));
}

void TComPort::ClosePort(bool announce) {
    if (!m_serial->isOpen()) {
        return;
    }
    // QSerialPort::close() restores the old line settings at once, which would cut off
    // the last bytes (the close mark among them) still on their way out.
    const auto drained = serial_platform::DrainOutput(*m_serial, DrainTimeout);
    m_serial->close();
    if (!announce) {
        return;
    }
    emit connectionChanged(false);
    if (drained == serial_platform::DrainResult::DeviceGone) {
        throw EComPort(EComPort::Kind::DeviceGone, m_name, "close",
                       "the device is no longer available; anything still queued was lost");
    }
    if (drained == serial_platform::DrainResult::TimedOut) {
        // The port is closed either way; the caller must still learn that the tail of what
        // it wrote never reached the line.
        throw EComPort(EComPort::Kind::TimedOut, m_name, "close",
                       "not every byte written had left the port within " +
                           std::to_string(DrainTimeout.count()) + " ms; the rest was discarded");
    }
}

EComPort TComPort::MakeError(const char* action, QSerialPort::SerialPortError error,
                             const QString& qtReason) const {
    using Kind = EComPort::Kind;
    if (std::string_view(action) == "open") {
        auto failure = serial_platform::ExplainOpenFailure(m_name, error, qtReason);
        return EComPort(failure.kind, m_name, action, std::move(failure.reason))
            .WithSystemReason(std::move(failure.system))
            .WithOwnerGroup(std::move(failure.group));
    }
    const std::string reason = ToStd(qtReason);
    const auto make = [&](Kind kind, std::string words) {
        return EComPort(kind, m_name, action, std::move(words)).WithSystemReason(reason);
    };
    switch (error) {
    case QSerialPort::ResourceError:
        return make(Kind::DeviceGone, "the device is no longer available (" + reason + ")");
    case QSerialPort::TimeoutError:
        return make(Kind::TimedOut, reason);
    case QSerialPort::NotOpenError:
        return EComPort(Kind::NotOpen, m_name, action, "the port is not open");
    case QSerialPort::DeviceNotFoundError:
        return make(Kind::NotFound, reason);
    case QSerialPort::PermissionError:
        return make(Kind::PermissionDenied, reason);
    default:
        return make(Kind::Other, reason);
    }
}

std::string DefaultPortName() {
    return serial_platform::DefaultPortName();
}
