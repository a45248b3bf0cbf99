// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of the Qt serial port (serial_port.cpp), not for its users: the one mapping of
// the system's failures to EComPort, and the helpers that talk to the system itself
// (serial_port_posix.cpp) on the descriptor QSerialPort opened. The helpers answer with the
// system's error code (0: done), which only PortError turns into words.

#include "core/com_port.h"

#include <QSerialPort>
#include <QString>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace serial_platform {

// The one place that turns a failure of the system into EComPort: an error code of a call
// on the device (errno), with the kind it means for `action`. A code of a device that has
// gone (EIO, ENXIO, ENODEV) is Kind::DeviceGone once the port is open; a lock held elsewhere
// (EWOULDBLOCK) while opening is Kind::InUse.
EComPort PortError(const std::string& name, EComPort::Action action, int code);
// The same for QSerialPort's error and its text; an open that failed is explained from the
// system itself (ExplainOpenFailure).
EComPort PortError(const std::string& name, EComPort::Action action,
                   QSerialPort::SerialPortError error, const QString& qtReason);

// Whether an error code of a call on an open device says that the device has gone.
bool DeviceGoneCode(int code);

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

// Looks at the port's lock files in `folders` before QSerialPort opens it, and throws
// EComPort (Kind::InUse) when a lock of another program that runs holds it, or when a file
// under its lock's name names no program that runs (the port is then left alone; the error
// says how to clear it). A stale lock is removed. QSerialPort would take a lock in a format
// other than its own for stale and remove it, and it reads whatever lies under the name.
void CheckLocks(const std::string& name, const std::vector<std::filesystem::path>& folders);

// The helpers below return 0 when done, or the system's error code. ETIMEDOUT is their own
// bound running out, which discards nothing.

// Asks the driver to wait until what was written to the open port has been sent (tcdrain),
// for at most `bound`. The call blocks on a helper thread, which a signal cuts short once
// the bound has run out.
int WaitUntilSent(QSerialPort& port, std::chrono::milliseconds bound);

// Writes `bytes` to the open port's device, waiting at most `timeout` for the driver to
// take them; `written` gets how many it took. Only the device's own answer (such as EIO)
// counts as gone; a driver that is merely full makes the write wait.
int WriteBounded(QSerialPort& port, std::string_view bytes, std::chrono::milliseconds timeout,
                 std::size_t& written);

// Bytes written to the open port that still wait in the driver (TIOCOUTQ), into `queued`
// exactly as the driver reports it (some report nonsense such as a negative count).
int OutputQueued(QSerialPort& port, int& queued);

// Throws away what still waits in the driver's output queue.
int PurgeOutput(QSerialPort& port);

// Locks the open port's device itself (flock on its descriptor, not waiting), beside the
// lock file QSerialPort takes per name and its TIOCEXCL, which root passes: one device is
// then open at most once, under whatever name and by whoever. EWOULDBLOCK when another
// descriptor holds it.
int LockDevice(QSerialPort& port);

// The device the open port reaches, whatever name or link reached it: its device number
// ("char 188:0"); empty when the system does not tell it.
std::string DeviceNumber(QSerialPort& port);

// The name of the kernel driver bound to the open port's device ("ch341-uart", "serial8250"),
// from the system's device tree; empty when it tells none (a pseudo-terminal).
std::string DriverName(QSerialPort& port);

// Takes the open port's device away from QSerialPort, whose close would set the line back as
// it found it (at once, with bytes still queued): its descriptor is pointed at /dev/null, and
// the device's own descriptor returned (-1 with the error in errno when that fails, and the
// port is then left as it was).
int TakeDescriptor(QSerialPort& port);

// Closes a descriptor of a serial device whose driver may still hold bytes, so that the
// driver's own closing wait holds the caller for at most `bound`: where the driver lets it,
// the wait is turned off (TIOCSSERIAL); otherwise the close runs on a helper thread, which a
// signal cuts short once the bound has run out. Either way the driver then throws away what
// it held. Returns in words what happened, for the caller's message.
std::string CloseHeldDescriptor(int fd, std::chrono::milliseconds bound);

} // namespace serial_platform
