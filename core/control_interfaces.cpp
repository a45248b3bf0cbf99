// SPDX-License-Identifier: GPL-3.0-or-later
// The standard error display's text, and an escaped exception routed to it, shared by both
// front ends.

#include "control_interfaces.h"

#include <stdexcept>

std::string ErrorDisplayText(const std::string& message) {
    std::string text(message);
    // Compared as bytes: an accented last letter (a UTF-8 byte above 0x7F) still gets one.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

void ShowEscaped(IApplication& app, std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            app.ShowException(e);
        } catch (...) {
            // Nothing is known of it: the box says only that it happened.
            app.ShowException(std::runtime_error(""));
        }
    } catch (...) {
        // Nothing is left that could show it.
    }
}
