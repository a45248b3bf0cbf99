// SPDX-License-Identifier: GPL-3.0-or-later
// The coder inside the program: its port keeps the device contract of the real ones, a whole
// upload through the upload engine arrives as the coder's events, and the demo window's
// lines say nothing a user could misread.

#include "sim/demo_log.h"
#include "sim/in_process_coder.h"

#include "core/coder_link.h"
#include "core/loader.h"
#include "core/wire.h"
#include "tests/support/serial_device_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = SimEvent::Kind;

namespace {

// Gives the typed contract suite a device and a view of the far end of the line: both come from
// the one coder held here, so a device's writes are checked against what that same coder received.
class InProcessRig {
public:
    std::unique_ptr<SerialDevice> Open() { return m_coder.Open("DEMO"); }
    // The next `bytes` bytes off the line after those already read.
    std::string Arrived(std::size_t bytes, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string all = m_coder.Received();
        // The wait is for the total, not for new bytes alone: with 3 bytes read before and 4 asked
        // for, it ends once the coder has 7, or at the deadline.
        while (all.size() < m_read + bytes && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            all = m_coder.Received();
        }
        std::string next = all.substr(m_read, bytes);
        // Advances by what was really returned. After a timeout `next` is shorter than asked,
        // possibly empty, and bytes that come late are left for the next call. The coder's record
        // must not shrink below m_read, or substr throws std::out_of_range.
        m_read += next.size();
        return next;
    }
    void StallLine(bool stalled) { m_coder.StallLine(stalled); }
    // The same 256 that m_coder is built with below; change the two together.
    std::size_t DriverBuffer() const { return 256; }

private:
    InProcessCoder m_coder{{256, 550ms}};
    std::size_t m_read = 0;
};

} // namespace

// InProcessCoder is only the prefix of the generated test names here; the type the suite runs on
// is InProcessRig.
INSTANTIATE_TYPED_TEST_SUITE_P(InProcessCoder, SerialDeviceContract,
                               ::testing::Types<InProcessRig>);

namespace {

// The port as the window has it: the shared skeleton over the coder's device.
class CoderPort : public SerialPortBase {
public:
    explicit CoderPort(InProcessCoder& coder)
        : SerialPortBase("DEMO", SystemClock()), m_coder(coder) {}
    ~CoderPort() override = default;

protected:
    // Passes the caller's line settings on to the coder, which is where the "line: 19200 8N1"
    // event in the upload test gets its values.
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                             const LineSettings& line) override {
        return m_coder.Open(name, line);
    }

private:
    // Held by reference, so the coder has to outlive the port; the upload test declares it first
    // and keeps the port in an inner scope.
    InProcessCoder& m_coder;
};

std::vector<std::string> Texts(const std::vector<SimEvent>& events) {
    std::vector<std::string> texts;
    for (const auto& e : events) {
        texts.push_back(e.text);
    }
    return texts;
}

} // namespace

TEST(InProcessCoder, AnUploadThroughTheEngineIsReadAsTheCoderReadsIt) {
    LoadState state;
    ASSERT_TRUE(ReadDataFile(CTCSS_SOURCE_SAMPLES "/sample-repeaters.uhf", state).ok());
    const std::string bytes = UploadBytes(CategoryId::UHF, state);

    InProcessCoder coder;
    std::vector<std::string> heard; // through the callback, on the coder's thread
    std::mutex heardMutex;
    coder.SetEventCallback([&](const SimEvent& e) {
        // The test body reads `heard` as well, so both sides take the mutex.
        std::lock_guard lock(heardMutex);
        heard.push_back(e.text);
    });
    {
        CoderPort port(coder);
        CoderLink link(port);
        port.Open();
        // Taken after the open, so that only the upload itself counts towards the elapsed time.
        const auto start = std::chrono::steady_clock::now();
        const UploadOutcome outcome = link.Upload(bytes);
        ASSERT_TRUE(outcome.ok) << (outcome.error ? outcome.error->what() : "");
        // The engine followed the driver's queue, which drains at the line's pace.
        EXPECT_GE(std::chrono::steady_clock::now() - start, LineTime(bytes.size()) - 2ms);
        // Sent once the upload has ended with its "$", so the "#" falls outside a record and is
        // reported as a close mark.
        link.SendCloseMark();
        port.Close();
        // The close is reported after everything sent before it, by the time it returns.
        std::lock_guard lock(heardMutex);
        // Stops the test here on an empty list, because back() on an empty vector is undefined.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "port closed");
    }
    EXPECT_EQ(coder.Received(), bytes + "#");
    // The start mark and the closing "$" are not data, hence the 2 taken off: an upload of 500
    // bytes would be reported as 498 data bytes.
    const std::vector<std::string> expected{"line: 19200 8N1, no flow control",
                                            "upload: UHF, " + std::to_string(bytes.size() - 2) +
                                                " data bytes, ended with $",
                                            "close mark: #", "port closed"};
    EXPECT_EQ(Texts(coder.Events()), expected);
    std::lock_guard lock(heardMutex);
    // The callback must have heard the same events as the stored list, in the same order, with
    // none missing or doubled.
    EXPECT_EQ(heard, expected);
}

