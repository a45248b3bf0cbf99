// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's error: its English message, built from the port, the action and the
// system's reason.

#include "com_port.h"

#include <utility>

namespace {

std::string Describe(const std::string& port, const std::string& action,
                     const std::string& reason) {
    std::string text = "Cannot " + action + (action == "write" ? " to" : "") + " serial port ";
    text += port.empty() ? std::string("(no port name)") : "\"" + port + "\"";
    if (!reason.empty()) {
        text += ": " + reason;
    }
    return text;
}

} // namespace

EComPort::EComPort(Kind kind, std::string port, std::string action, std::string reason)
    : std::runtime_error(Describe(port, action, reason)), m_kind(kind), m_port(std::move(port)),
      m_action(std::move(action)), m_reason(std::move(reason)) {}
