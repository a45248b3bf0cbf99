// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on Win32 (TComPort), the twin of qt/serial/serial_port.h.

#include "core/clock.h"
#include "core/com_port.h"
#include "core/serial_port_base.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one serial port of the program on Win32: the shared skeleton (core/serial_port_base.h)
// over a handle on \\.\COMn, opened for reading and writing (Windows refuses the line
// settings on a handle that may only write), exclusively, for overlapped I/O, with the
// coder's line, no flow control of any kind and DTR and RTS held inactive. Each write and
// each wait is an overlapped request waited for with a bound, cancelled with CancelIoEx when
// the bound runs out (a WaitCommEvent also by setting the mask again) and then awaited
// (bounded) again; no call waits without a bound and no helper thread is left behind. The
// driver's queue is ClearCommError's cbOutQue; "all sent" is an empty queue and, from a
// driver that reports it, EV_TXEMPTY.
//
// Threads: as IComPort says; no locks. The connection callback runs on the thread that
// opened or closed the port.
class CommApi;

class TComPort : public SerialPortBase {
public:
    // On the system's own calls and clock.
    TComPort();
    // On `api` and `clock`, which outlive it (tests stand a driver of their own in).
    TComPort(CommApi& api, IClock& clock);

    // Called with true after the port has opened and with false after it has closed.
    void SetConnectionCallback(std::function<void(bool)> callback);

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name) override;
    void ConnectionChanged(bool connected) override;

private:
    CommApi& m_api;
    IClock& m_clock;
    std::function<void(bool)> m_connectionChanged;
};

// The device path that opens a port by its name: "COM10" -> "\\.\COM10". A name that
// already is such a path is kept.
std::wstring PortDevicePath(const std::string& name);

// The one place that turns a Win32 error code into EComPort: the kind, and a reason that
// says in words what happened (missing port, port held by another program, vanished
// device) followed by the system's own text.
EComPort PortError(const std::string& port, EComPort::Action action, unsigned long code);
