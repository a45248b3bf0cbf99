// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the port's open/close toggle: the close mark, failed opens and closes, a port that
// is lost or closes by itself, a record left open, and the program's exit.

#include "core/port_connection.h"

#include "tests/support/driver_port.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

namespace {

class PortConnectionTest : public ::testing::Test {
protected:
    PortConnectionTest() { port.clock = &clock; }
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
    connection.Toggle("ttyUSB0");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), "ttyUSB0");
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");

    connection.Toggle("ttyUSB0");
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

    EXPECT_THROW(connection.Toggle(""), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, FailedCloseMarkIsReportedAndThePortEndsClosed) {
    connection.Toggle("ttyS0");
    port.failWritesAfter = 0;

    connection.Toggle("ttyS0");

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "   \u00c9rv\u00e9nytelen ComPort");
    EXPECT_EQ(messages.shown[0].caption, "Megnyit\u00e1si hiba");
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_FALSE(port.Connected()); // the screen says closed, so is the port
}

TEST_F(PortConnectionTest, TheToggleClosesThePortItOpenedWhateverTheListShows) {
    connection.Toggle("ttyS0");

    // The list is locked while the port is open; a name that reaches the toggle anyway
    // must not move the port or its close mark.
    connection.Toggle("ttyUSB1");

    EXPECT_EQ(port.Received("ttyS0"), "#");
    EXPECT_EQ(port.Received("ttyUSB1"), "");
    EXPECT_EQ(port.opens, 1);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");

    connection.Toggle("ttyUSB1"); // closed: the chosen name opens
    EXPECT_EQ(port.Port(), "ttyUSB1");
    EXPECT_TRUE(port.Connected());
}

TEST_F(PortConnectionTest, CloseMarkThatNeverLeavesTheDriverIsReported) {
    connection.Toggle("ttyS0");
    port.queued = 1; // the "#" stays in the driver's queue

    connection.Toggle("ttyS0");

    // It waited the drain's bound, gave up, said so and closed all the same.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Megnyit\u00e1si hiba");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
}

TEST_F(PortConnectionTest, CloseAfterACutShortUploadEndsTheRecordBeforeTheCloseMark) {
    connection.Toggle("ttyS0");
    port.failWritesAfter = 3;
    ASSERT_FALSE(link.Upload("<ABCDE$").ok);
    port.failWritesAfter.reset();

    connection.Toggle("ttyS0");

    EXPECT_EQ(port.Received("ttyS0"), "<AB$#");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortConnectionTest, ClosingTheWindowEndsACutRecordButSaysNoCloseMark) {
    connection.Toggle("ttyS0");
    connection.WindowClosing(); // nothing was cut: nothing to say
    EXPECT_EQ(port.Received("ttyS0"), "");

    port.failWritesAfter = 2;
    ASSERT_FALSE(link.Upload("<ABC$").ok);
    // The line is still down: the "$" fails, and the user is told what to do about it
    // before the window goes.
    connection.WindowClosing();
    EXPECT_EQ(port.Received("ttyS0"), "<A");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, OpenRecordCaption);
    EXPECT_EQ(messages.shown[0].text, OpenRecordText({"ttyS0"}));
    EXPECT_NE(messages.shown[0].text.find("ttyS0 porton"), std::string::npos);

    port.failWritesAfter.reset();
    connection.WindowClosing();
    EXPECT_EQ(port.Received("ttyS0"), "<A$");
    EXPECT_EQ(messages.shown.size(), 1u) << "an ended record needs no word";
    EXPECT_EQ(app.terminated, 0);
}

