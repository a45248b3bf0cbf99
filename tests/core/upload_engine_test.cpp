// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/upload_engine.h"
#include "core/upload_runner.h"

#include "core/line_settings.h"
#include "tests/fakes/fakes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A port on a real line's pace: the driver takes every byte at once, and its queue empties
// at 19200 baud (ten bits a byte) by the fake clock.
class PacedPort : public FakeComPort {
public:
    PacedPort(EventLog& log, FakeClock& clock) : FakeComPort(log), m_clock(clock) {}

    int WriteStr(std::string_view bytes) override {
        Drain();
        const int n = FakeComPort::WriteStr(bytes);
        m_queue += n;
        return n;
    }
    int OutputQueued() override {
        Drain();
        return m_queue;
    }
    void PurgeOutput() override {
        purged += m_queue;
        m_queue = 0;
    }
    // Bytes that have really gone out on the line so far.
    std::size_t LeftNow() {
        Drain();
        return static_cast<std::size_t>(writeCalls - m_queue - purged);
    }

    int purged = 0;
    bool stuck = false; // the line stops: nothing leaves the queue

private:
    void Drain() {
        const auto now = m_clock.Now();
        if (stuck) {
            m_last = now;
            return;
        }
        constexpr auto byteTime = std::chrono::microseconds(10'000'000 / 19200);
        while (m_queue > 0 && now - m_last >= byteTime) {
            --m_queue;
            m_last += byteTime;
        }
        if (m_queue == 0) {
            m_last = now;
        }
    }

    FakeClock& m_clock;
    int m_queue = 0;
    std::chrono::steady_clock::time_point m_last{};
};

struct Report {
    std::size_t left;
    std::size_t trulyLeft;
};

class UploadEngineTest : public ::testing::Test {
protected:
    EventLog log;
    FakeClock clock;
    PacedPort port{log, clock};
    CoderLink link{port, clock};
};

TEST_F(UploadEngineTest, CountsOnlyBytesThatLeftAndEndsWhenTheQueueIsEmpty) {
    port.Open();
    const std::string bytes = "<" + std::string(1899, 'x') + "$";
    std::vector<Report> reports;
    const auto started = clock.Now();

    const UploadOutcome outcome = link.Upload(bytes, [&](std::size_t left, std::size_t total) {
        EXPECT_EQ(total, bytes.size());
        reports.push_back({left, port.LeftNow()});
    });

    ASSERT_TRUE(outcome.ok) << (outcome.error ? outcome.error->what() : "");
    EXPECT_EQ(outcome.left, bytes.size());
    EXPECT_FALSE(outcome.recordOpen);
    EXPECT_EQ(port.Received("COM1"), bytes);
    EXPECT_EQ(port.writeCalls, static_cast<int>(bytes.size()));
    // Done only once the line has carried every byte: about a second at 19200 baud.
    EXPECT_EQ(port.OutputQueued(), 0);
    EXPECT_GE(clock.Now() - started, 980ms);
    ASSERT_FALSE(reports.empty());
    std::size_t previous = 0;
    for (const Report& r : reports) {
        EXPECT_LE(r.left, r.trulyLeft) << "a byte was counted before it left";
        EXPECT_GT(r.left, previous);
        previous = r.left;
    }
    EXPECT_EQ(reports.back().left, bytes.size());
    EXPECT_GT(reports.size(), 100u) << "the count runs while the line empties the queue";
}

TEST_F(UploadEngineTest, AQueueThatStopsShrinkingFailsAndIsThrownAway) {
    port.Open();
    const std::string bytes = "]" + std::string(50, 'y') + "$";
    port.stuck = true;

    const UploadOutcome outcome = link.Upload(bytes);

    ASSERT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), EComPort::Kind::TimedOut);
    EXPECT_NE(std::string(outcome.error->what()).find("did not leave"), std::string::npos)
        << outcome.error->what();
    EXPECT_EQ(port.purged, static_cast<int>(bytes.size()));
    EXPECT_EQ(outcome.left, 0u); // nothing left the driver, and nothing will
    EXPECT_FALSE(outcome.recordOpen) << "the start mark never reached the coder";
}

// A port whose driver sends at once: what was written has left.
class CutRecordTest : public ::testing::Test {
protected:
    EventLog log;
    FakeComPort port{log};
    FakeClock clock;
    CoderLink link{port, clock};
};

TEST_F(CutRecordTest, AFailureCountsWhatLeftAndLeavesTheRecordOpenOnThatPortOnly) {
    port.Open();
    port.failWritesAfter = 10; // start mark and nine data bytes, the tenth fails
    UploadOutcome outcome = link.Upload("<ABCDEFGHIJKLMN$");
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.left, 10u);
    EXPECT_TRUE(outcome.recordOpen);
    EXPECT_EQ(link.OpenRecordPort(), "COM1");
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
    EXPECT_EQ(link.OpenRecordPort(), "");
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
    EXPECT_EQ(link.OpenRecordPort(), "COM1");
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
