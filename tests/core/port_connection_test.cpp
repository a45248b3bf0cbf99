#include "core/port_connection.h"

#include "tests/fakes/fakes.h"

#include <gtest/gtest.h>

namespace {

class PortConnectionTest : public ::testing::Test {
protected:
    EventLog log;
    FakeComPort port{log};
    FakeCaption toggle;
    FakeMessageBox messages;
    FakeApplication app;
    PortConnection connection{port, toggle, messages, app};
};

TEST_F(PortConnectionTest, OpenThenCloseSaysCloseMarkExactlyOnce) {
    connection.Button6Click("ttyUSB0");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), "ttyUSB0");
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");

    connection.Button6Click("ttyUSB0");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_EQ(port.Received("ttyUSB0"), "#");
    // close, a short reopen to say "#", and the final close
    EXPECT_EQ(log, (EventLog{"port.open=ttyUSB0", "port.close=ttyUSB0", "port.open=ttyUSB0",
                             "port.write=#", "port.close=ttyUSB0"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, FailedOpenLeavesEverythingClosed) {
    port.openFails = [](const std::string&) { return true; };

    EXPECT_THROW(connection.Button6Click(""), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, FailedCloseMarkIsReportedAndThePortEndsClosed) {
    connection.Button6Click("ttyS0");
    port.failWritesAfter = 0;

    connection.Button6Click("ttyS0");

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "   \u00c9rv\u00e9nytelen ComPort");
    EXPECT_EQ(messages.shown[0].caption, "Megnyit\u00e1si hiba");
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_FALSE(port.Connected()); // the screen says closed, so is the port
}

TEST_F(PortConnectionTest, FailedReopenForTheCloseMarkIsReported) {
    connection.Button6Click("ttyS0");
    port.openFails = [](const std::string&) { return true; };

    connection.Button6Click("ttyS0");

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Megnyit\u00e1si hiba");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_EQ(port.Received("ttyS0"), "");
}

TEST_F(PortConnectionTest, NewNameWhileOpenMovesThePortAndSaysCloseMarkOnlyThere) {
    connection.Button6Click("ttyS0");

    connection.Button6Click("ttyUSB1");

    EXPECT_EQ(port.Received("ttyS0"), "");
    EXPECT_EQ(port.Received("ttyUSB1"), "#");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
}

TEST_F(PortConnectionTest, FailedReopenUnderNewNameLeavesToggleReadyToOpen) {
    connection.Button6Click("ttyS0");
    port.openFails = [](const std::string& name) { return name == "ttyUSB9"; };

    EXPECT_THROW(connection.Button6Click("ttyUSB9"), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Received("ttyS0"), "");
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s"); // agrees with the closed port

    port.openFails = nullptr;
    connection.Button6Click("ttyUSB9");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");
}

TEST_F(PortConnectionTest, FailedCloseKeepsThePortCountedOpen) {
    connection.Button6Click("ttyS0");
    port.closeFails = true;

    EXPECT_THROW(connection.Button6Click("ttyS0"), EComPort);

    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, CloseThatLosesBytesIsReportedWithTheToggleReadyToOpen) {
    connection.Button6Click("ttyS0");
    port.closeDiscards = true;

    EXPECT_THROW(connection.Button6Click("ttyS0"), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
}

TEST_F(PortConnectionTest, PortThatClosedByItselfTurnsTheToggleBack) {
    connection.Button6Click("ttyS0");
    connection.PortClosed(); // a notification while still open changes nothing
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");

    port.Close(); // as when the device vanishes
    connection.PortClosed();
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    connection.Button6Click("ttyS0");
    EXPECT_TRUE(port.Connected());
}

TEST_F(PortConnectionTest, ExitSaysCloseMarkOnlyWhenOpen) {
    connection.Button5Click();
    EXPECT_EQ(app.terminated, 1);
    EXPECT_EQ(port.writeCalls, 0);

    connection.Button6Click("ttyS0");
    connection.Button5Click();
    EXPECT_EQ(app.terminated, 2);
    EXPECT_EQ(port.Received("ttyS0"), "#");
    EXPECT_FALSE(port.Connected());
}

TEST_F(PortConnectionTest, FailedCloseMarkOnExitKeepsTheProgramRunning) {
    connection.Button6Click("ttyS0");
    port.failWritesAfter = 0;

    EXPECT_THROW(connection.Button5Click(), EComPort);

    EXPECT_EQ(app.terminated, 0);
    EXPECT_TRUE(port.Connected());
}

} // namespace
