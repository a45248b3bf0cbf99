// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port's skeleton (core/serial_port_base.h) on a scripted device and a clock of
// the test's own: the close's drain and its flush, renaming, the write's time-out. The
// platforms' devices are tested beneath an emulated driver (tests/qt/serial, tests/win32).

#include "core/serial_port_base.h"

#include "core/drain_stall.h"
#include "core/line_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Kind = EComPort::Kind;

namespace {

class ManualClock : public IClock {
public:
    std::chrono::steady_clock::time_point Now() override { return m_now; }
    void SleepFor(std::chrono::milliseconds duration) override { m_now += duration; }
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_now = m_start;
};

// What the port's devices did, in order, and what the port announced.
struct DeviceLog {
    std::vector<std::string> calls;
    std::chrono::milliseconds closedAt{-1}; // on the test's clock, by the last Close()
    std::vector<bool> changes;
    bool Has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// A device whose queue count follows a script on the test's clock: each step holds a count
// for a while; after the last step the count stays.
class ScriptedDevice : public SerialDevice {
public:
    struct Step {
        int queued;
        std::chrono::milliseconds lasts;
    };

    ScriptedDevice(std::string name, ManualClock& clock, DeviceLog& log, std::vector<Step> script)
        : m_name(std::move(name)), m_clock(clock), m_log(log), m_script(std::move(script)),
          m_opened(clock.Elapsed()) {}

    Written Write(std::string_view bytes, std::chrono::milliseconds) override {
        m_log.calls.push_back("write " + std::string(bytes));
        return {takes < 0 ? bytes.size() : static_cast<std::size_t>(takes), takes >= 0};
    }
    int OutputQueued() override {
        if (++m_reads == stoppedAtRead) {
            // The program was stopped (Ctrl-Z) just before this read, while the line ran on.
            m_clock.SleepFor(stoppedFor);
        }
        if (gone || (goneAfterWait && m_waited)) {
            throw EComPort(Kind::DeviceGone, m_name, EComPort::Action::Write,
                           "the device is no longer available");
        }
        if (m_discarded && !flushesNothing) {
            return 0;
        }
        auto at = m_clock.Elapsed() - m_opened;
        for (const Step& step : m_script) {
            if (at < step.lasts) {
                return step.queued;
            }
            at -= step.lasts;
        }
        return m_script.empty() ? 0 : m_script.back().queued;
    }
    void PurgeOutput() override {
        m_log.calls.push_back("discard " + std::to_string(OutputQueued()));
        m_discarded = true;
    }
    // A drain that confirms returns once the script's count reaches 0, or at once when it
    // never does (a count that stops above 0); one that does not confirm waits its bound.
    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        m_log.calls.push_back("wait");
        m_waited = true;
        if (!confirms) {
            m_clock.SleepFor(bound);
            return false;
        }
        auto at = m_clock.Elapsed() - m_opened;
        std::chrono::milliseconds until{0};
        for (const Step& step : m_script) {
            if (step.queued == 0) {
                break;
            }
            until += step.lasts;
        }
        if (m_discarded || m_script.empty() || m_script.back().queued != 0 || until <= at) {
            return true;
        }
        if (until - at > bound) {
            m_clock.SleepFor(bound);
            return false;
        }
        m_clock.SleepFor(until - at);
        return true;
    }
    void Close() override {
        m_log.calls.push_back("close " + m_name);
        m_log.closedAt = m_clock.Elapsed();
    }
    std::string CloseUnsent(std::chrono::milliseconds bound) override {
        if (!keepsTheLine) {
            return SerialDevice::CloseUnsent(bound);
        }
        m_log.calls.push_back("close unsent " + m_name + " within " +
                              std::to_string(bound.count()));
        return "the line was kept";
    }

