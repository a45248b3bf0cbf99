// SPDX-License-Identifier: GPL-3.0-or-later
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
    FakeClock clock;
    CoderLink link{port, clock};
    PortConnection connection{link, toggle, messages, app};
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
    // The "#" goes out on the port that is still open: one open per session, so the modem
    // lines are not raised again right before it.
    EXPECT_EQ(log, (EventLog{"port.open=ttyUSB0", "port.write=#", "port.close=ttyUSB0"}));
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

TEST_F(PortConnectionTest, TheToggleClosesThePortItOpenedWhateverTheListShows) {
    connection.Button6Click("ttyS0");

    // The list is locked while the port is open; a name that reaches the toggle anyway
    // must not move the port or its close mark.
    connection.Button6Click("ttyUSB1");

    EXPECT_EQ(port.Received("ttyS0"), "#");
    EXPECT_EQ(port.Received("ttyUSB1"), "");
    EXPECT_EQ(port.opens, 1);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");

    connection.Button6Click("ttyUSB1"); // closed: the chosen name opens
    EXPECT_EQ(port.Port(), "ttyUSB1");
    EXPECT_TRUE(port.Connected());
}

TEST_F(PortConnectionTest, CloseMarkThatNeverLeavesTheDriverIsReported) {
    connection.Button6Click("ttyS0");
    port.queued = 1; // the "#" stays in the driver's queue

    connection.Button6Click("ttyS0");

    // It waited the drain's bound, gave up, said so and closed all the same.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Megnyit\u00e1si hiba");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
}

TEST_F(PortConnectionTest, CloseAfterACutShortUploadEndsTheRecordBeforeTheCloseMark) {
    connection.Button6Click("ttyS0");
    port.failWritesAfter = 3;
    ASSERT_FALSE(link.Upload("<ABCDE$").ok);
    port.failWritesAfter.reset();

    connection.Button6Click("ttyS0");

    EXPECT_EQ(port.Received("ttyS0"), "<AB$#");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, ClosingTheWindowEndsACutRecordButSaysNoCloseMark) {
    connection.Button6Click("ttyS0");
    connection.WindowClosing(); // nothing was cut: nothing to say
    EXPECT_EQ(port.Received("ttyS0"), "");

    port.failWritesAfter = 2;
    ASSERT_FALSE(link.Upload("<ABC$").ok);
    connection.WindowClosing(); // the line is still down: the "$" fails without a word
    EXPECT_EQ(port.Received("ttyS0"), "<A");

    port.failWritesAfter.reset();
    connection.WindowClosing();
    EXPECT_EQ(port.Received("ttyS0"), "<A$");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(app.terminated, 0);
}

TEST_F(PortConnectionTest, LostPortClosesQuietlyAndTurnsTheToggleBack) {
    connection.Button6Click("ttyS0");
    port.closeFails = true; // closing a vanished device reports it

    connection.PortLost();

    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s"); // the port could not be closed
    port.closeFails = false;
    connection.PortLost();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_EQ(port.Received("ttyS0"), "");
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
