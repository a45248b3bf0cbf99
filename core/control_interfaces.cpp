// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the standard error display, shared by both front ends.

#include "control_interfaces.h"

std::string ErrorDisplayText(const std::string& message) {
    std::string text(message);
    // Compared as bytes: an accented last letter (a UTF-8 byte above 0x7F) still gets one.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}
