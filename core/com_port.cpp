// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's error: its English message (core/texts_en.h) from the port, the action
// and the system's reason.

#include "com_port.h"

#include "texts_en.h"

#include <utility>

EComPort::EComPort(Kind kind, std::string port, Action action, std::string reason)
    : std::runtime_error(PortFailureEnglishText(port, action, reason)), m_kind(kind),
      m_port(std::move(port)), m_action(action), m_reason(std::move(reason)) {}
