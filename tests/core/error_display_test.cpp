// SPDX-License-Identifier: GPL-3.0-or-later
// An exception that escaped a window's handler, routed to the standard error display.
#include "core/com_port.h"
#include "core/control_interfaces.h"

#include "tests/support/fakes.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::exception_ptr Escaped(auto thrown) {
    try {
        throw thrown;
    } catch (...) {
        return std::current_exception();
    }
}

TEST(ShowEscaped, EveryExceptionReachesTheDisplayAsItIs) {
    FakeApplication app;
    ShowEscaped(app, Escaped(std::runtime_error("the reason")));
    ShowEscaped(app, Escaped(EComPort(EComPort::Kind::NotFound, "COM5", EComPort::Action::Open,
                                      "not there")));
    // One that is no std::exception is shown all the same, as an unknown failure.
    ShowEscaped(app, Escaped(42));

    ASSERT_EQ(app.errors.size(), 3u);
    EXPECT_EQ(app.errors[0], "the reason");
    ASSERT_TRUE(app.lastPortError);
    EXPECT_EQ(app.lastPortError->kind(), EComPort::Kind::NotFound);
    EXPECT_EQ(app.errors[2], "");
}

// A display that fails in turn: the failure goes no further than the display.
TEST(ShowEscaped, ADisplayThatThrowsIsSwallowed) {
    class ThrowingApplication : public FakeApplication {
    public:
        void ShowException(const std::exception& e) override {
            FakeApplication::ShowException(e);
            throw std::bad_alloc();
        }
    } app;
    ShowEscaped(app, Escaped(std::runtime_error("first")));
    ShowEscaped(app, Escaped(42));
    EXPECT_EQ(app.errors, (std::vector<std::string>{"first", ""}));
}

} // namespace
