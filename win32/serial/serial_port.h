// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on Win32 (TComPort), the twin of qt/serial/serial_port.h.

#include "core/com_port.h"
#include "core/serial_port_base.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one serial port of the program on Win32: the shared skeleton (core/serial_port_base.h)
// over a handle on \\.\COMn, opened for reading and writing (Windows refuses the line
// settings on a handle that may only write), exclusively, with the coder's line, no flow
// control of any kind and DTR and RTS held inactive. A write blocks for at most the write
// time-out; the driver's queue is ClearCommError's count; the drain is FlushFileBuffers,
// which waits until the driver has sent everything, on a helper thread with a bound.
//
// Threads: as IComPort says; no locks. The connection callback runs on the thread that
// opened or closed the port.
class TComPort : public SerialPortBase {
public:
    TComPort();

    // Called with true after the port has opened and with false after it has closed.
    void SetConnectionCallback(std::function<void(bool)> callback);

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name) override;
    void ConnectionChanged(bool connected) override;

private:
    std::function<void(bool)> m_connectionChanged;
};

// The device path that opens a port by its name: "COM10" -> "\\.\COM10". A name that
// already is such a path is kept.
std::wstring PortDevicePath(const std::string& name);

// The one place that turns a Win32 error code into EComPort: the kind, and a reason that
// says in words what happened (missing port, port held by another program, vanished
// device) followed by the system's own text.
EComPort PortError(const std::string& port, const std::string& action, unsigned long code);
