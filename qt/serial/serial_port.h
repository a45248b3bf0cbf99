// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on QtSerialPort (TComPort); its Win32 twin is win32/serial/serial_port.h.
// The helpers beneath it are serial_platform.h, for its own files and tests only.
//
// What it does:
// - opens the port write-only and exclusively (QSerialPort's lock file and TIOCEXCL, and
//   flock on the device itself, so that two names of one device cannot both be open), at
//   19200 8N1 without flow control, DTR and RTS held low; says which of missing, forbidden
//   (with the group that owns the port), in use (with the program that holds it) and not a
//   serial port a failed open is, with the system's own words;
// - one bounded write per call, the driver's queue from TIOCOUTQ, tcflush, and a tcdrain
//   bounded by a helper thread that a signal cuts short;
// - a vanished adapter (EIO, ENXIO, ENODEV) reported as gone.
//
// Only a real adapter confirms (the tests run on pseudo-terminals, alone and beneath the
// driver emulation, and in a virtual machine against the kernel's cdc-acm, 8250, ch341 and
// ftdi_sio drivers: docs/kernel-drivers.md; docs/testing.md keeps the same list):
// - a real chip's own FIFO, timing and firmware answers, a real 16550's transmitter and a
//   real CDC device's buffer;
// - PL2303 and CP210x adapters;
// - that DTR and RTS stay low at the connector from the open on.

#include "core/serial_port_base.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The one serial port of the program, on QtSerialPort: the shared skeleton
// (core/serial_port_base.h) over a device that QSerialPort opens write-only and exclusive
// with the coder's line, DTR and RTS held inactive. Writes, the queue, flushes and the drain
// go to the device itself (the helpers of serial_platform.h), not through QSerialPort's
// buffer, so that an upload's worker thread can use the port while the QSerialPort object
// stays on the window's thread, which opens and closes it.
class TComPort : public SerialPortBase {
public:
    TComPort();

    // The folders whose lock files are looked at before the port opens: the system's usual
    // ones, unless a test gives its own.
    void SetLockFolders(std::vector<std::filesystem::path> folders) {
        m_lockFolders = std::move(folders);
    }

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                             const LineSettings& line) override;

private:
    std::vector<std::filesystem::path> m_lockFolders;
};

// The system's first serial port, "ttyS0", which TComPort and the window start with.
std::string DefaultPortName();
