// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the simulated coder: its parser on tables of byte streams, and the simulator on a
// pseudo-terminal (line settings, records cut short, the far end closing and reopening).

#include "sim/coder_parser.h"
#include "sim/simulated_coder.h"
#include "tests/support/letters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = SimEvent::Kind;
using Cut = SimEvent::Cut;

namespace {

constexpr auto Deadline = 5s;
// The settings every byte of the parser's tables went out at.
const SimLine Coder{19200, 8, 'N', 1, false, false};

// What a test expects of one event; Line events are left out of the comparisons.
struct Expected {
    Kind kind;
    std::optional<CategoryId> category;
    std::string data;
    bool ended = false;
    Cut cut = Cut::None;
};

bool operator==(const SimEvent& ev, const Expected& ex) {
    return ev.kind == ex.kind && ev.category == ex.category && ev.data == ex.data &&
           ev.endedWithTerminator == ex.ended && ev.cut == ex.cut;
}

std::ostream& operator<<(std::ostream& os, const Expected& ex) {
    return os << "kind " << static_cast<int>(ex.kind) << " data \"" << ex.data << "\" ended "
              << ex.ended << " cut " << static_cast<int>(ex.cut);
}

std::vector<SimEvent> WithoutLine(const std::vector<SimEvent>& events) {
    std::vector<SimEvent> out;
    for (const auto& ev : events) {
        if (ev.kind != Kind::Line) {
            out.push_back(ev);
        }
    }
    return out;
}

void ExpectEvents(const std::vector<SimEvent>& actual, const std::vector<Expected>& expected) {
    std::string texts;
    for (const auto& ev : actual) {
        texts += "\n  " + ev.text;
    }
    ASSERT_EQ(actual.size(), expected.size()) << "events:" << texts;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(actual[i] == expected[i])
            << "event " << i << ": " << actual[i].text << ", expected " << expected[i];
    }
}

Expected Upload(CategoryId c, std::string data) {
    return {Kind::Upload, c, std::move(data), true};
}
Expected CutShort(CategoryId c, std::string data, Cut why) {
    return {Kind::Upload, c, std::move(data), false, why};
}
Expected RecordClosed(CategoryId c) {
    return {Kind::RecordClosed, c, "", false};
}
Expected Close() {
    return {Kind::CloseMark, std::nullopt, "", false};
}
Expected Violation(char byte, std::optional<CategoryId> afterCut = std::nullopt) {
    return {Kind::Violation, afterCut, std::string(1, byte), false};
}

struct StreamCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> events; // the events once the line has closed
};

std::vector<StreamCase> StreamCases() {
    using C = CategoryId;
    return {
        {"EveryStartMark",
         "<A$>B$[C$]D$",
         {Upload(C::VHF, "A"), Upload(C::UHF, "B"), Upload(C::RH, "C"), Upload(C::DV, "D")}},
        {"EmptyUpload", "]$", {Upload(C::DV, "")}},
        {"CloseMarkAfterUpload", "<AB$#", {Upload(C::VHF, "AB"), Close()}},
        {"HashInsideUploadIsData", "<a#b$", {Upload(C::VHF, "a#b")}},
        {"StartMarksInsideUploadAreData", "[<>[]x$", {Upload(C::RH, "<>[]x")}},
        {"BytesOutsideUploadAreViolations",
         "A<x$\n",
         {Violation('A'), Upload(C::VHF, "x"), Violation('\n')}},
        {"DollarOutsideUploadIsViolation", "$#", {Violation('$'), Close()}},
        {"NullAndHighBytesAreData",
         std::string("<\0\xff\r\n$", 6),
         {Upload(C::VHF, std::string("\0\xff\r\n", 4))}},
        {"UnfinishedUploadReportedAtClose",
         "#>abc",
         {Close(), CutShort(C::UHF, "abc", Cut::LineGone)}},
    };
}

class ParserTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ParserTable, WholeStreamAndByteByByteAgree) {
    const auto& c = GetParam();
    CoderParser whole;
    auto events = whole.Feed(c.bytes, Coder);
    if (auto last = whole.Finish()) {
        events.push_back(*last);
    }
    ExpectEvents(events, c.events);

    CoderParser bytewise;
    std::vector<SimEvent> split;
    for (char b : c.bytes) {
        auto evs = bytewise.Feed(std::string_view(&b, 1), Coder);
        split.insert(split.end(), evs.begin(), evs.end());
    }
    if (auto last = bytewise.Finish()) {
        split.push_back(*last);
    }
    ExpectEvents(split, c.events);
    for (const auto& ev : split) {
        EXPECT_TRUE(ev.lineKnown && ev.line == Coder) << ev.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ParserTable, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record cut short, then what the program sends next. "|" in `bytes` is where the cut
// comes (a "|" is never sent in these cases).
struct CutCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> events;
};

class CutTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTable, CutShortRecordStaysCutShort) {
    const auto& c = GetParam();
    CoderParser p;
    std::vector<SimEvent> events;
    std::string_view rest = c.bytes;
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        auto evs = p.Feed(rest.substr(0, bar), Coder);
        events.insert(events.end(), evs.begin(), evs.end());
        if (bar == std::string_view::npos) {
            break;
        }
        if (auto ev = p.CutShort(Cut::Silence, 550ms)) {
            events.push_back(*ev);
        }
        rest.remove_prefix(bar + 1);
    }
    ExpectEvents(events, c.events);
    EXPECT_FALSE(p.InUpload());
}

INSTANTIATE_TEST_SUITE_P(
    Records, CutTable,
    ::testing::Values(
        CutCase{"ClosingDollar",
                "<AB|$",
                {CutShort(CategoryId::VHF, "AB", Cut::Silence), RecordClosed(CategoryId::VHF)}},
        CutCase{"ClosedThenRetriedWhole",
                "[AB|$[ABCD$#",
                {CutShort(CategoryId::RH, "AB", Cut::Silence), RecordClosed(CategoryId::RH),
                 Upload(CategoryId::RH, "ABCD"), Close()}},
        // The program must close the record first; what it sent instead is still read as it
        // was meant, so the retry shows.
        CutCase{"RetryWithoutDollar",
                ">AB|>ABCD$",
                {CutShort(CategoryId::UHF, "AB", Cut::Silence), Violation('>', CategoryId::UHF),
                 Upload(CategoryId::UHF, "ABCD")}},
        CutCase{
            "CloseMarkWithoutDollar",
            "]x|#",
            {CutShort(CategoryId::DV, "x", Cut::Silence), Violation('#', CategoryId::DV), Close()}},
        CutCase{"EmptyRecordCut",
                "<|$",
                {CutShort(CategoryId::VHF, "", Cut::Silence), RecordClosed(CategoryId::VHF)}},
        CutCase{"SecondCutWithoutRecordIsNothing",
                "<A||$",
                {CutShort(CategoryId::VHF, "A", Cut::Silence), RecordClosed(CategoryId::VHF)}},
        CutCase{"OnlyOneDollarClosesIt",
                "<A|$$",
                {CutShort(CategoryId::VHF, "A", Cut::Silence), RecordClosed(CategoryId::VHF),
                 Violation('$')}},
        CutCase{"NoRecordOpenNothingToCut",
                "<A$|#|$",
                {Upload(CategoryId::VHF, "A"), Close(), Violation('$')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoderParser, EventTexts) {
    CoderParser p;
    auto events = p.Feed(std::string("<") + std::string(1899, 'x') + "$#A]z", Coder);
    events.push_back(p.Finish().value());
    auto more = p.Feed("$[", Coder);
    events.insert(events.end(), more.begin(), more.end());
    events.push_back(p.CutShort(Cut::LineSetAgain).value());
    more = p.Feed("x", Coder);
    events.insert(events.end(), more.begin(), more.end());
    more = p.Feed("<ab", Coder);
    events.insert(events.end(), more.begin(), more.end());
    events.push_back(p.CutShort(Cut::Silence, 550ms).value());
    more = p.Feed("$#", std::nullopt);
    events.insert(events.end(), more.begin(), more.end());

    std::vector<std::string> texts;
    for (const auto& ev : events) {
        texts.push_back(ev.text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "upload: VHF, 1899 data bytes, ended with $",
                  "close mark: #",
                  "violation: unexpected byte 0x41 outside an upload",
                  "upload: DV, 1 data byte, cut short (the line closed before the $)",
                  "record closed: $ after the cut-short DV record",
                  "upload: RH, 0 data bytes, cut short (the line settings were set again before "
                  "the $)",
                  "violation: unexpected byte 0x78 after the cut-short RH record, before its "
                  "closing $",
                  "violation: unexpected byte 0x78 outside an upload",
                  "upload: VHF, 2 data bytes, cut short (nothing arrived for 550 ms before the $)",
                  "record closed: $ after the cut-short VHF record, line settings unknown",
                  "close mark: #, line settings unknown",
              }));
}

TEST(CoderParser, RecordHasTheSettingsOfAllItsBytesOrNone) {
    const SimLine other{9600, 8, 'N', 1, false, false};
    struct Case {
        const char* name;
        std::vector<std::optional<SimLine>> lines; // of "<", "a", "$" in turn
        std::optional<SimLine> expected;
    };
    const std::vector<Case> cases = {
        {"all the same", {Coder, Coder, Coder}, Coder},
        {"start mark unknown", {std::nullopt, Coder, Coder}, std::nullopt},
        {"last byte unknown", {Coder, Coder, std::nullopt}, std::nullopt},
        {"changed inside", {Coder, other, other}, std::nullopt},
    };
    for (const auto& c : cases) {
        CoderParser p;
        p.Feed("<", c.lines[0]);
        p.Feed("a", c.lines[1]);
        const auto events = p.Feed("$", c.lines[2]);
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].lineKnown, c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(events[0].line, *c.expected) << c.name;
        } else {
            EXPECT_NE(events[0].text.find(", line settings unknown"), std::string::npos) << c.name;
        }
    }
}

