// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's error: its English message, built from the port, the action and the
// system's reason.

#include "com_port.h"

#include <string_view>
#include <utility>

namespace {

// The action as ctcss-upload words it: "Cannot <words> serial port ...".
std::string_view Words(EComPort::Action action) {
    using Action = EComPort::Action;
    std::string_view words;
    switch (action) {
    case Action::Open:
        words = "open";
        break;
    case Action::Configure:
        words = "configure";
        break;
    case Action::Write:
        words = "write to";
        break;
    case Action::ReadQueue:
        words = "read the output queue of";
        break;
    case Action::Purge:
        words = "empty the output queue of";
        break;
    case Action::Drain:
        words = "finish sending to";
        break;
    case Action::Close:
        words = "close";
        break;
    case Action::List:
        words = "enumerate";
        break;
    }
    return words;
}

std::string Describe(const std::string& port, EComPort::Action action, const std::string& reason) {
    std::string text = "Cannot " + std::string(Words(action)) + " serial port ";
    text += port.empty() ? std::string("(no port name)") : "\"" + port + "\"";
    if (!reason.empty()) {
        text += ": " + reason;
    }
    return text;
}

} // namespace

EComPort::EComPort(Kind kind, std::string port, Action action, std::string reason)
    : std::runtime_error(Describe(port, action, reason)), m_kind(kind), m_port(std::move(port)),
      m_action(action), m_reason(std::move(reason)) {}
