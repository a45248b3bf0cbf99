// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the coder link on stand-in drivers (what reaches the coder, what counts as sent),
// of records cut short, and of the upload runner's thread.

#include "core/coder_link.h"
#include "core/upload_runner.h"

#include "core/line_settings.h"
#include "tests/fakes/driver_port.h"
#include "tests/fakes/fakes.h"
#include "tests/support/far_end_records.h"
#include "tests/support/letters.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// One row of the table below: a driver and its line, and what the program can make of it.
struct DriverCase {
    const char* name;
    DriverPort::Mode mode;
    bool firstOk; // the first upload goes through
    bool lastOk;  // after the line has had ten seconds to move again, an upload goes through
    // The driver's count never says that a "$" has left, so a record it ended may be
    // ended again: a "$" outside a record is then the safe side.
    bool dollarInDoubt = false;
    // Data bytes of the first upload, which then has two bytes more on the line.
    std::size_t firstData = 1680;
};

using DriverCount = DriverPort::Count;
using Mode = DriverPort::Mode;
using std::chrono::milliseconds;

// Every driver met so far. The program sends an upload, retries it when it failed, gives
// the line ten seconds, closes the port with the close mark, opens it again under the same
// name and sends another upload and the close mark. Whatever the driver, what reaches the
// coder must never merge records, no count may run ahead of the bytes that arrived, and no
// step may outlast its bound.
TEST(CoderLinkOnDrivers, WhatReachesTheCoderStaysWholeOnEveryDriver) {
    const std::vector<DriverCase> cases = {
        {"exact count", Mode(), true, true},
        {"count always 0", Mode().Counting(DriverCount::AlwaysZero), true, true},
        {"count always 0, close drops the queue",
         Mode().Counting(DriverCount::AlwaysZero).DroppingAtClose(), true, true},
        {"count never reaches 0", Mode().Counting(DriverCount::NeverZero), false, false, true},
        {"count in whole 1280-byte buffers", Mode().Counting(DriverCount::Coarse), true, true},
        {"256-byte driver buffer", Mode().Holding(256), true, true},
        {"256-byte driver buffer, stalled from the start", Mode().Holding(256).StallingAfter(0),
         false, false},
        {"stalls after 200 bytes for good", Mode().StallingAfter(200), false, false},
        {"stalls after 200 bytes, moves again after 5 s", Mode().StallingAfter(200, 5s), false,
         true},
        {"one-byte buffer, stalls after the start mark, moves again after 3 s",
         Mode().Holding(1).StallingAfter(1, 3s), false, true},
        {"line at a third of its speed", Mode().SlowedBy(3), true, true},
        {"trickles a byte every 1.5 s", Mode().SlowedBy(2880), false, false},
        {"trickles a byte every second into a 256-byte buffer", Mode().Holding(256).SlowedBy(1920),
         false, false},
        {"count in whole buffers, 256-byte buffer, stalls after 600 bytes for 4 s",
         Mode().Counting(DriverCount::Coarse).Holding(256).StallingAfter(600, 4s), false, true},
        // A count of a whole buffer equals what an upload of exactly 1280 bytes wrote, so it
        // reads as "nothing left" wherever the line stopped.
        {"count in whole buffers, 1280-byte upload stalls after 1 byte for 5 s",
         Mode().Counting(DriverCount::Coarse).StallingAfter(1, 5s), false, true, false, 1278},
        {"count in whole buffers, 1280-byte upload stalls after 600 bytes for 5 s",
         Mode().Counting(DriverCount::Coarse).StallingAfter(600, 5s), false, true, false, 1278},
        {"count in whole buffers, 1280-byte upload stalls after 1279 bytes for 5 s",
         Mode().Counting(DriverCount::Coarse).StallingAfter(1279, 5s), false, true, false, 1278},
        {"count always 0, close drops the queue, line 1.5 % slow",
         Mode().Counting(DriverCount::AlwaysZero).DroppingAtClose().SlowedBy(1.015), true, true},
        {"count reads -1, close drops the queue, line 1.5 % slow",
         Mode().Counting(DriverCount::Negative).DroppingAtClose().SlowedBy(1.015), true, true},
        {"count one too high, its drain confirms", Mode().Counting(DriverCount::OverByOne), true,
         true},
        {"count one too high, stalls after the start mark for 5 s",
         Mode().Counting(DriverCount::OverByOne).StallingAfter(1, 5s), false, true},
        // The count sees nothing in the adapter; only the driver's drain knows the line stopped.
        {"count always 0, its drain waits for the line, stalls after 200 bytes for good",
         Mode().Counting(DriverCount::AlwaysZero).DrainingWithTheLine().StallingAfter(200), false,
         false},
        // A pause shorter than the drain time-out that ends more than that time into the drain.
        {"line at half its speed, stalls after 700 bytes for 1.5 s",
         Mode().SlowedBy(2).StallingAfter(700, 1500ms), true, true},
        // As the real drivers were seen: the hardware's buffer beyond the count (ch341's
        // chip, whose drain returns while it still sends; the 8250's FIFO and ftdi_sio's chip,
        // whose drains wait for the transmitter), flushes that discard nothing (cdc-acm,
        // ch341, ftdi_sio), which leave a record's own "$" to go out after a failure.
        {"ch341: 64-byte chip buffer, flush discards nothing",
         Mode().WithDeviceBuffer(64).FlushingNothing(), true, true},
        {"ch341: 64-byte chip buffer, flush discards nothing, stalls after 300 bytes for 5 s",
         Mode().WithDeviceBuffer(64).FlushingNothing().StallingAfter(300, 5s), false, true, true},
        {"8250: 16-byte FIFO, stalls after 300 bytes for good",
         Mode().WithDeviceBuffer(16).DrainingWithTheLine().StallingAfter(300), false, false},
        {"ftdi_sio: 128-byte chip buffer, flush discards nothing, stalls after 300 bytes for 5 s",
         Mode().WithDeviceBuffer(128).DrainingWithTheLine().FlushingNothing().StallingAfter(300,
                                                                                            5s),
         false, true, true},
        {"cdc-acm: whole buffers, flush discards nothing, stalls after 600 bytes for 5 s",
         Mode().Counting(DriverCount::Coarse).FlushingNothing().StallingAfter(600, 5s), false, true,
         true},
        // A driver that never counts, its adapter holding 16 bytes before its line (2 % slow)
        // takes them: uploads long and short end no earlier than the last byte arrives.
        {"count always 0, adapter holds 16 bytes, line 2 % slow, 5-byte upload",
         Mode().Counting(DriverCount::AlwaysZero).DelayedInTheAdapterBy(16).SlowedBy(1.02), true,
         true, false, 3},
        {"count always 0, adapter holds 16 bytes, line 2 % slow, 42-byte upload",
         Mode().Counting(DriverCount::AlwaysZero).DelayedInTheAdapterBy(16).SlowedBy(1.02), true,
         true, false, 40},
        {"count always 0, adapter holds 16 bytes, line 2 % slow, 1682-byte upload",
         Mode().Counting(DriverCount::AlwaysZero).DelayedInTheAdapterBy(16).SlowedBy(1.02), true,
         true},
    };

    const std::string second = ">" + Letters(300) + "$";
    // One step's bound: the send's own, the write that was running when it ran out, and the
    // engine's last look at the queue.
    const auto stepBound = [](std::size_t bytes) {
        return SendBound(bytes) + WriteTimeout(1) + milliseconds(10);
    };

    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = "<" + Letters(c.firstData) + "$";
        FakeClock clock;
        DriverPort port(clock, c.mode);
        CoderLink link(port, clock);

        // A driver that never counts leaves only the clock: its figures may run ahead of a
        // stalled line, never ahead of the line's own pace, and are then the most that left.
        const bool countless =
            c.mode.count == DriverCount::AlwaysZero || c.mode.count == DriverCount::Negative;
        const auto upload = [&](const std::string& bytes) {
            const bool recordOpen = !link.OpenRecordPorts().empty();
            // The upload's own bytes come after the "$" that ends an open record.
            const std::size_t firstWrite = port.written + (recordOpen ? 1 : 0);
            const auto start = clock.Now();
            std::size_t last = 0;
            const UploadOutcome outcome =
                link.Upload(bytes, [&](std::size_t left, std::size_t total) {
                    EXPECT_EQ(total, bytes.size());
                    EXPECT_GT(left, last);
                    if (countless) {
                        EXPECT_LE(left,
                                  LineBytesIn(std::chrono::duration_cast<std::chrono::microseconds>(
                                      clock.Now() - start)))
                            << "counted faster than the line";
                        // On a line that never stops the clock alone must not run ahead either.
                        if (!c.mode.stallAfter) {
                            EXPECT_LE(left, port.ArrivedOfWritesFrom(firstWrite))
                                << "counted a byte that had not reached the coder";
                        }
                    } else {
                        EXPECT_LE(left, port.ArrivedOfWritesFrom(firstWrite))
                            << "counted a byte that had not reached the coder";
                    }
                    last = left;
                });
            const auto took = clock.Now() - start;
            EXPECT_LE(took, stepBound(bytes.size()) + (recordOpen ? stepBound(1) : 0ms));
            if (outcome.left.byTimeOnly) {
                EXPECT_TRUE(countless) << "a count that read above 0 is more than the clock";
                EXPECT_GE(outcome.left.counted, port.ArrivedOfWritesFrom(firstWrite))
                    << "\"at most\" less than arrived";
            } else {
                EXPECT_LE(outcome.left.counted, port.ArrivedOfWritesFrom(firstWrite));
            }
            if (outcome.ok) {
                EXPECT_EQ(port.ArrivedOfWritesFrom(firstWrite), bytes.size())
                    << "done before every byte had reached the coder";
                EXPECT_GE(took, LineTime(bytes.size()));
                EXPECT_EQ(outcome.left.counted, bytes.size());
                EXPECT_EQ(last, bytes.size());
            }
            return outcome;
        };
        const auto closeMarkAndClose = [&] {
            const auto start = clock.Now();
            try {
                link.SendCloseMark();
            } catch (const EComPort&) {
            }
            EXPECT_LE(clock.Now() - start, 2 * stepBound(1));
            try {
                port.Close();
            } catch (const EComPort&) {
            }
        };

        port.Open();
        const UploadOutcome one = upload(first);
        EXPECT_EQ(one.ok, c.firstOk);
        if (!one.ok) {
            ASSERT_TRUE(one.error);
            upload(first); // at once, while the line may still stall
        }
        clock.SleepFor(10s);
        closeMarkAndClose();
        port.Open();
        EXPECT_EQ(upload(second).ok, c.lastOk);
        closeMarkAndClose();

        const std::string far = port.FarEnd();
        if (c.lastOk) {
            EXPECT_TRUE(far.ends_with(second + "#")) << far.size() << " bytes arrived";
        }
        const FarEndRecords records = ReadRecords(far, c.dollarInDoubt);
        EXPECT_EQ(records.fault, "");
        if (records.endsInside) {
            EXPECT_TRUE(!link.OpenRecordPorts().empty() && !c.dollarInDoubt)
                << "a record the coder is inside must be known as open";
        }
    }
}

