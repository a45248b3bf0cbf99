// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port on drivers that Wine cannot show (tests/win32/fake_comm.h): each of
// its waits, in an upload and in a close, ends within its bound, whatever the driver does
// with its count, EV_TXEMPTY and requests that never come back; and a record cut short is
// known as open.

#include "core/coder_link.h"
#include "core/line_settings.h"
#include "tests/port/refused_lines.h"
#include "tests/port/serial_device_contract.h"
#include "tests/support/port_failure.h"
#include "tests/win32/fake_comm.h"
#include "win32/serial/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Kind = EComPort::Kind;
using Action = EComPort::Action;
using TxEmpty = FakeComm::TxEmpty;
using std::chrono::milliseconds;

namespace {

// How long the port may take beyond a bound to cancel what was pending and see it back.
constexpr milliseconds Slack{500};

const std::string UploadBytes = "<" + std::string(300, 'd') + "$";

FakeComm::Driver Driver(bool counts, TxEmpty txEmpty) {
    FakeComm::Driver driver;
    driver.counts = counts;
    driver.txEmpty = txEmpty;
    return driver;
}

struct Rig {
    explicit Rig(FakeComm::Driver driver) : api(driver), port(api, api), link(port, api) {
        port.SetPort("COM4");
        port.Open();
    }
    // Runs `call` and returns how long it took on the driver's clock.
    template <typename Call> milliseconds Timed(Call call) {
        const auto start = api.Now();
        call();
        return std::chrono::duration_cast<milliseconds>(api.Now() - start);
    }
    FakeComm api;
    TComPort port;
    CoderLink link;
};

std::string Describe(const FakeComm::Driver& driver) {
    const char* txEmpty[] = {"EV_TXEMPTY when empty", "EV_TXEMPTY early", "no EV_TXEMPTY"};
    return std::string(driver.counts ? "counting" : "not counting") + ", " +
           txEmpty[static_cast<int>(driver.txEmpty)];
}

TEST(OverlappedPort, UploadIsDoneNoEarlierThanTheLineAndWithinItsBoundOnEveryDriver) {
    for (const bool counts : {true, false}) {
        for (const TxEmpty txEmpty : {TxEmpty::Reported, TxEmpty::Early, TxEmpty::Never}) {
            const FakeComm::Driver driver = Driver(counts, txEmpty);
            SCOPED_TRACE(Describe(driver));
            Rig rig(driver);
            EXPECT_NE(rig.api.openFlags & FILE_FLAG_OVERLAPPED, 0u);
            EXPECT_EQ(rig.api.openShare, 0u);
            ASSERT_TRUE(rig.api.dcb.has_value());
            EXPECT_EQ(rig.api.dcb->fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
            EXPECT_EQ(rig.api.dcb->fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));

            std::size_t last = 0;
            UploadOutcome outcome;
            const auto took = rig.Timed([&] {
                outcome = rig.link.Upload(UploadBytes,
                                          [&](std::size_t left, std::size_t) { last = left; });
            });
            ASSERT_TRUE(outcome.ok) << outcome.error->what();
            EXPECT_EQ(last, UploadBytes.size());
            EXPECT_GE(took, LineTime(UploadBytes.size()));
            EXPECT_LE(took, SendBound(UploadBytes.size()));
            if (counts) {
                EXPECT_EQ(rig.api.Queued(), 0u);
            }
            EXPECT_EQ(rig.api.received.size() + rig.api.Queued(), UploadBytes.size());
            EXPECT_EQ(UploadBytes.substr(0, rig.api.received.size()), rig.api.received);
            // No request is left pending between sends, and no wait was longer than a write's.
            EXPECT_EQ(rig.api.Pending(), 0);
            EXPECT_LE(rig.api.longestWait, WriteTimeout(1));

            EXPECT_NO_THROW(rig.port.Close());
            EXPECT_TRUE(rig.api.purges.empty());
            EXPECT_EQ(rig.api.EventsOpen(), 0);
        }
    }
}

TEST(OverlappedPort, EarlyTxEmptyDoesNotEndTheWaitWhileTheDriverStillHoldsBytes) {
    Rig rig(Driver(true, TxEmpty::Early));
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(rig.port.WriteStr("x"), 1);
    }
    EXPECT_EQ(rig.port.OutputQueued(), 50);
    EXPECT_TRUE(rig.port.WaitUntilSent(DrainTimeout));
    EXPECT_EQ(rig.api.Queued(), 0u);
    EXPECT_EQ(rig.api.received, std::string(50, 'x'));
}

