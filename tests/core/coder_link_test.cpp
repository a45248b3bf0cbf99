// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the coder link on stand-in drivers (what reaches the coder, what counts as sent),
// of records cut short, and of the upload runner's thread.

#include "core/coder_link.h"
#include "core/upload_runner.h"

#include "core/line_settings.h"
#include "tests/support/driver_port.h"
#include "tests/support/fakes.h"
#include "tests/support/letters.h"
#include "tests/support/records.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace std::chrono_literals;

namespace {

using std::chrono::milliseconds;

// A line beneath the driver, and what uploads over it come to on a driver that confirms.
struct LineCase {
    const char* name;
    DriverLine line;
    bool passes;   // the first upload goes through
    bool recovers; // after the line has had ten seconds to move again, an upload goes through
};

// The lines every driver is run over.
const LineCase Lines[] = {
    {"a line that never stops", {}, true, true},
    {"line 1.5 % slow", {.slowdown = 1.015}, true, true},
    {"line at a third of its speed", {.slowdown = 3}, true, true},
    {"stalled from the start", {.stallAfter = 0}, false, false},
    {"stalls after 200 bytes for good", {.stallAfter = 200}, false, false},
    {"stalls after the start mark, moves again after 3 s",
     {.stallAfter = 1, .stallFor = 3s},
     false,
     true},
    {"stalls after 300 bytes, moves again after 5 s",
     {.stallAfter = 300, .stallFor = 5s},
     false,
     true},
    {"stalls after 600 bytes, moves again after 4 s",
     {.stallAfter = 600, .stallFor = 4s},
     false,
     true},
    {"trickles a byte every second", {.slowdown = 1920}, false, false},
};

// Whether the program can tell what the line does beneath this driver. A stall, or a line
// slower than the program allows for, shows only in a count or a drain that sees the line;
// what the hardware holds past the drain's sight is given the time of the slowest line
// allowed for.
bool ShowsTheLine(const NamedBehaviour& row, const DriverLine& line) {
    const bool slow = line.slowdown * (100 - SlowLinePercent) > 100;
    if (slow) {
        return row.counts && (row.driver.hardwareBuffer == 0 || row.driver.drainSeesHardware);
    }
    return !line.stallAfter || row.ShowsAStall();
}

// One run of the table below: a driver and its line.
struct DriverCase {
    std::string name;
    NamedBehaviour row;
    LineCase line;
    // Data bytes of the first upload, which then has two bytes more on the line.
    std::size_t firstData = 1680;