// No count proves that the start mark stayed in the driver: the record counts as open, and
// a "$" that may reach the coder outside a record is the price.
TEST(CoderLinkOnDrivers, BytesAStalledDriverStillHeldAreNotCountedYetTheRecordCountsAsOpen) {
    FakeClock clock;
    DriverPort port(clock, Mode().Holding(256).StallingAfter(0));
    CoderLink link(port, clock);
    port.Open();

    const UploadOutcome outcome = link.Upload("<" + Letters(1680) + "$");

    ASSERT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), EComPort::Kind::TimedOut);
    EXPECT_EQ(outcome.left.counted, 0u);
    EXPECT_FALSE(outcome.left.byTimeOnly);
    EXPECT_TRUE(outcome.recordOpen);
    EXPECT_EQ(port.purged, 256u) << "what the driver held is thrown away, by the engine";
    EXPECT_THROW(link.SendCloseMark(), EComPort) << "the line is still stalled";
    EXPECT_EQ(port.written, 256u + 1u) << "a \"$\" first, and no close mark after it failed";
    EXPECT_EQ(port.FarEnd(), "");
}

// A driver that never counts, above an adapter buffer that neither its drain nor its flush
// reaches: an upload stopped at once leaves its first bytes there, still going out, so the
// record is open and the next send's line begins only behind them.
TEST(CoderLinkOnDrivers, AfterAStopTheNextUploadCountsFromWhereTheLineIsNotFromItsFirstWrite) {
    FakeClock clock;
    DriverPort port(clock, Mode().Counting(DriverCount::AlwaysZero).WithDeviceBuffer(64));
    CoderLink link(port, clock);
    port.Open();
    int asked = 0;
    link.SetStopCheck([&] { return ++asked > 53 ? std::string("stopped") : std::string(); });

    const UploadOutcome stopped = link.Upload("<" + Letters(1680) + "$");
    ASSERT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.left.counted, 0u) << "nothing could have left yet";
    EXPECT_TRUE(stopped.recordOpen) << "the start mark is still on its way";

    link.SetStopCheck({});
    const std::size_t firstWrite = port.written + 1; // after the "$" that ends that record
    std::size_t counted = 0;
    const std::string next = ">" + Letters(300) + "$";
    const UploadOutcome outcome = link.Upload(next, [&](std::size_t left, std::size_t) {
        EXPECT_LE(left, port.ArrivedOfWritesFrom(firstWrite))
            << "counted a byte still behind the earlier ones";
        counted = left;
    });
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(counted, next.size());
    EXPECT_EQ(port.FarEnd(), "<" + Letters(52) + "$" + next);
}