TEST(OverlappedPort, StalledLineIsGivenUpAtTheBoundWithTheRecordOpen) {
    struct Case {
        FakeComm::Driver driver;
        bool warmUp; // an upload that went through first, so the driver has shown EV_TXEMPTY
    };
    const std::vector<Case> cases = {
        {Driver(true, TxEmpty::Reported), false},
        {Driver(true, TxEmpty::Never), false},
        // Without a count, the EV_TXEMPTY it reported before is what tells a stalled line.
        {Driver(false, TxEmpty::Reported), true},
    };
    for (const auto& c : cases) {
        const std::string first = c.warmUp ? "<AB$" : "";
        FakeComm::Driver driver = c.driver;
        driver.stallAfter = first.size() + 100;
        SCOPED_TRACE(Describe(driver));
        Rig rig(driver);
        if (c.warmUp) {
            ASSERT_TRUE(rig.link.Upload(first).ok);
        }

        UploadOutcome outcome;
        const auto took = rig.Timed([&] { outcome = rig.link.Upload(UploadBytes); });
        EXPECT_FALSE(outcome.ok);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->kind(), Kind::TimedOut) << outcome.error->what();
        EXPECT_LE(took, SendBound(UploadBytes.size()) + WriteTimeout(1) + Slack);
        EXPECT_TRUE(outcome.recordOpen);
        EXPECT_EQ(rig.link.OpenRecordPorts(), std::vector<std::string>{"COM4"});
        if (driver.counts) {
            EXPECT_EQ(outcome.left.counted, 100u);
        }
        // What the driver still held was thrown away, pending writes and all.
        EXPECT_EQ(rig.api.purges, std::vector<DWORD>{PURGE_TXABORT | PURGE_TXCLEAR});
        EXPECT_EQ(rig.api.Queued(), 0u);
        EXPECT_EQ(rig.api.Pending(), 0);

        EXPECT_LE(rig.Timed([&] { rig.port.Close(); }), Slack);
        EXPECT_EQ(rig.api.EventsOpen(), 0);
    }
}