// The line stalls inside an upload and stays stalled through "Bezárás"; the port is opened
// again under the same name once the line moves: the record is still known as open there.
TEST(PortConnectionOnAStallingLine, CloseWhileStalledThenReopenEndsTheRecordFirst) {
    FakeClock clock;
    DriverPort port(clock, {}, {.stallAfter = 3, .stallFor = std::chrono::seconds(5)});
    FakeCaption toggle;
    FakeMessageBox messages;
    FakeApplication app;
    CoderLink link(port, clock);
    PortConnection connection(link, toggle, messages, app);

    connection.Toggle("COM1");
    ASSERT_FALSE(link.Upload("<ABCDEFG$").ok);
    connection.Toggle("COM1"); // the "$" cannot leave: the close mark is not sent
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, InvalidPortText);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");

    clock.SleepFor(std::chrono::seconds(5));
    connection.Toggle("COM1");
    EXPECT_TRUE(link.Upload(">XY$").ok);
    connection.Toggle("COM1");

    EXPECT_EQ(port.FarEnd(), "<AB$>XY$#");
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A record cut under one name of a device (a link, /dev/serial/by-id/...) is ended first
// under any other name of that device, with no question: the program knows the device.
TEST_F(PortConnectionTest, ARecordCutUnderOneNameIsEndedUnderAnyNameOfItsDevice) {
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    struct Case {
        const char* then; // what the user does on the other name
        std::string received;
    };
    for (const Case& c : {Case{"upload", "<AB$>XY$#"}, Case{"close", "<AB$#"}}) {
        SCOPED_TRACE(c.then);
        port.written.clear();
        port.devices = {{byId, "ttyUSB0"}};
        connection.Toggle(byId);
        port.failWritesAfter = 3;
        ASSERT_FALSE(link.Upload("<ABCDE$").ok);
        port.failWritesAfter.reset();
        connection.PortLost(); // the adapter was pulled out

        connection.Toggle("ttyUSB0");
        EXPECT_TRUE(messages.asked.empty());
        if (std::string(c.then) == "upload") {
            EXPECT_TRUE(link.Upload(">XY$").ok);
        }
        connection.Toggle("ttyUSB0");

        EXPECT_EQ(port.Received("ttyUSB0"), c.received);
        EXPECT_TRUE(link.OpenRecordPorts().empty());
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Another device behind the name of a cut record (or any other device opened while a record
// is open) may or may not hold that coder: the user is asked as the port opens, and only a
// yes sends it a "$". A yes moves the record: the coder is here now, so whatever later takes
// the old name gets no "$" and the exit tells of no record left open.
TEST_F(PortConnectionTest, AnotherDeviceIsAskedAboutAtOpenAndGetsADollarOnlyOnYes) {
    struct Case {
        const char* opened; // the name the user opens next
        bool yes;
        std::string received; // by the device now opened
    };
    const Case cases[] = {
        {"COM3", false, ">XY$#"}, // another adapter was given the old number
        {"COM3", true, "$>XY$#"},
        {"COM8", false, ">XY$#"},
        {"COM8", true, "$>XY$#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + (c.yes ? ", yes" : ", no"));
        EventLog caseLog;
        FakeComPort line{caseLog};
        line.clock = &clock;
        FakeMessageBox asked;
        asked.answers = {c.yes};
        CoderLink coder{line, clock};
        PortConnection connection2{coder, toggle, asked, app};

        line.devices = {{"COM3", "adapter A"}};
        connection2.Toggle("COM3");
        line.failWritesAfter = 3;
        ASSERT_FALSE(coder.Upload("<ABCDE$").ok);
        line.failWritesAfter.reset();
        connection2.PortLost();
        line.devices = {{"COM3", "adapter B"}, {"COM8", "adapter B"}};

        connection2.Toggle(c.opened);
        ASSERT_EQ(asked.asked.size(), 1u) << "asked as the port opens";
        EXPECT_EQ(asked.asked[0].caption, OpenRecordCaption);
        EXPECT_EQ(asked.asked[0].text, OpenRecordQuestion({"COM3"}, c.opened));
        EXPECT_TRUE(coder.Upload(">XY$").ok);
        connection2.Toggle(c.opened);

        EXPECT_EQ(line.Received("adapter B"), c.received);
        EXPECT_EQ(line.Received("adapter A"), "<AB");
        EXPECT_EQ(asked.asked.size(), 1u) << "asked once, not again at the close";
        if (!c.yes) {
            // The record on the first adapter is still open: it may still be there.
            EXPECT_EQ(coder.OpenRecordPorts(), std::vector<std::string>{"COM3"});
            continue;
        }
        EXPECT_TRUE(coder.OpenRecordPorts().empty());

        // A third adapter takes the old name, and the program ends.
        line.devices = {{"COM3", "adapter C"}};
        connection2.Toggle("COM3");
        connection2.Exit();
        EXPECT_EQ(line.Received("adapter C"), "#");
        EXPECT_EQ(asked.asked.size(), 1u) << "nothing left to ask about";
        EXPECT_EQ(asked.shown.size(), 1u) << "no record is left open at the exit";
    }
}

// The window shows the port open or closed while the question or the message about a cut
// record is up, not only once the user has answered it.
TEST_F(PortConnectionTest, ThePortIsShownChangedBeforeTheUserIsAskedOrTold) {
    struct Seen {
        bool connected;
        std::size_t messages;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    PortConnection watched(link, toggle, messages, app, [&] {
        seen.push_back({port.Connected(), messages.shown.size()});
    });
    port.devices = {{"COM3", "adapter A"}};
    watched.Toggle("COM3");
    port.failWritesAfter = 3;
    ASSERT_FALSE(link.Upload("<ABCDE$").ok);
    port.failWritesAfter.reset();
    watched.PortLost();
    port.devices = {{"COM8", "adapter B"}};
    seen.clear();

    watched.Toggle("COM8"); // asked, answered no
    watched.Exit();         // the record on COM3 is told

    ASSERT_EQ(messages.asked.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(seen, (std::vector<Seen>{{true, 0}, {false, 1}}));
}

TEST(OpenRecordQuestion, NamesThePortsWithTheirArticles) {
    const std::string text = OpenRecordQuestion({"COM3", "ttyUSB1"}, "ttyUSB0");
    EXPECT_EQ(text.rfind("A COM3 és ttyUSB1 portokon ", 0), 0u) << text;
    EXPECT_NE(text.find("most a ttyUSB0 porton?"), std::string::npos) << text;
    EXPECT_NE(OpenRecordQuestion({"ttyS1"}, "LPT1").find("most az LPT1 porton?"),
              std::string::npos);
}

// The buttons stand right under the question, so it comes last; before it, what each button
// does, and that "Nem" is the answer after the coder was switched off and on.
TEST(OpenRecordQuestion, ExplainsBothAnswersAndAsksLast) {
    const std::string one = OpenRecordQuestion({"COM5"}, "COM7");
    const auto yes = one.find("\nIgen: a program a COM7 porton egy „$” jellel lezárja");
    const auto no = one.find("\nNem: a program nem küld lezárást. Ezt válassza akkor is, ha a "
                             "kódolót azóta ki- és bekapcsolta.");
    const auto question = one.find("\nUgyanaz a kódoló van most a COM7 porton?");
    ASSERT_NE(yes, std::string::npos) << one;
    ASSERT_NE(no, std::string::npos) << one;
    ASSERT_NE(question, std::string::npos) << one;
    EXPECT_LT(yes, no);
    EXPECT_LT(no, question);
    EXPECT_EQ(one.back(), '?');
    EXPECT_NE(one.find("az ottani kódoló még a félbemaradt adatokat várhatja"), std::string::npos);

    // Several ports: several uploads, coders, and the question which of them.
    const std::string several = OpenRecordQuestion({"COM3", "COM5"}, "COM7");
    EXPECT_NE(several.find("portokon megszakadt egy-egy feltöltés"), std::string::npos) << several;
    EXPECT_NE(several.find("az ottani kódolók még a félbemaradt adatokat várhatják"),
              std::string::npos)
        << several;
    EXPECT_NE(several.find("\nEzek közül valamelyik kódoló van most a COM7 porton?"),
              std::string::npos)
        << several;
    const std::string told = OpenRecordText({"COM3", "COM5"});
    EXPECT_NE(told.find("a kódolók még a félbemaradt adatokat várhatják.\nKapcsolja ki, majd be "
                        "a kódolókat, és töltse fel újra az adatfájlokat."),
              std::string::npos)
        << told;
}

TEST_F(PortConnectionTest, ExitWithARecordLeftOpenOnAClosedPortSaysSo) {
    connection.Toggle("ttyS0");
    port.failWritesAfter = 2;
    ASSERT_FALSE(link.Upload("<ABC$").ok);
    connection.Toggle("ttyS0"); // the "$" fails: "Érvénytelen ComPort"
    ASSERT_FALSE(port.Connected());
    ASSERT_EQ(messages.shown.size(), 1u);

    connection.Exit();

    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].caption, OpenRecordCaption);
    EXPECT_EQ(app.terminated, 1);
    EXPECT_EQ(port.Received("ttyS0"), "<A");
}

TEST_F(PortConnectionTest, LostPortClosesQuietlyAndTurnsTheToggleBack) {
    connection.Toggle("ttyS0");
    port.closeFails = true; // closing a vanished device reports it

    connection.PortLost();

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_EQ(port.Received("ttyS0"), "");
    EXPECT_TRUE(messages.shown.empty());
}

// A close that fails still lets go of the port: the failure is reported, the toggle offers
// "Megnyitás", and the next click opens the port again.
TEST_F(PortConnectionTest, FailedCloseIsReportedWithThePortClosedAndReadyToOpen) {
    connection.Toggle("ttyS0");
    port.closeFails = true;

    EXPECT_THROW(connection.Toggle("ttyS0"), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_EQ(port.Received("ttyS0"), "#");
    EXPECT_TRUE(messages.shown.empty());

    port.closeFails = false;
    connection.Toggle("ttyS0");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");
}

TEST_F(PortConnectionTest, CloseThatLosesBytesIsReportedWithTheToggleReadyToOpen) {
    connection.Toggle("ttyS0");
    port.closeDiscards = true;

    EXPECT_THROW(connection.Toggle("ttyS0"), EComPort);

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
}

TEST_F(PortConnectionTest, PortThatClosedByItselfTurnsTheToggleBack) {
    connection.Toggle("ttyS0");
    connection.PortClosed(); // a notification while still open changes nothing
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");

    port.Close(); // as when the device vanishes
    connection.PortClosed();
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    connection.Toggle("ttyS0");
    EXPECT_TRUE(port.Connected());
}

TEST_F(PortConnectionTest, ExitSaysCloseMarkOnlyWhenOpen) {
    connection.Exit();
    EXPECT_EQ(app.terminated, 1);
    EXPECT_EQ(port.writeCalls, 0);

    connection.Toggle("ttyS0");
    connection.Exit();
    EXPECT_EQ(app.terminated, 2);
    EXPECT_EQ(port.Received("ttyS0"), "#");
    EXPECT_FALSE(port.Connected());
}

TEST_F(PortConnectionTest, FailedCloseMarkOnExitKeepsTheProgramRunning) {
    connection.Toggle("ttyS0");
    port.failWritesAfter = 0;

    EXPECT_THROW(connection.Exit(), EComPort);

    EXPECT_EQ(app.terminated, 0);
    EXPECT_TRUE(port.Connected());
}

} // namespace

TEST(OpenRecordText, NamesEveryPortInOneSentence) {
    const struct {
        std::vector<std::string> ports;
        const char* start;
    } cases[] = {
        {{"COM5"}, "A COM5 porton megszakadt"},
        {{"LPT1", "COM7"}, "Az LPT1 és COM7 portokon megszakadt"},
        {{"COM5", "COM7", "COM9"}, "A COM5, COM7 és COM9 portokon megszakadt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenRecordText(c.ports).rfind(c.start, 0), 0u) << OpenRecordText(c.ports);
    }
}
