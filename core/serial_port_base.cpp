// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's skeleton shared by the platforms (see serial_port_base.h).
#include "serial_port_base.h"

#include "drain.h"
#include "line_settings.h"
#include "texts_en.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

using Kind = EComPort::Kind;
using Action = EComPort::Action;

} // namespace

void RefuseUnsupportedLine(const std::string& port, const LineSettings& line) {
    const auto refuse = [&](const std::string& what) {
        throw EComPort(Kind::Other, port, Action::Configure, what + " cannot be set on this port");
    };
    if (line.dataBits < 5 || line.dataBits > 8) {
        refuse(std::to_string(line.dataBits) + " data bits");
    }
    if (line.stopBits != 1 && line.stopBits != 2) {
        refuse(std::to_string(line.stopBits) + " stop bits");
    }
    if (line.hardwareFlowControl && line.softwareFlowControl) {
        refuse("RTS/CTS and XON/XOFF flow control together");
    }
}

SerialPortBase::SerialPortBase(std::string initialName, IClock& clock)
    : m_name(std::move(initialName)), m_clock(clock) {}

SerialPortBase::~SerialPortBase() {
    // The device is an object of its own, so it can still be drained and closed here, after
    // the derived class has gone; nobody is told and nothing is thrown.
    try {
        ClosePort(false);
    } catch (...) {
    }
}

std::string SerialPortBase::Port() const {
    return m_name;
}

DeviceIdentity SerialPortBase::Identity() const {
    if (!m_device) {
        return NameIdentity(m_name);
    }
    // Where the system tells nothing of the device, its name stands for it.
    DeviceIdentity identity = m_device->Identity();
    if (identity.device.empty()) {
        identity.device = m_name;
    }
    return identity;
}

SerialDriver SerialPortBase::Driver() const {
    return m_device ? m_device->Driver() : SerialDriver{};
}

void SerialPortBase::SetPort(const std::string& name) {
    if (name == m_name) {
        return;
    }
    const bool wasOpen = Connected();
    if (wasOpen) {
        // Nothing is sent on the old name; a close that had to discard bytes stops here,
        // with the port closed under its old name.
        ClosePort(true);
    }
    m_name = name;
    if (wasOpen) {
        OpenPort();
    }
}

bool SerialPortBase::Connected() const {
    return m_device != nullptr;
}

void SerialPortBase::SetConnected(bool connected) {
    if (connected == Connected()) {
        return;
    }
    if (connected) {
        OpenPort();
    } else {
        ClosePort(true);
    }
}

int SerialPortBase::WriteStr(std::string_view bytes) {
    if (!m_device) {
        throw EComPort(Kind::NotOpen, m_name, Action::Write, "the port is not open");
    }
    if (bytes.empty()) {
        return 0;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 2)) {
        throw EComPort(Kind::Other, m_name, Action::Write, "too many bytes for one write");
    }
    const auto timeout = WriteTimeout(static_cast<int>(bytes.size()));
    const auto written = m_device->Write(bytes, timeout);
    // What the driver took, or kept of a write it was to cancel, may still go out.
    m_writtenSinceConfirmed += written.held ? bytes.size() : written.taken;
    if (written.held) {
        throw EComPort(Kind::TimedOut, m_name, Action::Write,
                       "timed out after " + std::to_string(timeout.count()) +
                           " ms, and the driver kept the write when it was cancelled: " +
                           (bytes.size() == 1
                                ? std::string("the byte")
                                : BytesEnglishText(static_cast<long long>(bytes.size()))) +
                           " may still go out")
            .WithBytesStillHeld();
    }
    if (written.timedOut) {
        // What the driver took stays queued: only the caller knows whether it may go.
        throw EComPort(Kind::TimedOut, m_name, Action::Write,
                       "timed out after " + std::to_string(timeout.count()) + " ms; " +
                           UnsentEnglishText(bytes.size() - written.taken));
    }
    return static_cast<int>(written.taken);
}

int SerialPortBase::OutputQueued() {
    return m_device ? m_device->OutputQueued() : 0;
}

void SerialPortBase::PurgeOutput() {
    if (m_device) {
        m_device->PurgeOutput();
    }
}

bool SerialPortBase::WaitUntilSent(std::chrono::milliseconds bound) {
    if (!m_device) {
        return true;
    }
    if (!m_device->WaitUntilSent(bound)) {
        return false;
    }
    CheckStillThere(Action::Drain);
    Confirmed();
    return true;
}

void SerialPortBase::Confirmed() {
    const SerialDriver& driver = m_device->Driver();
    // With nothing written since the last word, what the hardware may hold still dates from
    // then.
    if (m_writtenSinceConfirmed > 0 || driver.drainSeesUncounted) {
        m_hardwareMayHold = driver.HeldPastDrain(m_writtenSinceConfirmed);
        m_confirmedAt = m_clock.Now();
    }
    m_writtenSinceConfirmed = 0;
}