    int takes = -1; // bytes a write takes before its time-out runs out; -1: all
    bool confirms = true;
    bool gone = false;
    bool goneAfterWait = false; // the device goes while the driver waits for it
    bool flushesNothing = false;
    bool keepsTheLine = false; // a close with bytes queued is told apart
    int stoppedAtRead = 0;     // the count's read (from 1) before which the program was stopped
    std::chrono::milliseconds stoppedFor{};

private:
    int m_reads = 0;
    bool m_waited = false;
    std::string m_name;
    ManualClock& m_clock;
    DeviceLog& m_log;
    std::vector<Step> m_script;
    std::chrono::milliseconds m_opened;
    bool m_discarded = false;
};

class ScriptedPort : public SerialPortBase {
public:
    ScriptedPort(ManualClock& clock, DeviceLog& log)
        : SerialPortBase("COM1", clock), log(log), m_clock(clock) {
        SetConnectionListener([&log](bool connected) { log.changes.push_back(connected); });
    }

    std::vector<ScriptedDevice::Step> script; // for the next device opened
    DeviceLog& log;
    ScriptedDevice* device = nullptr; // the one open now

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                             const LineSettings&) override {
        if (name == "missing") {
            throw EComPort(Kind::NotFound, name, EComPort::Action::Open, "there is no such port");
        }
        log.calls.push_back("open " + name);
        auto opened = std::make_unique<ScriptedDevice>(name, m_clock, log, script);
        device = opened.get();
        return opened;
    }

private:
    ManualClock& m_clock;
};

// A port open on a device that follows `script`, whose drain confirms or not.
struct OpenPort {
    OpenPort(std::vector<ScriptedDevice::Step> script, bool confirms) {
        port.script = std::move(script);
        port.Open();
        port.device->confirms = confirms;
    }
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port{clock, log};
};