// The far end of the pseudo-terminal, as a program under test would open it.
class FarEnd {
public:
    explicit FarEnd(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~FarEnd() { Close(); }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // Writes every byte; false with errno set when the write fails.
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // As a serial port opens: keeps the settings it finds, then sets raw at `speed`.
    bool SetUp(speed_t speed) {
        if (::tcgetattr(m_fd, &m_saved) != 0) {
            return false;
        }
        termios t = m_saved;
        ::cfmakeraw(&t);
        return ::cfsetspeed(&t, speed) == 0 && ::tcsetattr(m_fd, TCSANOW, &t) == 0;
    }
    // As the window closes its port: waits (bounded) until the output queue reads empty,
    // puts the kept settings back and closes.
    bool RestoreAndClose() {
        const auto until = std::chrono::steady_clock::now() + 1s;
        int queued = 0;
        while (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        const bool restored = ::tcsetattr(m_fd, TCSANOW, &m_saved) == 0;
        Close();
        return restored;
    }

private:
    int m_fd;
    termios m_saved{};
};

// No silence limit, so that only what a test does can cut a record short.
SimulatedCoder::Options WithoutSilence() {
    SimulatedCoder::Options options;
    options.recordSilence = 0ms;
    return options;
}

// Holds the simulator's reader inside its event callback at the first event of one kind,
// so that the far end can write and change the line while nothing is read. Declare it
// before the simulator, which must not outlive it.
class ReaderGate {
public:
    explicit ReaderGate(Kind kind) : m_kind(kind) {}
    ~ReaderGate() { Open(); }

    SimulatedCoder::EventCallback Callback() {
        return [this](const SimEvent& ev) {
            std::unique_lock lock(m_mutex);
            if (ev.kind != m_kind || m_held) {
                return;
            }
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        };
    }
    bool WaitHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, Deadline, [this] { return m_held; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    const Kind m_kind;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};

// Waits until the simulator has seen the line at `baud`.
bool WaitForSpeed(const SimulatedCoder& sim, int baud) {
    const auto until = std::chrono::steady_clock::now() + Deadline;
    while (sim.Line().baudRate != baud) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        sim.WaitForEvents(sim.Events().size() + 1, 50ms, Kind::Line);
    }
    return true;
}

// The events after the first of `kind`, Line events left out.
std::vector<SimEvent> After(const std::vector<SimEvent>& events, Kind kind) {
    auto all = WithoutLine(events);
    const auto first =
        std::find_if(all.begin(), all.end(), [&](const SimEvent& ev) { return ev.kind == kind; });
    return first == all.end() ? std::vector<SimEvent>{}
                              : std::vector<SimEvent>(std::next(first), all.end());
}

class PtyTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PtyTable, ThroughAPseudoTerminal) {
    const auto& c = GetParam();
    SimulatedCoder sim(WithoutSilence());
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok()) << sim.PortPath() << ": " << std::strerror(errno);
    ASSERT_TRUE(far.Write(c.bytes)) << std::strerror(errno);
    ASSERT_TRUE(sim.WaitForReceived(c.bytes.size(), Deadline));
    sim.Stop();
    EXPECT_EQ(sim.Received(), c.bytes) << "the raw mode must pass every byte unchanged";
    ExpectEvents(WithoutLine(sim.Events()), c.events);
}