// A fake clock on which the program is stopped once (Ctrl-Z, then fg) for `stop`, during its
// `stopAt`th sleep.
class StoppingClock : public FakeClock {
public:
    StoppingClock(int stopAt, std::chrono::milliseconds stop) : m_stopAt(stopAt), m_stop(stop) {}
    void SleepFor(std::chrono::milliseconds duration) override {
        FakeClock::SleepFor(duration);
        if (++m_sleeps == m_stopAt) {
            now += m_stop;
        }
    }

private:
    int m_stopAt;
    std::chrono::milliseconds m_stop;
    int m_sleeps = 0;
};

// The driver goes on while the program is stopped, longer than the whole send may take:
// what it says after the stop decides, never the time the program did not run. A line that
// has stalled still fails, within its bound and the stop.
TEST(CoderLinkOnDrivers, TimeTheProgramWasStoppedIsNoEvidence) {
    struct Case {
        const char* name;
        DriverPort::Mode mode;
        int stopAt; // with a large buffer every sleep is the drain's
        bool ok;
    };
    const Case cases[] = {
        {"stopped in the drain, the count reads 0 after it", Mode(), 20, true},
        {"stopped at the drain's end", Mode(), 140, true},
        {"stopped in the drain, a count of whole buffers", Mode().Counting(DriverCount::Coarse), 20,
         true},
        {"stopped while the writes wait for room", Mode().Holding(64), 100, true},
        {"stopped in the drain of a stalled line", Mode().StallingAfter(300), 20, false},
    };
    constexpr auto stop = 10s;
    const std::string bytes = "<" + Letters(1332) + "$";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoppingClock clock(c.stopAt, stop);
        DriverPort port(clock, c.mode);
        CoderLink link(port, clock);
        port.Open();

        const auto start = clock.Now();
        const UploadOutcome outcome = link.Upload(bytes);
        EXPECT_LE(clock.Now() - start, SendBound(bytes.size()) + WriteTimeout(1) + stop + 10ms);
        EXPECT_EQ(outcome.ok, c.ok) << (outcome.error ? outcome.error->what() : "");
        EXPECT_EQ(outcome.recordOpen, !c.ok);
        if (c.ok) {
            EXPECT_EQ(outcome.left.counted, bytes.size());
            link.SendCloseMark();
            EXPECT_EQ(port.FarEnd(), bytes + "#") << "a \"$\" after a whole record";
        }
    }
}

