// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Catching the port's errors in tests: Failure runs an action that must throw EComPort and
// hands back the error, so a test can look at its kind, port and reason.

#include "core/com_port.h"

#include <gtest/gtest.h>

#include <optional>

template <typename Action> std::optional<EComPort> Failure(Action&& action) {
    try {
        action();
    } catch (const EComPort& error) {
        return error;
    }
    ADD_FAILURE() << "no EComPort was thrown";
    return std::nullopt;
}