void SerialPortBase::SetConnectionListener(ConnectionListener listener) {
    m_connectionListener = std::move(listener);
}

void SerialPortBase::TellConnection(bool connected) {
    if (m_connectionListener) {
        m_connectionListener(connected);
    }
}

void SerialPortBase::OpenPort() {
    if (m_name.empty()) {
        throw EComPort(Kind::NotFound, m_name, Action::Open, "no port has been chosen");
    }
    m_device = OpenDevice(m_name, CoderLine);
    m_writtenSinceConfirmed = 0;
    m_hardwareMayHold = 0;
    TellConnection(true);
}

void SerialPortBase::ClosePort(bool announce) {
    if (!m_device) {
        return;
    }
    std::optional<EComPort> failure;
    const bool allSent = DrainForClose(failure);
    std::unique_ptr<SerialDevice> device = std::move(m_device);
    try {
        // A device that has gone sends nothing more, at whatever rate.
        if (allSent || (failure && failure->kind() == Kind::DeviceGone)) {
            device->Close();
        } else {
            // Bytes may still be queued (a flush that discarded nothing, a FIFO beyond the
            // driver's reach): the device stays on the coder's line, and the driver's own
            // close may not hold the program for its closing wait.
            std::string held = device->CloseUnsent(ClosingBound);
            if (failure) {
                const EComPort& e = *failure;
                if (!held.empty()) {
                    failure = EComPort(e.kind(), e.port(), e.action(), e.reason() + "; " + held)
                                  .WithSystemReason(e.systemReason());
                }
            }
        }
    } catch (const EComPort& e) {
        if (!failure) {
            failure = e;
        }
    }
    device.reset();
    if (!announce) {
        return;
    }
    TellConnection(false);
    if (failure) {
        // The port is closed either way; the caller must still learn that the tail of what
        // it wrote never reached the line.
        throw *failure;
    }
}

void SerialPortBase::CheckStillThere(EComPort::Action action) {
    // A driver's drain also ends when its device is removed, with the same answer as when
    // everything was sent; only a device that still answers has sent it.
    try {
        m_device->OutputQueued();
    } catch (const EComPort& e) {
        if (e.kind() == Kind::DeviceGone) {
            throw EComPort(Kind::DeviceGone, m_name, action,
                           e.reason() + " once its driver's wait for the bytes ended")
                .WithSystemReason(e.systemReason());
        }
        throw;
    }
}

bool SerialPortBase::DrainForClose(std::optional<EComPort>& failure) {
    // What a flush that was asked to throw the bytes away did with them: some drivers'
    // flushes discard nothing, and what they count afterwards may still go out.
    const auto flushed = [this](const std::string& what) {
        m_device->PurgeOutput();
        QueueReading after;
        try {
            after.count = m_device->OutputQueued();
        } catch (const EComPort&) {
        }
        if (after.Counted()) {
            return what + "; the driver's flush discarded nothing (it still counted " +
                   BytesEnglishText(after.count) +
                   "), so they may still go out until the close throws them away";
        }
        return what + "; they were discarded";
    };
    try {
        const DrainPrimitives port{
            [this] { return m_device->OutputQueued(); },
            [this](std::chrono::milliseconds bound) { return m_device->WaitUntilSent(bound); }};
        RunningDeadline none;
        none.Start(m_clock.Now(), std::nullopt);
        const DrainEnd end = DrainLine(m_clock, port, none);
        switch (end.kind) {
        case DrainEnd::Kind::Confirmed:
            break;
        case DrainEnd::Kind::Stuck:
        case DrainEnd::Kind::PastDeadline:
            // Read before the flush: this is what it throws away. Otherwise the close itself
            // would wait for the stuck bytes, up to the driver's closing wait.
            throw EComPort(Kind::TimedOut, m_name, Action::Close,
                           flushed("the driver still held " + BytesEnglishText(end.queued) +
                                   " after " + std::to_string(DrainTimeout.count()) +
                                   " ms without progress"));
        case DrainEnd::Kind::Unconfirmed: {
            const int left = m_device->OutputQueued();
            throw EComPort(Kind::TimedOut, m_name, Action::Close,
                           flushed("the driver did not confirm within " +
                                   std::to_string(DrainTimeout.count()) +
                                   " ms that every byte had been sent; it still counted " +
                                   BytesEnglishText(left)));
        }
        }
        CheckStillThere(Action::Close);
        // Where the driver's drain does not wait for what its hardware holds, that may take
        // as long as the slowest line needs for it, from the driver's word.
        Confirmed();
        AwaitHeldBytes(m_clock, m_hardwareMayHold, m_confirmedAt);
        return true;
    } catch (const EComPort& e) {
        if (e.kind() == Kind::DeviceGone && e.action() != Action::Close) {
            failure = EComPort(Kind::DeviceGone, m_name, Action::Close,
                               e.reason() + "; anything still queued was lost")
                          .WithSystemReason(e.systemReason());
        } else {
            failure = e;
        }
        return false;
    }
}