// A driver port whose program falls behind after the `at`th byte: it does not run for
// `pause` (starved of the processor), less than would count as not having run at all.
class FallingBehindPort : public DriverPort {
public:
    FallingBehindPort(FakeClock& clock, Mode mode, std::size_t at, milliseconds pause)
        : DriverPort(clock, mode), m_clock(clock), m_at(at), m_pause(pause) {}
    int WriteStr(std::string_view bytes) override {
        const int taken = DriverPort::WriteStr(bytes);
        if ((m_writes += bytes.size()) == m_at) {
            m_clock.now += m_pause;
        }
        return taken;
    }

private:
    FakeClock& m_clock;
    std::size_t m_at;
    milliseconds m_pause;
    std::size_t m_writes = 0;
};

// While the program does not write, the line has nothing to carry: the bytes written after
// a pause leave that much later. A driver that counts nothing and drops what it holds at
// the close must be given that time too, or the close cuts the record's end off.
TEST(CoderLinkOnDrivers, ALineLeftIdleByTheProgramEndsThatMuchLater) {
    const std::string bytes = "<" + Letters(1332) + "$";
    for (const auto count : {DriverCount::AlwaysZero, DriverCount::Negative}) {
        for (const auto pause : {20ms, 300ms, 900ms}) {
            for (const std::size_t at : {std::size_t{1}, std::size_t{700}, bytes.size() - 1}) {
                SCOPED_TRACE(std::to_string(pause.count()) + " ms after byte " +
                             std::to_string(at) +
                             (count == DriverCount::AlwaysZero ? ", count 0" : ", count -1"));
                FakeClock clock;
                FallingBehindPort port(clock, Mode().Counting(count).DroppingAtClose(), at, pause);
                CoderLink link(port, clock);
                port.Open();
                const UploadOutcome outcome = link.Upload(bytes);
                ASSERT_TRUE(outcome.ok) << outcome.error->what();
                link.SendCloseMark();
                port.Close();
                EXPECT_EQ(port.droppedAtClose, 0u);
                EXPECT_EQ(port.FarEnd(), bytes + "#");
            }
        }
    }
}