INSTANTIATE_TEST_SUITE_P(Streams, PtyTable, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedCoder, UploadStaysOpenWhileTheLineIsQuiet) {
    SimulatedCoder sim;
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write("<abc"));
    ASSERT_TRUE(sim.WaitForReceived(4, Deadline));
    EXPECT_TRUE(sim.UploadInProgress());
    EXPECT_FALSE(sim.WaitForEvents(1, 200ms, Kind::Upload));

    ASSERT_TRUE(far.Write("d$"));
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Upload));
    EXPECT_FALSE(sim.UploadInProgress());
    ExpectEvents(WithoutLine(sim.Events()), {Upload(CategoryId::VHF, "abcd")});
}

TEST(SimulatedCoder, SurvivesTheFarEndClosingAndReopening) {
    SimulatedCoder sim;
    sim.Start();
    {
        FarEnd first(sim.PortPath());
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(first.Write("<A$"));
    }
    FarEnd second(sim.PortPath());
    ASSERT_TRUE(second.ok()) << std::strerror(errno);
    ASSERT_TRUE(second.Write("#"));
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::CloseMark));
    EXPECT_EQ(sim.Received(), "<A$#");
}

TEST(SimulatedCoder, CallbackSeesEveryEventInOrder) {
    SimulatedCoder sim;
    std::mutex m;
    std::vector<std::string> texts;
    sim.SetEventCallback([&](const SimEvent& ev) {
        std::lock_guard lock(m);
        texts.push_back(ev.text);
    });
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write(">xy$#"));
    ASSERT_TRUE(sim.WaitForEvents(2, Deadline));
    sim.Stop();
    std::lock_guard lock(m);
    EXPECT_EQ(texts, (std::vector<std::string>{"upload: UHF, 2 data bytes, ended with $",
                                               "close mark: #"}));
}

TEST(SimulatedCoder, VanishedDeviceFailsTheFarEndsWrites) {
    SimulatedCoder sim(WithoutSilence());
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write("[ab"));
    ASSERT_TRUE(sim.WaitForReceived(3, Deadline));
    sim.CloseMaster();

    errno = 0;
    EXPECT_FALSE(far.Write("c$"));
    EXPECT_EQ(errno, EIO);
    ExpectEvents(WithoutLine(sim.Events()), {CutShort(CategoryId::RH, "ab", Cut::LineGone)});
}

