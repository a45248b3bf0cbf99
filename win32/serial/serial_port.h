// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on Win32 (TComPort), the twin of qt/serial/serial_port.h. Its inside is
// serial_platform.h, for its own files and tests only.
//
// What it does:
// - opens \\.\COMn exclusively and overlapped, at 19200 8N1 without flow control, DTR and
//   RTS held low; says which of missing, in use and vanished a failure is, with the
//   system's own words;
// - one bounded write per call, the driver's queue from ClearCommError, a purge, and a
//   wait until sent on EV_TXEMPTY and the queue, every request bounded and cancelled at its
//   bound;
// - a vanished adapter reported as gone.
//
// Only a real Windows machine confirms (Wine and the tests' fake driver cannot;
// docs/testing.md keeps the same list):
// - a second open of a port already open is refused (under Wine it succeeds);
// - the error codes that serial.sys and USB serial drivers give for a pulled-out adapter;
// - COMSTAT.cbOutQue counts the bytes not yet sent on an overlapped handle, for serial.sys
//   and for USB serial drivers (FTDI, Prolific, CH340, CP210x, usbser.sys);
// - an overlapped write ends at the handle's write time-out, and CancelIoEx ends a pending
//   write and a pending WaitCommEvent at once (under Wine it does not end the wait, which
//   ends when the mask is set again; a write a driver keeps counts as sent);
// - EV_TXEMPTY comes once the last byte has left, and which drivers never report it;
// - PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR) ends pending writes and empties the queue;
// - DTR and RTS stay low at the connector from the open on;
// - both programs load and run on Windows 7 (CancelIoEx is there since Vista).

#include "core/clock.h"
#include "core/com_port.h"
#include "core/serial_port_base.h"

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
// Threads: as IComPort says; no locks.
class CommApi;

class TComPort : public SerialPortBase {
public:
    // On the system's own calls and clock.
    TComPort();
    // On `api` and `clock`, which outlive it (tests stand a driver of their own in).
    TComPort(CommApi& api, IClock& clock);

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                             const LineSettings& line) override;

private:
    CommApi& m_api;
};

// The system's first serial port, "COM1", which TComPort and the window start with.
std::string DefaultPortName();
