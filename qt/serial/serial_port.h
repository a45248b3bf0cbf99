// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port on QtSerialPort (TComPort); its Win32 twin is win32/serial/serial_port.h.
// The helpers beneath it are serial_platform.h, for its own files and tests only.

#include "core/serial_port_base.h"

#include <QObject>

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
class TComPort : public QObject, public SerialPortBase {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);

    // The folders whose lock files are looked at before the port opens: the system's usual
    // ones, unless a test gives its own.
    void SetLockFolders(std::vector<std::filesystem::path> folders) {
        m_lockFolders = std::move(folders);
    }

signals:
    // Emitted after the port has opened (true) or closed (false).
    void connectionChanged(bool connected);

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name) override;
    void ConnectionChanged(bool connected) override;

private:
    std::vector<std::filesystem::path> m_lockFolders;
};

// The system's first serial port, "ttyS0", which TComPort and the window start with.
std::string DefaultPortName();