TEST(SimulatedCoder, LinkPointsAtTheSlaveUntilStop) {
    const auto link =
        std::filesystem::temp_directory_path() / ("ctcss-sim-link-" + std::to_string(::getpid()));
    std::filesystem::remove(link);
    {
        SimulatedCoder sim({link, 50ms});
        sim.Start();
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), sim.PortPath());
        FarEnd far(link.string());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(far.Write("#"));
        EXPECT_TRUE(sim.WaitForEvents(1, Deadline, Kind::CloseMark));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimulatedCoder, StartFailsWithTheLinkPathInTheMessage) {
    // A link inside a missing folder cannot be made.
    SimulatedCoder sim({"/nonexistent-ctcss-dir/port", 50ms});
    try {
        sim.Start();
        FAIL() << "Start() succeeded";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-ctcss-dir/port"), std::string::npos)
            << e.what();
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    EXPECT_TRUE(sim.PortPath().empty());
}

// Line settings the far end sets, and how the coder reports them.
struct LineCase {
    const char* name;
    speed_t speed;
    tcflag_t cflagSet;
    tcflag_t cflagClear;
    tcflag_t iflagSet;
    const char* text;
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, ChangeIsReportedBeforeTheDataThatFollows) {
    const auto& c = GetParam();
    SimulatedCoder sim;
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(far.fd(), &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::cfsetspeed(&t, c.speed), 0);
    t.c_cflag &= ~c.cflagClear;
    t.c_cflag |= c.cflagSet;
    t.c_iflag |= c.iflagSet;
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0) << std::strerror(errno);
    ASSERT_TRUE(far.Write("]$"));
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Upload));

    const auto events = sim.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::Line);
    EXPECT_EQ(events[0].text, std::string("line: ") + c.text);
    EXPECT_EQ(events[1].kind, Kind::Upload);
    // Written right after the change, the bytes may be read together with its notice.
    if (events[1].lineKnown) {
        EXPECT_EQ(DescribeLine(events[1].line), c.text);
    }
    EXPECT_EQ(DescribeLine(sim.Line()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LineTable,
    ::testing::Values(
        LineCase{"Coder", B19200, CS8, CSTOPB | PARENB | CRTSCTS, 0, "19200 8N1, no flow control"},
        // Data bits and parity cannot be told on Linux: its pseudo-terminals keep them at 8N.
        LineCase{"TwoStopBits", B9600, CSTOPB, 0, 0, "9600 8N2, no flow control"},
        LineCase{"Hardware", B19200, CRTSCTS, 0, 0, "19200 8N1, RTS/CTS flow control"},
        LineCase{"Software", B19200, 0, 0, IXON | IXOFF, "19200 8N1, XON/XOFF flow control"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedCoder, QuietChangeIsSeenByThePoll) {
    SimulatedCoder sim;
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(far.fd(), &t), 0);
    ASSERT_EQ(::cfsetspeed(&t, B1200), 0);
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0);
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Line));
    EXPECT_EQ(sim.Line().baudRate, 1200);

    // Back to where it was: a second event, so a close that restores the line shows too.
    ASSERT_EQ(::cfsetspeed(&t, B19200), 0);
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0);
    ASSERT_TRUE(sim.WaitForEvents(2, Deadline, Kind::Line));
    EXPECT_EQ(sim.Line().baudRate, 19200);
}

TEST(SimulatedCoder, SilenceInsideARecordCutsIt) {
    SimulatedCoder sim;
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.SetUp(B19200));
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Line)); // so the settings are known
    ASSERT_TRUE(far.Write("<abc"));
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Upload));
    EXPECT_FALSE(sim.UploadInProgress());
    // The program's "$" closes the cut record; what follows is a new one.
    ASSERT_TRUE(far.Write("$<d$"));
    ASSERT_TRUE(sim.WaitForEvents(2, Deadline, Kind::Upload));
    const auto events = WithoutLine(sim.Events());
    ExpectEvents(events, {CutShort(CategoryId::VHF, "abc", Cut::Silence),
                          RecordClosed(CategoryId::VHF), Upload(CategoryId::VHF, "d")});
    EXPECT_EQ(events[0].text, "upload: VHF, 3 data bytes, cut short (nothing arrived for 550 ms "
                              "before the $)");
}

