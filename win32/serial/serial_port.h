// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/com_port.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The one serial port of the program on Win32. Opens \\.\COMn for reading and writing
// (Windows refuses the line settings on a handle that may only write), exclusively, with the
// coder's line and no flow control of any kind; writes block for at most the write time-out
// and a byte that did not go out in time is thrown away; a close waits (bounded) until the
// driver's output queue is empty, purges what did not leave in time, and closes.
//
// Threads: as IComPort says; no locks. The connection callback runs on the thread that
// opened or closed the port.
class TComPort : public IComPort {
public:
    TComPort();
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    std::string Port() const override;
    void SetPort(const std::string& name) override;
    bool Connected() const override;
    void SetConnected(bool connected) override;
    int WriteStr(std::string_view bytes) override;
    int OutputQueued() override;
    void PurgeOutput() override;
    bool WaitUntilSent(std::chrono::milliseconds bound) override;

    // Called with true after the port has opened and with false after it has closed.
    void SetConnectionCallback(std::function<void(bool)> callback);

private:
    void OpenPort();
    // Waits (bounded) for the output queue to empty, purges what is left then, and closes.
    // With `announce`,
    // runs the callback and throws EComPort (closed all the same) when bytes had to be
    // discarded or the device had gone.
    void ClosePort(bool announce);
    void ConfigureLine();

    void* m_handle; // HANDLE; INVALID_HANDLE_VALUE while closed
    std::string m_name;
    std::function<void(bool)> m_connectionChanged;
};

// The device path that opens a port by its name: "COM10" -> "\\.\COM10". A name that
// already is such a path is kept.
std::wstring PortDevicePath(const std::string& name);

// The one place that turns a Win32 error code into EComPort: the kind, and a reason that
// says in words what happened (missing port, port held by another program, vanished
// device) followed by the system's own text.
EComPort PortError(const std::string& port, const std::string& action, unsigned long code);