template <typename Action> std::optional<EComPort> Failure(Action&& action) {
    try {
        action();
    } catch (const EComPort& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SerialPortBase, TheCloseWaitsWhileTheQueueMovesAndFlushesWhatStopsMoving) {
    struct Case {
        const char* what;
        std::vector<ScriptedDevice::Step> script;
        std::optional<int> discarded; // what the close threw away, if anything
        bool confirms = false;        // the driver's drain says everything has gone
    };
    const std::vector<Case> cases{
        {"empty at once", {}, std::nullopt, true},
        // Every change comes within the drain time-out of the one before, though all of them
        // together take far longer: the clock starts again at each change.
        {"a trickle",
         {{4, 1500ms}, {3, 1500ms}, {2, 1500ms}, {1, 1500ms}, {0, 0ms}},
         std::nullopt,
         true},
        {"a stall after some progress", {{9, 500ms}, {7, 0ms}}, 7},
        // A count that only moves in whole buffers is the driver's count: it is what goes.
        {"a coarse count that never moves", {{1280, 0ms}}, 1280},
        // A count that stops above 0 while the driver says everything has gone is no stall.
        {"a count stuck at 1 whose drain confirms", {{5, 100ms}, {1, 0ms}}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPort open(c.script, c.confirms);
        auto& [clock, log, port] = open;
        const auto error = Failure([&] { port.Close(); });
        EXPECT_FALSE(port.Connected());
        EXPECT_EQ(log.changes, (std::vector<bool>{true, false}));
        EXPECT_TRUE(log.Has("close COM1"));
        if (!c.discarded) {
            EXPECT_FALSE(error) << error->what();
            EXPECT_TRUE(log.Has("wait")) << "the driver was not asked to confirm";
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::TimedOut);
        EXPECT_EQ(error->action(), EComPort::Action::Close);
        const std::string count = std::to_string(*c.discarded) + " bytes";
        EXPECT_NE(std::string(error->what()).find("still held " + count), std::string::npos)
            << error->what();
        // The driver was asked, then what it held was counted before the flush, flushed
        // once, before the device closed.
        ASSERT_GE(log.calls.size(), 4u);
        EXPECT_EQ(log.calls.front(), "open COM1");
        EXPECT_EQ(log.calls[1], "wait");
        EXPECT_EQ(
            std::vector<std::string>(log.calls.end() - 2, log.calls.end()),
            (std::vector<std::string>{"discard " + std::to_string(*c.discarded), "close COM1"}));
        EXPECT_LE(clock.Elapsed(), 2 * DrainTimeout + 50ms) << "a close that waits on and on";
    }
}

// Set back now, bytes still queued would leave at another rate: only a close whose every
// byte is known to have left closes plainly; the others keep the coder's line and bound the
// driver's own closing wait, and a flush that threw nothing away is said so.
TEST(SerialPortBase, OnlyACloseThatSentEverythingMaySetTheDeviceBack) {
    struct Case {
        const char* what;
        std::vector<ScriptedDevice::Step> script;
        bool confirms;
        bool flushesNothing;
        bool gone;
        bool plain;       // closed with Close()
        const char* says; // in the failure, if any
    };
    const std::vector<Case> cases{
        {"drained", {{5, 100ms}, {0, 0ms}}, true, false, false, true, nullptr},
        {"a stall the flush empties",
         {{7, 0ms}},
         false,
         false,
         false,
         false,
         "they were discarded"},
        {"a stall the flush does not empty",
         {{7, 0ms}},
         false,
         true,
         false,
         false,
         "the driver's flush discarded nothing (it still counted 7 bytes)"},
        {"an empty count the driver does not confirm",
         {},
         false,
         false,
         false,
         false,
         "did not confirm"},
        {"the device gone", {{7, 0ms}}, false, false, true, true, "no longer available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPort open(c.script, c.confirms);
        auto& [clock, log, port] = open;
        port.device->flushesNothing = c.flushesNothing;
        port.device->gone = c.gone;
        port.device->keepsTheLine = true;
        const auto error = Failure([&] { port.Close(); });
        EXPECT_FALSE(port.Connected());
        EXPECT_EQ(log.calls.back(),
                  c.plain ? std::string("close COM1")
                          : "close unsent COM1 within " + std::to_string(ClosingBound.count()));
        if (!c.says) {
            EXPECT_FALSE(error) << error->what();
            continue;
        }
        ASSERT_TRUE(error);
        const std::string what = error->what();
        EXPECT_NE(what.find(c.says), std::string::npos) << what;
        EXPECT_EQ(what.find("the line was kept") != std::string::npos, !c.plain) << what;
    }
}

// A driver's drain that does not wait for its hardware's own buffer (ch341): the close comes
// no earlier than a slow line has carried that buffer; one whose drain does wait, at once.
// A drain that ends because the device went is no confirmation.
TEST(SerialPortBase, TheCloseWaitsForWhatTheHardwareHoldsWhereTheDrainDoesNotSeeIt) {
    struct Case {
        bool drainSees;
        std::string written;
        std::size_t held; // what the hardware may still hold when the driver confirms
    };
    for (const Case& c : {Case{false, std::string(100, 'h'), 64}, Case{false, "abc", 3},
                          Case{false, "", 0}, Case{true, std::string(100, 'h'), 0}}) {
        SCOPED_TRACE(std::to_string(c.written.size()) + " bytes written, the drain " +
                     (c.drainSees ? "sees" : "does not see") + " the buffer");
        ManualClock clock;
        DeviceLog log;
        ScriptedPort port(clock, log);
        port.Open();
        port.device->SetDriver({"chip", 64, c.drainSees});
        if (!c.written.empty()) {
            port.WriteStr(c.written);
        }
        port.Close();
        EXPECT_EQ(log.closedAt, std::chrono::ceil<std::chrono::milliseconds>(AtSlowRate(c.held)));
    }
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port(clock, log);
    port.Open();
    port.device->goneAfterWait = true;
    const auto error = Failure([&] { port.Close(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::DeviceGone) << error->what();
    EXPECT_FALSE(port.Connected());
}

// Time the program did not run (Ctrl-Z, then fg) says nothing of the driver: a count that
// stood still across it is no stall, and the close goes on to send everything.
TEST(SerialPortBase, TheCloseDoesNotCountTimeTheProgramDidNotRunAsAStall) {
    OpenPort open({{5, 3100ms}, {0, 0ms}}, true);
    auto& [clock, log, port] = open;
    port.device->stoppedAtRead = 2;
    port.device->stoppedFor = 3000ms;
    const auto error = Failure([&] { port.Close(); });
    EXPECT_FALSE(error) << error->what();
    EXPECT_FALSE(log.Has("discard 5"));
    EXPECT_GE(log.closedAt, 3100ms);
}

TEST(SerialPortBase, ACloseFlushesWhenTheDriverDoesNotConfirmAnEmptyQueue) {
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port(clock, log);
    port.Open();
    port.device->confirms = false;
    const auto error = Failure([&] { port.Close(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut);
    EXPECT_NE(std::string(error->what()).find("did not confirm"), std::string::npos)
        << error->what();
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"open COM1", "wait", "discard 0", "close COM1"}));
    EXPECT_FALSE(port.Connected());
}

TEST(SerialPortBase, AVanishedDeviceIsClosedAndTheCloseSaysWhatWasLost) {
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port(clock, log);
    port.script = {{5, 0ms}};
    port.Open();
    port.device->gone = true;
    const auto error = Failure([&] { port.Close(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::DeviceGone);
    EXPECT_EQ(error->action(), EComPort::Action::Close);
    EXPECT_NE(std::string(error->what()).find("anything still queued was lost"), std::string::npos)
        << error->what();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(log.changes, (std::vector<bool>{true, false}));
}

TEST(SerialPortBase, AWriteThatTimesOutSaysWhatWasNotTakenAndDiscardsNothing) {
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port(clock, log);
    port.Open();
    EXPECT_EQ(port.WriteStr("ab"), 2);
    port.device->takes = 1;
    const auto error = Failure([&] { port.WriteStr("xyz"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut);
    EXPECT_NE(std::string(error->what()).find("timed out after 1300 ms; 2 bytes were not sent"),
              std::string::npos)
        << error->what();
    EXPECT_FALSE(log.Has("discard 0"));
    EXPECT_TRUE(port.Connected());
}

TEST(SerialPortBase, RenamingAnOpenPortClosesItAndOpensTheNewName) {
    ManualClock clock;
    DeviceLog log;
    ScriptedPort port(clock, log);
    port.SetPort("COM3"); // closed: only the name changes
    EXPECT_TRUE(log.calls.empty());
    port.Open();
    port.SetPort("COM3");
    port.SetPort("COM4");
    EXPECT_EQ(port.Port(), "COM4");
    EXPECT_EQ(log.changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"open COM3", "wait", "close COM3", "open COM4"}));

    const auto error = Failure([&] { port.SetPort("missing"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::NotFound);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), "missing");
}

TEST(SerialPortBase, DestroyingAnOpenPortDrainsFlushesAndClosesItSilently) {
    ManualClock clock;
    DeviceLog log;
    {
        ScriptedPort port(clock, log);
        port.script = {{3, 0ms}};
        port.Open();
        port.device->confirms = false;
    }
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"open COM1", "wait", "discard 3", "close COM1"}));
    EXPECT_EQ(log.changes, std::vector<bool>{true}) << "a port being destroyed announced";
}

} // namespace

// The no-progress rule both drains keep: the clock runs only while the count stands still
// above 0, the driver is asked after a little while for the rest of DrainTimeout, and then
// the bytes count as stuck.
TEST(DrainStall, RunsWhileTheCountStandsStillAboveZero) {
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    DrainStall stall;
    stall.Note(10, t0);
    EXPECT_FALSE(stall.DriverBound(t0 + 19ms));
    EXPECT_EQ(stall.DriverBound(t0 + 20ms), DrainTimeout - 20ms);
    EXPECT_FALSE(stall.Stuck(t0 + DrainTimeout - 1ms));
    // A count that moves starts the clock again; one that stays does not.
    stall.Note(9, t0 + 1500ms);
    stall.Note(9, t0 + 1600ms);
    EXPECT_FALSE(stall.Stuck(t0 + DrainTimeout + 1400ms));
    EXPECT_TRUE(stall.Stuck(t0 + DrainTimeout + 1500ms));
    EXPECT_FALSE(stall.DriverBound(t0 + DrainTimeout + 1500ms));
    // An empty (or nonsense) count is never stuck.
    for (const int queued : {0, -1}) {
        DrainStall empty;
        empty.Note(queued, t0);
        EXPECT_FALSE(empty.Stuck(t0 + 1h));
        EXPECT_FALSE(empty.DriverBound(t0 + 1h));
    }
}