TEST(InProcessCoder, ARecordLeftOpenIsCutShortAndItsClosingDollarReportedApart) {
    struct Case {
        const char* name;
        bool reopen; // closed and opened again, rather than left silent
        const char* cut;
    };
    for (const Case& c :
         {Case{"closed", true, "cut short (the line closed before the $)"},
          Case{"silent", false, "cut short (nothing arrived for 100 ms before the $)"}}) {
        SCOPED_TRACE(c.name);
        // The 100 ms is the silence after which an open record is given up; the "silent" case
        // expects the same number in its text.
        InProcessCoder coder({4096, 100ms});
        auto device = coder.Open("DEMO");
        // "<" opens a VHF record and "abc" is its data; without a "$" the record stays open.
        device->Write("<abc", 1s);
        ASSERT_TRUE(device->WaitUntilSent(1s));
        if (c.reopen) {
            // Closed explicitly before the new open: the assignment destroys the old device only
            // after Open has returned, and the coder refuses a second open while one is in use.
            device->Close();
            device = coder.Open("DEMO");
        } else {
            // The "$" below must not go out until the cut has been reported, or it would end the
            // record normally.
            ASSERT_TRUE(coder.WaitForEvents(1, 2s, Kind::Upload));
        }
        device->Write("$", 1s);
        ASSERT_TRUE(device->WaitUntilSent(1s));
        ASSERT_TRUE(coder.WaitForEvents(1, 2s, Kind::RecordClosed));
        const auto events = coder.Events();
        std::vector<SimEvent> records;
        for (const auto& e : events) {
            // Line and close events differ between the two cases, so only the record's own events
            // are compared.
            if (e.kind == Kind::Upload || e.kind == Kind::RecordClosed) {
                records.push_back(e);
            }
        }
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].text, std::string("upload: VHF, 3 data bytes, ") + c.cut);
        EXPECT_EQ(records[0].data, "abc");
        EXPECT_EQ(records[1].text, "record closed: $ after the cut-short VHF record");
    }
}

TEST(InProcessCoder, OnePortAtATimeAndAnOldDeviceStaysClosed) {
    InProcessCoder coder;
    auto first = coder.Open("DEMO");
    // A try block rather than EXPECT_THROW, because the exception's kind and port name are checked
    // too.
    try {
        coder.Open("DEMO");
        FAIL() << "a second open succeeded";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), EComPort::Kind::InUse);
        EXPECT_EQ(e.port(), "DEMO");
    }
    first->Close();
    auto second = coder.Open("DEMO");
    // The first device object still exists after its close, and must not reach the line that the
    // second now holds.
    EXPECT_THROW(first->Write("x", 100ms), EComPort);
    EXPECT_EQ(second->Write("#", 100ms).taken, 1u);
}

TEST(DemoLog, TheCloseIsSaidOnceAndNoLineIsShownWhileThePortIsClosed) {
    auto event = [](Kind kind) {
        SimEvent e;
        e.kind = kind;
        return e;
    };
    const SimEvent line = LineEvent({19200, 8, 'N', 1, false, false});
    // A different speed from `line`, so a wrongly listed restore would show as 38400 in the
    // failure.
    const SimEvent restored = LineEvent({38400, 8, 'N', 1, false, false});
    const SimEvent mark = event(Kind::CloseMark);
    const SimEvent closed = event(Kind::PortClosed);
    const std::string lineListed = "vonal: 19200 8N1, forgalomvezérlés nélkül";
    const std::string markListed = "záró jel: #";

    struct Step {
        std::optional<bool> portOpened; // the program's port, or else
        SimEvent event;                 // an event of the coder
        std::optional<std::string> listed;
    };
    // One log goes through all the steps, so their order matters. After the first close, the
    // restored settings yield the close line in place of their own text, and the PortClosed that
    // follows yields nothing; after the second close, PortClosed itself yields it.
    const std::vector<Step> steps{
        {std::nullopt, restored, std::nullopt}, // before the first open: nothing to say
        {true, {}, std::nullopt},
        {std::nullopt, line, lineListed},
        {std::nullopt, mark, markListed},
        {false, {}, std::nullopt},
        {std::nullopt, restored, "a port bezárult"}, // a pseudo-terminal's view of the close
        {std::nullopt, closed, std::nullopt},        // said already
        {std::nullopt, restored, std::nullopt},
        {true, {}, std::nullopt},
        {std::nullopt, line, lineListed},
        {false, {}, std::nullopt},
        {std::nullopt, closed, "a port bezárult"}, // the in-process coder's own report
        {std::nullopt, restored, std::nullopt},
    };
    DemoLog log;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].portOpened) {
            log.PortOpened(*steps[i].portOpened);
            continue;
        }
        // An empty optional means that the window adds no line for the event.
        EXPECT_EQ(log.Event(steps[i].event), steps[i].listed);
    }
    EXPECT_EQ(DemoLog::PortLine("DEMO"), "port: DEMO");
}

