// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of the Win32 serial port (serial_port.cpp), not for its users; the twin of
// qt/serial/serial_platform.h: the one mapping of the system's failures to EComPort, and
// the device path a port is opened by.

#include "core/com_port.h"

#include <string>

namespace serial_platform {

// The one place that turns a Win32 error code into EComPort: the kind, and a reason that
// says in words what happened (missing port, port held by another program, vanished
// device) followed by the system's own text.
EComPort PortError(const std::string& port, EComPort::Action action, unsigned long code);

// The device path that opens a port by its name: "COM10" -> "\\.\COM10", and "COM1" too
// (only COM1 to COM9 open by their bare names). A name that already is such a path is kept.
std::wstring PortDevicePath(const std::string& name);

} // namespace serial_platform
