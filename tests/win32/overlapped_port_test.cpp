// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port on drivers that Wine cannot show (tests/win32/fake_comm.h): under the
// engine, over every behaviour of the shared driver table (tests/support/driver_behaviour.h)
// that a Win32 driver can show; each of its waits, in an upload and in a close, ends within
// its bound, whatever the driver does with its count, EV_TXEMPTY and requests that never
// come back; and a record cut short is known as open.

#include "core/coder_link.h"
#include "core/line_settings.h"
#include "tests/support/driver_behaviour.h"
#include "tests/support/port_failure.h"
#include "tests/support/records.h"
#include "tests/support/refused_lines.h"
#include "tests/support/serial_device_contract.h"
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
using std::chrono::milliseconds;

namespace {

// How long the port may take beyond a bound to cancel what was pending and see it back.
constexpr milliseconds Slack{500};

const std::string UploadBytes = std::string("<").append(300, 'd').append("$");

struct Rig {
    explicit Rig(DriverBehaviour driver = {}, FakeComm::Requests requests = {})
        : api(driver, requests), port(api, api), link(port, api) {
        port.SetPort("COM4");
        port.Open();
    }
    // Runs `call` and returns how long it took on the driver's clock.
    template <typename Call> milliseconds Timed(Call call) {
        const auto start = api.Now();
        call();
        return std::chrono::duration_cast<milliseconds>(api.Now() - start);
    }
    // Closes the port and returns how long that took; what it said of a failure goes to
    // `failure`.
    milliseconds TimedClose(std::optional<EComPort>& failure) {
        return Timed([&] {
            try {
                port.Close();
            } catch (const EComPort& e) {
                failure = e;
            }
        });
    }
    FakeComm api;
    TComPort port;
    CoderLink link;
};

// The port's "all sent" is an empty count (and, from a driver that reports it, EV_TXEMPTY):
// Windows has no drain of its own, and an EV_TXEMPTY may come while bytes are still
// queued. A count that never reads 0 is never confirmed, however honest the rest of it.
bool ConfirmedOnWin32(const NamedBehaviour& row) {
    return row.confirms && row.driver.count != QueueCount::NeverZero &&
           row.driver.count != QueueCount::OverByOne;
}

// Every driver behaviour a Win32 driver can show, under the port and the engine: an upload
// on a line that never stops, then one on a line that stalls after 100 of its bytes (where
// the driver can tell it), one more once the line moves again, and the close mark. Whatever
// the driver, what reaches the far end stays whole and never merges records, the count never
// runs ahead of what arrived ("at most" only from a driver that does not count), every step
// keeps its bound, and the upload is confirmed exactly where the driver can say that it went.
TEST(OverlappedPortOnDrivers, WhatReachesTheFarEndStaysWholeOnEveryDriver) {
    for (const NamedBehaviour& row : DriverBehaviours) {
        if ((row.models & OnFakeComm) == 0) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const bool confirms = ConfirmedOnWin32(row);
        Rig rig(row.driver);
        EXPECT_NE(rig.api.openFlags & FILE_FLAG_OVERLAPPED, 0u);
        EXPECT_EQ(rig.api.openShare, 0u);

        // One upload with its checks; `stalled`: the line may stop under it.
        const auto upload = [&](const std::string& bytes, bool stalled) {
            const bool recordOpen = !rig.link.OpenRecordPorts().empty();
            // The upload's own bytes come after what the driver still holds and the "$" that
            // ends an open record.
            const std::size_t from =
                rig.api.received.size() + rig.api.Queued() + (recordOpen ? 1 : 0);
            const auto arrived = [&] {
                return rig.api.received.size() - std::min(rig.api.received.size(), from);
            };
            const auto start = rig.api.Now();
            std::size_t last = 0;
            UploadOutcome outcome;
            const auto took = rig.Timed([&] {
                outcome = rig.link.Upload(bytes, [&](std::size_t left, std::size_t total) {
                    EXPECT_EQ(total, bytes.size());
                    EXPECT_GT(left, last);
                    // Without a count only the clock speaks: on a stalled line it may run
                    // ahead of the far end, never ahead of the line's own pace.
                    if (row.counts || !stalled) {
                        EXPECT_LE(left, arrived()) << "counted a byte that had not arrived";
                    }
                    EXPECT_LE(left,
                              LineBytesIn(std::chrono::duration_cast<std::chrono::microseconds>(
                                  rig.api.Now() - start)))
                        << "counted faster than the line";
                    last = left;
                });
            });
            EXPECT_LE(took, SendBound(bytes.size()) + WriteTimeout(1) + Slack +
                                (recordOpen ? SendBound(1) + WriteTimeout(1) : milliseconds(0)));
            if (outcome.left.byTimeOnly) {
                EXPECT_FALSE(row.counts) << "a count that read above 0 is more than the clock";
                EXPECT_GE(outcome.left.counted, arrived()) << "\"at most\" less than arrived";
            } else {
                EXPECT_LE(outcome.left.counted, arrived());
                if (!row.counts && !outcome.ok) {
                    EXPECT_EQ(outcome.left.counted, 0u) << "the clock's figure given as counted";
                }
            }
            if (outcome.ok) {
                EXPECT_EQ(rig.api.received.substr(from), bytes)
                    << "done before every byte had reached the far end";
                EXPECT_GE(took, LineTime(bytes.size()));
                if (!recordOpen) {
                    EXPECT_LE(took, SendBound(bytes.size()));
                }
                EXPECT_EQ(outcome.left.counted, bytes.size());
                EXPECT_EQ(last, bytes.size());
            } else if (!outcome.error) {
                ADD_FAILURE() << "a failure without its error";
            } else {
                EXPECT_EQ(outcome.error->kind(), Kind::TimedOut) << outcome.error->what();
                EXPECT_TRUE(outcome.recordOpen);
                EXPECT_EQ(rig.link.OpenRecordPorts(), std::vector<std::string>{"COM4"});
                // What the driver still held was thrown away, pending writes and all.
                EXPECT_EQ(rig.api.purges.back(), static_cast<DWORD>(PURGE_TXABORT | PURGE_TXCLEAR));
                if (!row.driver.flushDiscardsNothing) {
                    EXPECT_EQ(rig.api.Queued(), 0u);
                }
            }
            // No request is left pending between sends, and no wait was longer than a write's.
            EXPECT_EQ(rig.api.Pending(), 0);
            EXPECT_LE(rig.api.longestWait, WriteTimeout(1));
            return outcome;
        };

        EXPECT_EQ(upload(UploadBytes, false).ok, confirms);
        if (confirms) {
            EXPECT_TRUE(rig.api.purges.empty()) << "a confirmed upload threw bytes away";
        }

        // A stalled line: a count stands still above 0 on it, and a driver without a count
        // tells it by the EV_TXEMPTY it reported before. One that reports it early or never
        // has nothing to tell it by: the line's time confirms the upload.
        if (row.counts || row.driver.txEmpty == TxEmpty::Reported) {
            const bool recordOpen = !rig.link.OpenRecordPorts().empty();
            rig.api.StallAfter(rig.api.received.size() + rig.api.Queued() + (recordOpen ? 1 : 0) +
                               100);
            const UploadOutcome cut = upload(UploadBytes, true);
            EXPECT_FALSE(cut.ok);
            if (row.driver.count == QueueCount::Exact) {
                EXPECT_EQ(cut.left.counted, 100u);
            }
            // Nothing is left to wait for, unless the purge discarded nothing: the close is
            // quick where the count can say so, and the port opens again.
            std::optional<EComPort> closing;
            const auto took = rig.TimedClose(closing);
            if (confirms && !row.driver.flushDiscardsNothing) {
                EXPECT_LE(took, Slack);
                EXPECT_FALSE(closing.has_value()) << closing->what();
            }
            EXPECT_LE(took, DrainTimeout + Slack);
            EXPECT_EQ(rig.api.EventsOpen(), 0);
            rig.port.Open();
        }

        rig.api.StallAfter(std::nullopt);
        const std::string second = ">" + std::string(80, 'e') + "$";
        EXPECT_EQ(upload(second, false).ok, confirms);
        try {
            rig.link.SendCloseMark();
        } catch (const EComPort& e) {
            EXPECT_FALSE(confirms) << e.what();
        }
        std::optional<EComPort> closing;
        EXPECT_LE(rig.TimedClose(closing), DrainTimeout + Slack);
        EXPECT_EQ(rig.api.EventsOpen(), 0);

        // The far end: records whole, one after the other. A driver whose count never reads
        // 0 never says that a "$" went, and a purge that discards nothing lets a cut
        // record's own "$" go out after all: a "$" may then come again outside a record.
        // What the driver still holds after the close has a second to reach it.
        const bool dollarInDoubt = !confirms || row.driver.flushDiscardsNothing;
        rig.api.SleepFor(std::chrono::seconds(1));
        const std::string& farEnd = rig.api.Received();
        if (confirms) {
            EXPECT_FALSE(closing.has_value()) << closing->what();
            EXPECT_TRUE(farEnd.ends_with(second + "#")) << farEnd;
        }
        const RecordReading records = ReadRecords(farEnd, dollarInDoubt);
        EXPECT_EQ(records.fault, "") << farEnd;
        if (records.insideRecord) {
            EXPECT_TRUE(!rig.link.OpenRecordPorts().empty() && !dollarInDoubt)
                << "a record the far end is inside must be known as open";
        }
    }
}

TEST(OverlappedPort, EarlyTxEmptyDoesNotEndTheWaitWhileTheDriverStillHoldsBytes) {
    Rig rig({.txEmpty = TxEmpty::Early});
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(rig.port.WriteStr("x"), 1);
    }
    EXPECT_EQ(rig.port.OutputQueued(), 50);
    EXPECT_TRUE(rig.port.WaitUntilSent(DrainTimeout));
    EXPECT_EQ(rig.api.Queued(), 0u);
    EXPECT_EQ(rig.api.received, std::string(50, 'x'));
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
        FakeComm api;
        api.StallAfter(101);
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
        Rig rig({}, {.cancellable = cancellable});
        rig.api.StallAfter(0);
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
        const auto closing = rig.TimedClose(failure);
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
        Rig rig({}, {.writesHang = true, .cancellable = cancellable});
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