    bool FirstOk() const { return row.confirms && line.passes; }
    bool LastOk() const { return row.confirms && line.recovers; }
    // The line goes on carrying bytes after a failure.
    bool Carries() const { return !line.line.stallAfter || line.line.stallFor; }
    bool DollarInDoubt() const { return !FirstOk() && Carries() && row.RecordEndInDoubt(); }
};

std::vector<DriverCase> DriverCases() {
    std::vector<DriverCase> cases;
    for (const NamedBehaviour& row : DriverBehaviours) {
        if ((row.models & OnDriverPort) == 0) {
            continue;
        }
        for (const LineCase& line : Lines) {
            if (ShowsTheLine(row, line.line)) {
                cases.push_back({std::string(row.name) + ", " + line.name, row, line});
            }
        }
    }
    // A pause shorter than the drain time-out that ends more than that time into the drain.
    cases.push_back({"exact count, line at half its speed, stalls after 700 bytes for 1.5 s",
                     Behaviour("exact count"),
                     {"", {.stallAfter = 700, .stallFor = 1500ms, .slowdown = 2}, true, true}});
    // A count of a whole buffer equals what an upload of exactly 1280 bytes wrote, so it
    // reads as "nothing left" wherever the line stopped.
    const NamedBehaviour& coarse = Behaviour("count in whole buffers");
    for (const std::size_t at : {1, 600, 1279}) {
        cases.push_back({"count in whole buffers, 1280-byte upload stalls after " +
                             std::to_string(at) + " bytes for 5 s",
                         coarse,
                         {"", {.stallAfter = at, .stallFor = 5s}, false, true},
                         CoarseCountUnit - 2});
    }
    NamedBehaviour coarseSmall = coarse;
    coarseSmall.driver.buffer = 256;
    cases.push_back({"count in whole buffers, 256-byte buffer, stalls after 600 bytes for 4 s",
                     coarseSmall,
                     {"", {.stallAfter = 600, .stallFor = 4s}, false, true}});
    // A driver that never counts, its adapter holding 16 bytes before its line (2 % slow)
    // takes them: uploads long and short end no earlier than the last byte arrives.
    for (const std::size_t data : {3, 40, 1680}) {
        cases.push_back({"count always 0, adapter holds 16 bytes, line 2 % slow, " +
                             std::to_string(data + 2) + "-byte upload",
                         Behaviour("count always 0"),
                         {"", {.slowdown = 1.02, .adapterDelay = 16}, true, true},
                         data});
    }
    return cases;
}

// Every driver met so far, over every line. The program sends an upload, retries it when it
// failed, gives the line ten seconds, closes the port with the close mark, opens it again
// under the same name and sends another upload and the close mark. Whatever the driver, what
// reaches the coder must never merge records, no count may run ahead of the bytes that
// arrived, and no step may outlast its bound.
TEST(CoderLinkOnDrivers, WhatReachesTheCoderStaysWholeOnEveryDriver) {
    const std::string second = ">" + Letters(300) + "$";
    // One step's bound: the send's own, the write that was running when it ran out, and the
    // engine's last look at the queue.
    const auto stepBound = [](std::size_t bytes) {
        return SendBound(bytes) + WriteTimeout(1) + milliseconds(10);
    };

    for (const DriverCase& c : DriverCases()) {
        SCOPED_TRACE(c.name);
        std::string first = "<";
        first += Letters(c.firstData);
        first += '$';
        FakeClock clock;
        DriverPort port(clock, c.row.driver, c.line.line);
        CoderLink link(port, clock);

        // A driver that never counts leaves only the clock: its figures may run ahead of a
        // stalled line, never ahead of the line's own pace, and are then the most that left.
        const bool countless = !c.row.counts;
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
                        if (!c.line.line.stallAfter) {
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
        EXPECT_EQ(one.ok, c.FirstOk());
        if (!one.ok) {
            ASSERT_TRUE(one.error);
            upload(first); // at once, while the line may still stall
        }
        clock.SleepFor(10s);
        closeMarkAndClose();
        port.Open();
        EXPECT_EQ(upload(second).ok, c.LastOk());
        closeMarkAndClose();

        const std::string far = port.FarEnd();
        if (c.LastOk()) {
            EXPECT_TRUE(far.ends_with(second + "#")) << far.size() << " bytes arrived";
        }
        const RecordReading records = ReadRecords(far, c.DollarInDoubt());
        EXPECT_EQ(records.fault, "") << far.size() << " bytes arrived";
        if (records.insideRecord) {
            EXPECT_FALSE(link.OpenRecordPorts().empty())
                << "a record the coder is inside must be known as open";
            EXPECT_FALSE(c.line.recovers) << "the line moved again, and no record was ended";
        }
    }
}

// A named driver of the table is one the program knows by that name, with the bytes its
// hardware holds beyond the count and whether its drain waits for them.
TEST(CoderLinkOnDrivers, TheTablesNamedDriversAreTheProgramsKnownOnes) {
    for (const NamedBehaviour& row : DriverBehaviours) {
        if (row.driver.driverName.empty()) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const SerialDriver known = KnownSerialDriver(row.driver.driverName);
        EXPECT_EQ(known.uncounted, row.driver.hardwareBuffer);
        if (known.uncounted > 0) {
            EXPECT_EQ(known.drainSeesUncounted, row.driver.drainSeesHardware);
        }
    }
}

// No count proves that the start mark stayed in the driver: the record counts as open, and
// a "$" that may reach the coder outside a record is the price.
TEST(CoderLinkOnDrivers, BytesAStalledDriverStillHeldAreNotCountedYetTheRecordCountsAsOpen) {
    FakeClock clock;
    DriverPort port(clock, {.buffer = 256}, {.stallAfter = 0});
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
    DriverPort port(clock, {.count = QueueCount::Zero, .hardwareBuffer = 64});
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
        DriverBehaviour driver;
        DriverLine line;
        int stopAt; // with a large buffer every sleep is the drain's
        bool ok;
    };
    const Case cases[] = {
        {"stopped in the drain, the count reads 0 after it", {}, {}, 20, true},
        {"stopped at the drain's end", {}, {}, 140, true},
        {"stopped in the drain, a count of whole buffers",
         {.count = QueueCount::Coarse},
         {},
         20,
         true},
        {"stopped while the writes wait for room", {.buffer = 64}, {}, 100, true},
        {"stopped in the drain of a stalled line", {}, {.stallAfter = 300}, 20, false},
    };
    constexpr auto stop = 10s;
    const std::string bytes = "<" + Letters(1332) + "$";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoppingClock clock(c.stopAt, stop);
        DriverPort port(clock, c.driver, c.line);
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
    FallingBehindPort(FakeClock& clock, DriverBehaviour driver, std::size_t at, milliseconds pause)
        : DriverPort(clock, driver), m_clock(clock), m_at(at), m_pause(pause) {}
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
    for (const auto count : {QueueCount::Zero, QueueCount::Negative}) {
        for (const auto pause : {20ms, 300ms, 900ms}) {
            for (const std::size_t at : {std::size_t{1}, std::size_t{700}, bytes.size() - 1}) {
                SCOPED_TRACE(std::to_string(pause.count()) + " ms after byte " +
                             std::to_string(at) +
                             (count == QueueCount::Zero ? ", count 0" : ", count -1"));
                FakeClock clock;
                FallingBehindPort port(clock, {.count = count, .closeDrops = true}, at, pause);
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
