// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on QtSerialPort (TComPort) and the POSIX helpers beneath it; its Win32 twin
// is win32/serial/serial_port.h.

#include "core/com_port.h"
#include "core/line_settings.h"
#include "core/serial_port_base.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The one serial port of the program, on QtSerialPort: the shared skeleton
// (core/serial_port_base.h) over a device that QSerialPort opens write-only and exclusive
// with the coder's line, DTR and RTS held inactive. Writes, the queue, flushes and the drain
// go to the device itself (the platform helpers below), not through QSerialPort's buffer,
// so that an upload's worker thread can use the port while the QSerialPort object stays on
// the window's thread, which opens and closes it.
class TComPort : public QObject, public SerialPortBase {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);

signals:
    // Emitted after the port has opened (true) or closed (false).
    void connectionChanged(bool connected);

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name) override;
    void ConnectionChanged(bool connected) override;
};

// The system's first serial port, "ttyS0", which TComPort and the window start with.
std::string DefaultPortName();

// The helpers of TComPort that talk to the system itself (serial_port_posix.cpp).
namespace serial_platform {

struct OpenFailure {
    EComPort::Kind kind;
    std::string reason;                    // in English words, for ctcss-upload
    std::string system = {};               // the system's own reason, as it gave it
    std::string group = {};                // PermissionDenied: the group that owns the device
    std::optional<PortHolder> holder = {}; // InUse: the program that holds it, when known
};

// Why QSerialPort could not open `name`, looked up on the system itself (the device file,
// its owner group, a lock held by another program), with what the user can do about it.
OpenFailure ExplainOpenFailure(const std::string& name, QSerialPort::SerialPortError error,
                               const QString& qtReason);

enum class SentResult {
    Sent,       // the driver says everything written has been sent
    TimedOut,   // the bound ran out first; nothing was discarded
    DeviceGone, // the device no longer answers
    Failed,     // the driver refused (reason)
};

// Asks the driver to wait until what was written to the open port has been sent (tcdrain),
// for at most `bound`. The call blocks on a helper thread, which a signal cuts short once
// the bound has run out. `reason` gets the system's reason for DeviceGone and Failed.
SentResult WaitUntilSent(QSerialPort& port, std::chrono::milliseconds bound, std::string& reason);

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

// Bytes written to the open port that still wait in the driver (TIOCOUTQ), into `queued`
// exactly as the driver reports it (some report nonsense such as a negative count); false
// (errno set) when the device no longer answers.
bool OutputQueued(QSerialPort& port, int& queued);

// Throws away what still waits in the driver's output queue; false (errno set) when the
// driver refused.
bool PurgeOutput(QSerialPort& port);

// Locks the open port's device itself (flock on its descriptor, not waiting), beside the
// lock file QSerialPort takes per name and its TIOCEXCL, which root passes: one device is
// then open at most once, under whatever name and by whoever. false (errno set) when it is
// not locked: EWOULDBLOCK when another descriptor holds it.
bool LockDevice(QSerialPort& port);

// The device the open port reaches, whatever name or link reached it: its device number
// ("char 188:0"); empty when the system does not tell it.
std::string DeviceNumber(QSerialPort& port);

} // namespace serial_platform