// A record cut on one adapter is ended first wherever that adapter comes back: under its
// COM name in another spelling, or in another USB socket under another COM number. Another
// adapter under the old number gets no "$".
TEST(OverlappedPort, ACutRecordIsKeptByTheAdapterNotByTheComNumber) {
    const std::string adapter = "FTDIBUS\\VID_0403+PID_6001+A1B2C3A\\0000";
    struct Case {
        const char* reopened;
        std::map<std::string, std::string> adapters; // when it is opened again
        std::string received;                        // by the far end after the cut
    };
    const std::vector<Case> cases = {
        {"\\\\.\\com4", {{"COM4", adapter}}, "$<XY$"},
        {"COM9", {{"COM9", adapter}}, "$<XY$"},
        {"COM4", {{"COM4", "USB\\VID_067B&PID_2303\\5&1A2B3C4D&0&2"}}, "<XY$"},
        {"COM9", {}, "<XY$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reopened);
        FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
        driver.stallAfter = 101;
        FakeComm api(driver);
        api.adapters = {{"COM4", adapter}};
        TComPort port(api, api);
        CoderLink link(port, api);
        port.SetPort("COM4");
        port.Open();
        ASSERT_FALSE(link.Upload(UploadBytes).ok);
        port.Close();
        ASSERT_EQ(api.received.size(), 101u);

        api.StallAfter(std::nullopt);
        api.adapters = c.adapters;
        port.SetPort(c.reopened);
        port.Open();
        EXPECT_TRUE(link.Upload("<XY$").ok);
        EXPECT_EQ(api.received.substr(101), c.received);
    }
}

TEST(OverlappedPort, BoundedWaitOnAStalledLineEndsItsRequestAndDiscardsNothing) {
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable ? "cancellable" : "not cancellable");
        FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
        driver.stallAfter = 0;
        driver.cancellable = cancellable;
        Rig rig(driver);
        for (const char byte : std::string("abcde")) {
            ASSERT_EQ(rig.port.WriteStr(std::string(1, byte)), 1);
        }
        EXPECT_EQ(rig.port.OutputQueued(), 5);
        bool sent = true;
        const auto took = rig.Timed([&] { sent = rig.port.WaitUntilSent(milliseconds(300)); });
        EXPECT_FALSE(sent);
        EXPECT_LE(took, milliseconds(300) + Slack);
        // Its WaitCommEvent has come back before it returned.
        EXPECT_EQ(rig.api.Pending(), 0);
        EXPECT_EQ(rig.port.OutputQueued(), 5);
        EXPECT_TRUE(rig.api.purges.empty());

        // The close gives up on them after its own bound and counts what it threw away.
        std::optional<EComPort> failure;
        const auto closing = rig.Timed([&] {
            try {
                rig.port.Close();
            } catch (const EComPort& e) {
                failure = e;
            }
        });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), Kind::TimedOut);
        EXPECT_NE(std::string(failure->what()).find("still held 5 bytes"), std::string::npos)
            << failure->what();
        EXPECT_LE(closing, DrainTimeout + Slack);
        EXPECT_EQ(rig.api.purges, std::vector<DWORD>{PURGE_TXABORT | PURGE_TXCLEAR});
        EXPECT_EQ(rig.api.purgedBytes, 5u);
        EXPECT_FALSE(rig.port.Connected());
        EXPECT_EQ(rig.api.EventsOpen(), 0);
    }
}

TEST(OverlappedPort, WriteThatNeverComesBackIsCancelledAndTheCloseStillEnds) {
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable ? "cancellable" : "not cancellable");
        FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
        driver.writesHang = true;
        driver.cancellable = cancellable;
        Rig rig(driver);
        std::optional<EComPort> failure;
        const auto took = rig.Timed([&] {
            try {
                rig.port.WriteStr("<");
            } catch (const EComPort& e) {
                failure = e;
            }
        });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), Kind::TimedOut) << failure->what();
        EXPECT_GE(took, WriteTimeout(1));
        EXPECT_LE(took, WriteTimeout(1) + Slack);
        // A write that can be cancelled has come back before the port says anything.
        EXPECT_EQ(rig.api.Pending(), cancellable ? 0 : 1);

        // An upload gives up within its bound. Its start mark has not reached the line; a
        // driver that kept it when cancelled may still send it, so only there the record
        // counts as open.
        UploadOutcome outcome;
        const auto uploading = rig.Timed([&] { outcome = rig.link.Upload(UploadBytes); });
        EXPECT_FALSE(outcome.ok);
        EXPECT_LE(uploading, SendBound(UploadBytes.size()) + WriteTimeout(1) + Slack);
        EXPECT_EQ(outcome.recordOpen, !cancellable);
        EXPECT_TRUE(rig.api.received.empty());

        EXPECT_LE(rig.Timed([&] {
            try {
                rig.port.Close();
            } catch (const EComPort&) {
            }
        }),
                  2 * DrainTimeout + Slack);
        EXPECT_TRUE(rig.api.portClosed);
        // A request the driver never gave back keeps its event: the system may still set it.
        EXPECT_EQ(rig.api.eventsClosedWhilePending, 0);
        EXPECT_EQ(rig.api.EventsOpen(), rig.api.Pending());
    }
}