// A port whose driver sends at once: what was written has left.
class CutRecordTest : public ::testing::Test {
protected:
    EventLog log;
    CutRecordTest() { port.clock = &clock; }
    FakeComPort port{log};
    FakeClock clock;
    CoderLink link{port, clock};
};

TEST_F(CutRecordTest, AFailureCountsWhatLeftAndLeavesTheRecordOpenOnThatPortOnly) {
    port.Open();
    port.failWritesAfter = 10; // start mark and nine data bytes, the tenth fails
    UploadOutcome outcome = link.Upload("<ABCDEFGHIJKLMN$");
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.left.counted, 10u);
    EXPECT_TRUE(outcome.recordOpen);
    EXPECT_EQ(link.OpenRecordPorts(), std::vector<std::string>{"COM1"});
    port.failWritesAfter.reset();

    // Another device: nothing of the cut record concerns it.
    port.Close();
    port.SetPort("COM7");
    port.Open();
    ASSERT_TRUE(link.Upload(">Z$").ok);
    EXPECT_EQ(port.Received("COM7"), ">Z$");

    // Back on the first one: the record is ended before anything else.
    port.Close();
    port.SetPort("COM1");
    port.Open();
    link.SendCloseMark();
    EXPECT_EQ(port.Received("COM1"), "<ABCDEFGHI$#");
    EXPECT_EQ(link.OpenRecordPorts(), std::vector<std::string>{});
}