        std::optional<EComPort> closing;
        EXPECT_LE(rig.TimedClose(closing), 2 * DrainTimeout + Slack);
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
    Rig rig({}, {.writesHang = true, .cancellable = false});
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
    Rig rig({}, {.cancellable = false});
    rig.api.StallAfter(0);
    EXPECT_EQ(rig.api.timeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(rig.api.timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(rig.api.timeouts.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(rig.api.timeouts.WriteTotalTimeoutMultiplier,
              static_cast<DWORD>(WriteTimeoutPerByte.count()));
    EXPECT_EQ(rig.api.timeouts.WriteTotalTimeoutConstant,
              static_cast<DWORD>(WriteTimeoutPerCall.count()));

    const std::string full(rig.api.Buffer(), 'q');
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
    Rig rig({}, {.writesHang = true, .cancellable = false});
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
        FakeComm api;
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
        FakeComm api;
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
    FakeDriverRig() : m_api({}, {}, FakeComm::Time::Real), m_port(m_api, m_api) {}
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
    std::size_t DriverBuffer() const { return m_api.Buffer(); }

private:
    FakeComm m_api;
    OpenablePort m_port;
    std::size_t m_read = 0;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32PortOnFakeDriver, SerialDeviceContract,
                               ::testing::Types<FakeDriverRig>);

} // namespace
