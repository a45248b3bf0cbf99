// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/com_port.h"
#include "core/line_settings.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The one serial port of the program, on QtSerialPort. Opens write-only and exclusive,
// sets the coder's line, writes one call at a time with the write time-out, and waits
// (bounded) for what was written to leave before it closes.
//
// Opening and closing happen on the window's thread, through QSerialPort. Writes go to the
// device itself (the platform helpers below), not through QSerialPort's buffer, so that an
// upload's worker thread can write while the QSerialPort object stays on its own thread.
class TComPort : public QObject, public IComPort {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    std::string Port() const override;
    void SetPort(const std::string& name) override;
    bool Connected() const override;
    void SetConnected(bool connected) override;
    int WriteStr(std::string_view bytes) override;
    int OutputQueued() override;
    void PurgeOutput() override;
    bool WaitUntilSent(std::chrono::milliseconds bound) override;

    // What the port last asked of the modem lines when it opened: the coder's line holds
    // DTR and RTS inactive. A device without modem lines may refuse; the request stands.
    struct ModemLineRequest {
        bool made = false;
        bool dtr = true;
        bool rts = true;
    };
    ModemLineRequest LastModemLineRequest() const { return m_modemLines; }

signals:
    // Emitted after the port has opened (true) or closed (false).
    void connectionChanged(bool connected);

private:
    void OpenPort();
    // Waits (bounded) for the output to leave, then closes; `announce` emits connectionChanged
    // and throws EComPort (closed all the same) when bytes had to be discarded.
    void ClosePort(bool announce = true);
    // Applies the coder's line to the freshly opened port.
    void ConfigureLine();
    // The one place that turns a failure of QSerialPort into EComPort.
    EComPort MakeError(const char* action, QSerialPort::SerialPortError error,
                       const QString& qtReason) const;

    std::unique_ptr<QSerialPort> m_serial;
    std::string m_name;
    ModemLineRequest m_modemLines;
};

// The platform's first serial port: "COM1" on Windows, "ttyS0" elsewhere.
std::string DefaultPortName();

// The helpers of TComPort that talk to the system itself (serial_port_unix.cpp).
namespace serial_platform {

struct OpenFailure {
    EComPort::Kind kind;
    std::string reason;      // in English words, for ctcss-upload
    std::string system = {}; // the system's own reason, as it gave it
    std::string group = {};  // PermissionDenied: the group that owns the device
};

// Why QSerialPort could not open `name`, looked up on the system itself (the device file,
// its owner group, a lock held by another program), with what the user can do about it.
OpenFailure ExplainOpenFailure(const std::string& name, QSerialPort::SerialPortError error,
                               const QString& qtReason);

enum class DrainResult {
    Drained,    // everything written has left the driver
    TimedOut,   // it did not leave within the time-out; the rest was discarded
    DeviceGone, // the device no longer answers, so nothing can be said of what was queued
};

// Waits until what was written to the open port has left the driver, at most `timeout`;
// whatever is still queued then is discarded so that closing cannot hang on it.
DrainResult DrainOutput(QSerialPort& port, std::chrono::milliseconds timeout);

struct WriteResult {
    enum class Status { Written, TimedOut, DeviceGone, Failed };
    Status status = Status::Written;
    std::size_t written = 0; // bytes the driver took
    std::string reason;      // the system's reason for Failed and DeviceGone
};

// Writes `bytes` to the open port's device, waiting at most `timeout` for the driver to
// take them. Only the device's own answer (such as EIO) counts as gone; a driver that is
// merely full makes the write wait.
WriteResult WriteBounded(QSerialPort& port, std::string_view bytes,
                         std::chrono::milliseconds timeout);

// Bytes written to the open port that still wait in the driver; -1 when the device no
// longer answers.
int QueuedOutput(QSerialPort& port);

// Throws away what still waits in the driver's output queue.
void DiscardOutput(QSerialPort& port);

std::string DefaultPortName();

} // namespace serial_platform