// The write after the start mark fails at once, before the line could have carried a byte:
// the driver took the start mark all the same, and may have sent it.
TEST_F(CutRecordTest, AStartMarkAloneOpensTheRecord) {
    port.clock = nullptr;
    port.Open();
    port.failWritesAfter = 1;
    const UploadOutcome outcome = link.Upload("<ABC$");
    ASSERT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.recordOpen);
    port.failWritesAfter.reset();

    link.SendCloseMark();
    EXPECT_EQ(port.Received("COM1"), "<$#");
}

TEST_F(CutRecordTest, ARecordThatCannotBeEndedKeepsTheNextUploadOff) {
    port.Open();
    port.failWritesAfter = 2;
    ASSERT_FALSE(link.Upload("[ABC$").ok);
    port.failWritesAfter = 0; // the line stays down

    const UploadOutcome retry = link.Upload("[ABC$");

    EXPECT_FALSE(retry.ok);
    EXPECT_TRUE(retry.recordOpen);
    EXPECT_EQ(port.Received("COM1"), "[A") << "no start mark went out into the open record";
    EXPECT_EQ(link.OpenRecordPorts(), std::vector<std::string>{"COM1"});
}

// The window's event queue, kept by the test: posted calls run when the test says.
class PostQueue {
public:
    void Post(std::function<void()> call) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_changed.notify_all();
    }
    // Runs the calls posted so far, waiting up to `timeout` for the first one.
    bool RunPosted(std::chrono::milliseconds timeout) {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, timeout, [this] { return !m_calls.empty(); })) {
                return false;
            }
            calls.swap(m_calls);
        }
        for (auto& call : calls) {
            call();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

TEST(ThreadedUploadRunnerTest, ReportsOnTheWindowsThreadWithTheLastCountBeforeTheEnd) {
    EventLog log;
    FakeComPort port(log);
    port.Open();
    CoderLink link(port);
    PostQueue window;
    ThreadedUploadRunner runner(link, [&](std::function<void()> call) { window.Post(call); });
    const std::string bytes = "<" + std::string(500, 'q') + "$";

    std::vector<std::size_t> counts;
    std::optional<UploadOutcome> ended;
    bool runningAtEnd = true;
    runner.Start(
        bytes, [&](std::size_t left, std::size_t) { counts.push_back(left); },
        [&](const UploadOutcome& outcome) {
            ended = outcome;
            runningAtEnd = runner.Running();
        });
    EXPECT_TRUE(runner.Running());
    while (!ended && window.RunPosted(10s)) {
    }

    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->ok);
    EXPECT_FALSE(runningAtEnd);
    EXPECT_FALSE(runner.Running());
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), bytes.size());
    EXPECT_EQ(port.Received("COM1"), bytes);

    // A second upload on the same runner.
    ended.reset();
    runner.Start("]$", {}, [&](const UploadOutcome& outcome) { ended = outcome; });
    while (!ended && window.RunPosted(10s)) {
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(port.Received("COM1"), bytes + "]$");
}

TEST(ThreadedUploadRunnerTest, CallsStillQueuedWhenTheRunnerGoesAreDropped) {
    EventLog log;
    FakeComPort port(log);
    port.Open();
    CoderLink link(port);
    PostQueue window;
    bool called = false;
    {
        ThreadedUploadRunner runner(link, [&](std::function<void()> call) { window.Post(call); });
        runner.Start(
            "<AB$", [&](std::size_t, std::size_t) { called = true; },
            [&](const UploadOutcome&) { called = true; });
    } // waits for the worker
    EXPECT_EQ(port.Received("COM1"), "<AB$");
    EXPECT_TRUE(window.RunPosted(1s));
    EXPECT_FALSE(called);
}

} // namespace