// What the far end does to the line while a record is open, after "<abc" went out at 19200.
struct LineActionCase {
    const char* name;
    void (*act)(FarEnd& far, const std::string& path);
};

class CutByTheLine : public ::testing::TestWithParam<LineActionCase> {};

TEST_P(CutByTheLine, SettingTheLineInsideARecordCutsIt) {
    SimulatedCoder sim(WithoutSilence());
    sim.Start();
    auto far = std::make_unique<FarEnd>(sim.PortPath());
    ASSERT_TRUE(far->ok());
    ASSERT_TRUE(far->SetUp(B19200));
    ASSERT_TRUE(far->Write("<abc"));
    ASSERT_TRUE(sim.WaitForReceived(4, Deadline));
    ASSERT_TRUE(sim.UploadInProgress());

    GetParam().act(*far, sim.PortPath());
    ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Upload));
    EXPECT_FALSE(sim.UploadInProgress());
    // The program reopens the port and closes the record before it sends anything else.
    far = std::make_unique<FarEnd>(sim.PortPath());
    ASSERT_TRUE(far->ok());
    ASSERT_TRUE(far->SetUp(B19200));
    ASSERT_TRUE(far->Write("$<abcd$"));
    ASSERT_TRUE(sim.WaitForEvents(2, Deadline, Kind::Upload));
    ExpectEvents(WithoutLine(sim.Events()),
                 {CutShort(CategoryId::VHF, "abc", Cut::LineSetAgain),
                  RecordClosed(CategoryId::VHF), Upload(CategoryId::VHF, "abcd")});
}