// The window lists each event in Hungarian, from the event's values; the terminal
// simulator's English text is not what it shows.
TEST(DemoLog, EachEventInTheWindowsWords) {
    auto upload = [](std::string data, SimEvent::Cut cut) {
        SimEvent e;
        e.kind = Kind::Upload;
        e.category = CategoryId::VHF;
        e.data = std::move(data);
        // Derived from the cut so that the two fields cannot contradict each other: only an upload
        // that was not cut has its "$".
        e.endedWithTerminator = cut == SimEvent::Cut::None;
        e.cut = cut;
        e.silence = cut == SimEvent::Cut::Silence ? 550ms : 0ms;
        // A decoy: a log that copied the event's text would fail each upload row.
        e.text = "upload: (the terminal's words)";
        return e;
    };
    SimEvent unknown = upload("ABC", SimEvent::Cut::None);
    unknown.lineKnown = false;
    SimEvent outside;
    outside.kind = Kind::Violation;
    outside.data = "A";
    // Copies the unexpected byte "A" (0x41) and adds a category, which alone moves the wording
    // from outside an upload to after a cut-short RH one.
    SimEvent afterCut = outside;
    afterCut.category = CategoryId::RH;
    SimEvent recordClosed;
    recordClosed.kind = Kind::RecordClosed;
    recordClosed.category = CategoryId::DV;
    SimEvent mark;
    mark.kind = Kind::CloseMark;
    mark.lineKnown = false;
    // The rows cover the edges of the wording: an upload with no data still lists 0 bytes, a speed
    // of 0 reads as unknown, and two kinds of flow control are joined in one phrase.
    const struct {
        SimEvent event;
        const char* listed;
    } cases[] = {
        {upload("ABC", SimEvent::Cut::None), "feltöltés: VHF, 3 adatbájt, „$” jellel lezárva"},
        {upload("A", SimEvent::Cut::LineGone),
         "megszakadt feltöltés: VHF, 1 adatbájt (a „$” előtt bezárult a vonal)"},
        {upload("", SimEvent::Cut::LineSetAgain),
         "megszakadt feltöltés: VHF, 0 adatbájt (a „$” előtt újra beállították a vonalat)"},
        {upload("AB", SimEvent::Cut::Silence),
         "megszakadt feltöltés: VHF, 2 adatbájt (a „$” előtt 550 ms-ig nem jött adat)"},
        {unknown, "feltöltés: VHF, 3 adatbájt, „$” jellel lezárva, a vonal beállítása ismeretlen"},
        {outside, "váratlan bájt: 0x41, feltöltésen kívül"},
        {afterCut, "váratlan bájt: 0x41 a megszakadt RH feltöltés után, a lezáró „$” előtt"},
        {recordClosed, "lezárás: „$” a megszakadt DV feltöltés után"},
        {mark, "záró jel: #, a vonal beállítása ismeretlen"},
        {LineEvent({0, 7, 'E', 2, true, true}),
         "vonal: (ismeretlen sebesség) 7E2, RTS/CTS és XON/XOFF forgalomvezérléssel"},
        {LineEvent({9600, 8, 'N', 1, true, false}), "vonal: 9600 8N1, RTS/CTS forgalomvezérléssel"},
        {LineEvent({9600, 8, 'N', 1, false, true}),
         "vonal: 9600 8N1, XON/XOFF forgalomvezérléssel"},
    };
    for (const auto& c : cases) {
        DemoLog log;
        // Each case gets a fresh log with its port opened, since a log whose port is closed does
        // not list the event's own line.
        log.PortOpened(true);
        EXPECT_EQ(log.Event(c.event), std::optional<std::string>(c.listed)) << c.event.text;
    }
}