// A start mark that the driver kept when its write was cancelled goes out when the driver
// sends it after all: the record counts as open, and the next upload ends it with its "$"
// before its own start mark.
TEST(OverlappedPort, AStartMarkTheDriverKeptIsEndedBeforeTheNextUpload) {
    FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
    driver.writesHang = true;
    driver.cancellable = false;
    Rig rig(driver);
    const UploadOutcome cut = rig.link.Upload(UploadBytes);
    ASSERT_FALSE(cut.ok);
    ASSERT_TRUE(cut.error.has_value());
    EXPECT_EQ(cut.error->kind(), Kind::TimedOut);
    EXPECT_NE(std::string(cut.error->what()).find("may still go out"), std::string::npos)
        << cut.error->what();
    EXPECT_TRUE(cut.recordOpen);
    EXPECT_EQ(rig.link.OpenRecordPorts(), std::vector<std::string>{"COM4"});

    rig.api.WritesHang(false); // the driver sends what it kept
    const UploadOutcome next = rig.link.Upload(UploadBytes);
    ASSERT_TRUE(next.ok) << next.error->what();
    EXPECT_EQ(rig.api.received, "<$" + UploadBytes);
    EXPECT_TRUE(rig.link.OpenRecordPorts().empty());
}

// The handle's write time-outs are set (0 and 0 would mean none at all on Windows), so a
// write on a stalled line comes back at its time-out even from a driver that ignores
// CancelIoEx, and nothing is left pending behind the port's back.
TEST(OverlappedPort, TheHandlesWriteTimeOutsEndAStalledWriteTheDriverWillNotCancel) {
    FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
    driver.stallAfter = 0;
    driver.cancellable = false;
    Rig rig(driver);
    EXPECT_EQ(rig.api.timeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(rig.api.timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(rig.api.timeouts.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(rig.api.timeouts.WriteTotalTimeoutMultiplier,
              static_cast<DWORD>(WriteTimeoutPerByte.count()));
    EXPECT_EQ(rig.api.timeouts.WriteTotalTimeoutConstant,
              static_cast<DWORD>(WriteTimeoutPerCall.count()));

    const std::string full(FakeComm::DriverBuffer, 'q');
    ASSERT_EQ(rig.port.WriteStr(full), static_cast<int>(full.size()));
    std::optional<EComPort> failure;
    const auto took = rig.Timed([&] {
        try {
            rig.port.WriteStr("X");
        } catch (const EComPort& e) {
            failure = e;
        }
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), Kind::TimedOut) << failure->what();
    EXPECT_FALSE(failure->bytesStillHeld()) << failure->what();
    EXPECT_LE(took, WriteTimeout(1));
    EXPECT_EQ(rig.api.Pending(), 0) << "the write was left with the driver";
    EXPECT_EQ(rig.api.Queued(), full.size());
}

// A wait that fails inside the close (WAIT_FAILED: the system no longer knows the event)
// does not end the close early: the handle is closed, the failure is said, and requests
// not known to have come back keep their memory and their events.
TEST(OverlappedPort, ACloseWhoseWaitsFailClosesTheHandleAndKeepsWhatTheDriverMayHold) {
    FakeComm::Driver driver = Driver(true, TxEmpty::Reported);
    driver.writesHang = true;
    driver.cancellable = false;
    Rig rig(driver);
    EXPECT_THROW(rig.port.WriteStr("<"), EComPort); // kept aside by the port
    ASSERT_EQ(rig.api.Pending(), 1);

    rig.api.waitsFail = true;
    std::optional<EComPort> failure;
    try {
        rig.port.Close();
    } catch (const EComPort& e) {
        failure = e;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->systemReason().empty()) << failure->what();
    EXPECT_TRUE(rig.api.portClosed);
    EXPECT_FALSE(rig.port.Connected());
    EXPECT_EQ(rig.api.eventsClosedWhilePending, 0);

    // Opened again, the port works as before.
    rig.api.waitsFail = false;
    rig.api.WritesHang(false);
    rig.port.Open();
    EXPECT_TRUE(rig.link.Upload(UploadBytes).ok);
    EXPECT_NO_THROW(rig.port.Close());
}

// The port's device as every device is: under the shared contract, over the fake driver
// on the real clock.
class OpenablePort : public TComPort {
public:
    using TComPort::OpenDevice;
    using TComPort::TComPort;
};

// The port opens a device with the line it is handed: each setting reaches the driver's
// DCB as given, and one it has no value for is refused before the driver is set.
TEST(OverlappedPort, TheLineHandedToTheOpenIsTheLineSetOnTheDriver) {
    struct Case {
        LineSettings line;
        BYTE parity;
        BYTE stopBits;
        DWORD dtrControl;
        DWORD rtsControl;
    };
    for (const Case& c :
         {Case{CoderLine, NOPARITY, ONESTOPBIT, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE},
          Case{{9600, 7, true, 2, true, false, false, false},
               EVENPARITY,
               TWOSTOPBITS,
               DTR_CONTROL_DISABLE,
               RTS_CONTROL_HANDSHAKE},
          Case{{38400, 5, false, 1, false, true, true, true},
               NOPARITY,
               ONESTOPBIT,
               DTR_CONTROL_ENABLE,
               RTS_CONTROL_ENABLE}}) {
        SCOPED_TRACE(std::to_string(c.line.baudRate) + " " + std::to_string(c.line.dataBits));
        FakeComm api(FakeComm::Driver{});
        OpenablePort port(api, api);
        auto device = port.OpenDevice("COM4", c.line);
        ASSERT_TRUE(api.dcb.has_value());
        const DCB& dcb = *api.dcb;
        EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(c.line.baudRate));
        EXPECT_EQ(dcb.ByteSize, c.line.dataBits);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.fParity, c.line.parity ? 1u : 0u);
        EXPECT_EQ(dcb.StopBits, c.stopBits);
        EXPECT_EQ(dcb.fOutxCtsFlow, c.line.hardwareFlowControl ? 1u : 0u);
        EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
        EXPECT_EQ(dcb.fOutX, c.line.softwareFlowControl ? 1u : 0u);
        EXPECT_EQ(dcb.fInX, c.line.softwareFlowControl ? 1u : 0u);
        EXPECT_EQ(dcb.fDtrControl, c.dtrControl);
        EXPECT_EQ(dcb.fRtsControl, c.rtsControl);
        device->Close();
    }
    for (const LineSettings& refused : RefusedLines()) {
        FakeComm api(FakeComm::Driver{});
        OpenablePort port(api, api);
        const auto error = Failure([&] { port.OpenDevice("COM4", refused); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->action(), EComPort::Action::Configure) << error->what();
        EXPECT_FALSE(api.dcb.has_value());
        EXPECT_TRUE(api.portClosed) << "the refused open left its handle open";
    }
}

class FakeDriverRig {
public:
    FakeDriverRig() : m_api(FakeComm::Driver{}, FakeComm::Time::Real), m_port(m_api, m_api) {}
    std::unique_ptr<SerialDevice> Open() { return m_port.OpenDevice("COM4", CoderLine); }
    // The next `bytes` bytes off the line after those already read.
    std::string Arrived(std::size_t bytes, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_api.Received().size() < m_read + bytes &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string got = m_api.Received().substr(m_read, bytes);
        m_read += got.size();
        return got;
    }
    void StallLine(bool stalled) {
        m_api.StallAfter(stalled ? std::optional<std::size_t>(m_api.Received().size())
                                 : std::nullopt);
    }
    std::size_t DriverBuffer() const { return FakeComm::DriverBuffer; }

private:
    FakeComm m_api;
    OpenablePort m_port;
    std::size_t m_read = 0;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32PortOnFakeDriver, SerialDeviceContract,
                               ::testing::Types<FakeDriverRig>);

} // namespace