INSTANTIATE_TEST_SUITE_P(
    FarEnd, CutByTheLine,
    ::testing::Values(
        // A close puts the old settings back.
        LineActionCase{"Close", [](FarEnd& far, const std::string&) { far.RestoreAndClose(); }},
        // A program killed mid-record leaves the line as it was; its next run sets the same
        // settings again.
        LineActionCase{"KilledAndRunAgain",
                       [](FarEnd& far, const std::string& path) {
                           far.Close();
                           FarEnd again(path);
                           again.SetUp(B19200);
                       }},
        LineActionCase{"OtherSpeed", [](FarEnd& far, const std::string&) { far.SetUp(B9600); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sessions as the programs run them, with no pause anywhere: the restore of a close comes
// right after the last bytes, often before the simulator has read them.
TEST(SimulatedCoder, WholeSessionsStayWholeAndNeverShowTheRestoredSpeed) {
    constexpr int Sessions = 20;
    SimulatedCoder sim;
    sim.Start();
    const std::string data = Letters(300);
    const std::string session = "]" + data + "$#";
    for (int n = 0; n < Sessions; ++n) {
        FarEnd far(sim.PortPath());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(far.SetUp(B19200));
        for (char byte : session) { // one write per byte, as the program writes
            ASSERT_TRUE(far.Write(std::string_view(&byte, 1))) << std::strerror(errno);
        }
        ASSERT_TRUE(far.RestoreAndClose());
    }
    ASSERT_TRUE(sim.WaitForEvents(Sessions, Deadline, Kind::CloseMark));
    EXPECT_TRUE(WaitForSpeed(sim, 38400)) << "the close must have restored the line";

    std::vector<Expected> expected;
    for (int n = 0; n < Sessions; ++n) {
        expected.push_back(Upload(CategoryId::DV, data));
        expected.push_back(Close());
    }
    const auto events = WithoutLine(sim.Events());
    ExpectEvents(events, expected);
    for (const auto& ev : events) {
        if (ev.lineKnown) {
            EXPECT_EQ(ev.line.baudRate, 19200) << ev.text;
        }
    }
}

// The window's close: open at 19200, "#", wait for the queue, restore, close.
TEST(SimulatedCoder, CloseMarkHasTheSettingsItWasWrittenAt) {
    SimulatedCoder sim;
    sim.Start();
    {
        // Unhurried: every step is seen before the next, so the settings are known.
        FarEnd far(sim.PortPath());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(far.SetUp(B19200));
        ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::Line));
        ASSERT_TRUE(far.Write("#"));
        ASSERT_TRUE(sim.WaitForEvents(1, Deadline, Kind::CloseMark));
        ASSERT_TRUE(far.RestoreAndClose());
        ASSERT_TRUE(sim.WaitForEvents(2, Deadline, Kind::Line));
    }
    auto events = sim.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, Kind::CloseMark);
    EXPECT_TRUE(events[1].lineKnown);
    EXPECT_EQ(events[1].line.baudRate, 19200);
    EXPECT_EQ(events[1].text, "close mark: #");
    EXPECT_EQ(events[2].line.baudRate, 38400);

    // At full speed the close mark and the restore may be read together: 19200 or
    // "unknown", never the speed put back after it.
    constexpr int Closes = 20;
    for (int n = 0; n < Closes; ++n) {
        FarEnd far(sim.PortPath());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(far.SetUp(B19200));
        ASSERT_TRUE(far.Write("#"));
        ASSERT_TRUE(far.RestoreAndClose());
    }
    ASSERT_TRUE(sim.WaitForEvents(1 + Closes, Deadline, Kind::CloseMark));
    const auto marks = After(sim.Events(), Kind::CloseMark);
    ASSERT_EQ(marks.size(), static_cast<std::size_t>(Closes));
    for (const auto& ev : marks) {
        EXPECT_EQ(ev.kind, Kind::CloseMark) << ev.text;
        if (ev.lineKnown) {
            EXPECT_EQ(ev.line.baudRate, 19200) << ev.text;
        } else {
            EXPECT_EQ(ev.text, "close mark: #, line settings unknown");
        }
    }
}

// The reader is held while the far end writes and then closes the port (restoring the old
// settings), so the change's notice and these bytes are read together: the simulator cannot
// tell which settings they went out at, and the change counts as coming at the first record
// boundary it could have.
struct HeldCase {
    const char* name;
    std::string written; // after "#<ab", while the reader is held
    std::vector<Expected> events;
    bool recordOpen; // afterwards
};

class ReadTogetherWithAChange : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ReadTogetherWithAChange, BytesAreUnknownAndOnlyACertainCutIsReported) {
    const auto& c = GetParam();
    ReaderGate gate(Kind::CloseMark);
    SimulatedCoder sim(WithoutSilence());
    sim.SetEventCallback(gate.Callback());
    sim.Start();
    FarEnd far(sim.PortPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.SetUp(B19200));
    // One write, read at once: the close mark holds the reader with the record open.
    ASSERT_TRUE(far.Write("#<ab"));
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_TRUE(far.Write(c.written));
    ASSERT_TRUE(far.RestoreAndClose());
    gate.Open();

    const std::size_t total = 4 + c.written.size();
    // Events are published together with the bytes that complete them.
    ASSERT_TRUE(sim.WaitForReceived(total, Deadline));
    const auto events = After(sim.Events(), Kind::CloseMark);
    ExpectEvents(events, c.events);
    for (const auto& ev : events) {
        EXPECT_FALSE(ev.lineKnown) << ev.text;
    }
    EXPECT_EQ(sim.UploadInProgress(), c.recordOpen);
    EXPECT_EQ(sim.Line().baudRate, 38400);
}

INSTANTIATE_TEST_SUITE_P(
    Held, ReadTogetherWithAChange,
    ::testing::Values(
        HeldCase{"NoDollarCutsTheRecord",
                 "cd",
                 {CutShort(CategoryId::VHF, "abcd", Cut::LineSetAgain)},
                 false},
        HeldCase{"DollarKeepsItWhole", "cd$", {Upload(CategoryId::VHF, "abcd")}, false},
        HeldCase{"CloseMarkAfterIt", "cd$#", {Upload(CategoryId::VHF, "abcd"), Close()}, false},
        // The new record may have begun after the change: not cut.
        HeldCase{"NewRecordBegun", "$[x", {Upload(CategoryId::VHF, "ab")}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
