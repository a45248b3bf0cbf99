/*
 * Runs one table of byte streams through the coder's parser twice: fed directly, both whole and a
 * byte at a time, then written into a pseudo-terminal that SimulatedCoder serves. The other tests
 * cover what only a live line can show, such as a pause inside an upload, reopening, a vanished
 * device, the link and changed settings. Those tests start the simulator, write through FarEnd,
 * wait for a count of bytes or events, and only then compare. Line events are usually filtered out
 * first, because they come from the terminal's settings and not from the bytes.
 */
#include "coder_parser.h"
#include "simulated_coder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Kind = SimEvent::Kind;

namespace {

// Bound for the waits that should succeed. The wait that should run out passes 200ms of its own,
// since it costs its full time on every passing run.
constexpr auto Deadline = 5s;

// What a test expects of one event; Line events are left out of the comparisons.
struct Expected {
    Kind kind;
    // Empty for close marks and violations, which belong to no upload.
    std::optional<CategoryId> category;
    std::string data;
    bool ended = false;
};

// The text is left out of the comparison; EventTexts checks the wording on its own.
bool operator==(const SimEvent& ev, const Expected& ex) {
    return ev.kind == ex.kind && ev.category == ex.category && ev.data == ex.data &&
           ev.endedWithTerminator == ex.ended;
}

// Used in the failure message of ExpectEvents. The category is not printed, so a mismatch in it
// alone has to be read from the actual event's text.
std::ostream& operator<<(std::ostream& os, const Expected& ex) {
    return os << "kind " << static_cast<int>(ex.kind) << " data \"" << ex.data << "\" ended "
              << ex.ended;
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

// The size check comes first because the loop indexes both lists. Its ASSERT leaves only this
// helper, so the calling test carries on after a failure.
void ExpectEvents(const std::vector<SimEvent>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(actual[i] == expected[i])
            << "event " << i << ": " << actual[i].text << ", expected " << expected[i];
    }
}

// Pass false for `ended` when the line closes before the $ arrives.
Expected Upload(CategoryId c, std::string data, bool ended = true) {
    return {Kind::Upload, c, std::move(data), ended};
}
Expected Close() {
    return {Kind::CloseMark, std::nullopt, "", false};
}
// One violation stands for one byte, so two stray bytes need two entries.
Expected Violation(char byte) {
    return {Kind::Violation, std::nullopt, std::string(1, byte), false};
}

struct StreamCase {
    const char* name;
    // A std::string, so that a row can carry null bytes; such a row must give its length, or the
    // literal ends at the first null.
    std::string bytes;
    std::vector<Expected> events; // the events once the line has closed
};

std::vector<StreamCase> StreamCases() {
    using C = CategoryId;
    // The start marks are < for VHF, > for UHF, [ for RH and ] for DV, and only $ ends an upload.
    // Everything between is data: "<a#b$" is one upload of a#b, while in "<AB$#" the # comes after
    // the end and is a close mark.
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
        {"UnfinishedUploadReportedAtClose", "#>abc", {Close(), Upload(C::UHF, "abc", false)}},
    };
}

class ParserTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ParserTable, WholeStreamAndByteByByteAgree) {
    const auto& c = GetParam();
    CoderParser whole;
    auto events = whole.Feed(c.bytes);
    // Finish() yields the upload still open, if there is one. For "#>abc", Feed gives only the
    // close mark and the unfinished "abc" comes from here.
    if (auto last = whole.Finish()) {
        events.push_back(*last);
    }
    ExpectEvents(events, c.events);

    // A second parser, because an open upload carries over from one Feed to the next. Single bytes
    // put a boundary at each possible place, including between a start mark and its data.
    CoderParser bytewise;
    std::vector<SimEvent> split;
    for (char b : c.bytes) {
        // The view points at the loop variable, so it is good for this one call only.
        auto evs = bytewise.Feed(std::string_view(&b, 1));
        split.insert(split.end(), evs.begin(), evs.end());
    }
    if (auto last = bytewise.Finish()) {
        split.push_back(*last);
    }
    ExpectEvents(split, c.events);
}

INSTANTIATE_TEST_SUITE_P(Streams, ParserTable, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoderParser, EventTexts) {
    CoderParser p;
    // Four events from one stream: the 1899 bytes up to $, the #, the stray A (0x41), and "]z",
    // which stays open until Finish(). The last also covers the singular "1 data byte".
    auto events = p.Feed(std::string("<") + std::string(1899, 'x') + "$#A]z");
    events.push_back(p.Finish().value());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, "upload: VHF, 1899 data bytes, ended with $");
    EXPECT_EQ(events[1].text, "close mark: #");
    EXPECT_EQ(events[2].text, "violation: unexpected byte 0x41 outside an upload");
    EXPECT_EQ(events[3].text, "upload: DV, 1 data byte, not ended (the line closed before the $)");
}

// The far end of the pseudo-terminal, as a program under test would open it.
class FarEnd {
public:
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal. A failed
    // open leaves -1, which ok() reports.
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
            // Makes a second Close(), such as the destructor's, do nothing instead of closing a
            // number that may since belong to another file.
            m_fd = -1;
        }
    }
    // Writes every byte; false with errno set when the write fails.
    bool Write(std::string_view bytes) {
        // write() may take fewer bytes than offered, so the loop goes on with the rest; a call
        // interrupted by a signal is simply repeated.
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

private:
    int m_fd;
};

class PtyTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PtyTable, ThroughAPseudoTerminal) {
    const auto& c = GetParam();
    SimulatedCoder sim;
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok()) << sim.portPath() << ": " << std::strerror(errno);
    ASSERT_TRUE(far.Write(c.bytes)) << std::strerror(errno);
    // Counts bytes rather than events, because an unfinished upload yields no event until the line
    // closes. Stopping earlier could cut the stream short.
    ASSERT_TRUE(sim.waitForReceived(c.bytes.size(), Deadline));
    // Closes the line, which is what reports the "abc" of "#>abc"; the events are complete only
    // after this.
    sim.stop();
    EXPECT_EQ(sim.received(), c.bytes) << "the raw mode must pass every byte unchanged";
    ExpectEvents(WithoutLine(sim.events()), c.events);
}

INSTANTIATE_TEST_SUITE_P(Streams, PtyTable, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedCoder, UploadStaysOpenWhileTheLineIsQuiet) {
    SimulatedCoder sim;
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write("<abc"));
    ASSERT_TRUE(sim.waitForReceived(4, Deadline));
    EXPECT_TRUE(sim.uploadInProgress());
    // A pause must not end the upload: the wait has to run out without an Upload event.
    EXPECT_FALSE(sim.waitForEvents(1, 200ms, Kind::Upload));

    ASSERT_TRUE(far.Write("d$"));
    ASSERT_TRUE(sim.waitForEvents(1, Deadline, Kind::Upload));
    EXPECT_FALSE(sim.uploadInProgress());
    // Both writes end up in one upload, "abc" and "d" joined.
    ExpectEvents(WithoutLine(sim.events()), {Upload(CategoryId::VHF, "abcd")});
}

TEST(SimulatedCoder, SurvivesTheFarEndClosingAndReopening) {
    SimulatedCoder sim;
    sim.start();
    {
        FarEnd first(sim.portPath());
        ASSERT_TRUE(first.ok());
        // The far end closes right after this write without waiting for a reader, so the final
        // check also shows that these bytes outlast the close.
        ASSERT_TRUE(first.Write("<A$"));
    }
    FarEnd second(sim.portPath());
    ASSERT_TRUE(second.ok()) << std::strerror(errno);
    ASSERT_TRUE(second.Write("#"));
    ASSERT_TRUE(sim.waitForEvents(1, Deadline, Kind::CloseMark));
    EXPECT_EQ(sim.received(), "<A$#");
}

TEST(SimulatedCoder, CallbackSeesEveryEventInOrder) {
    SimulatedCoder sim;
    std::mutex m;
    std::vector<std::string> texts;
    // Set before start() so that no event is missed. The callback may run on another thread while
    // the test waits, hence the lock on both sides.
    sim.setEventCallback([&](const SimEvent& ev) {
        std::lock_guard lock(m);
        texts.push_back(ev.text);
    });
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write(">xy$#"));
    ASSERT_TRUE(sim.waitForEvents(2, Deadline));
    sim.stop();
    std::lock_guard lock(m);
    // Not filtered: this test changes no line settings, so a Line event would be a failure.
    EXPECT_EQ(texts, (std::vector<std::string>{"upload: UHF, 2 data bytes, ended with $",
                                               "close mark: #"}));
}

TEST(SimulatedCoder, VanishedDeviceFailsTheFarEndsWrites) {
    SimulatedCoder sim;
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok());
    ASSERT_TRUE(far.Write("[ab"));
    // The three bytes must be in before the master closes, or the unfinished upload "ab" might
    // never be seen.
    ASSERT_TRUE(sim.waitForReceived(3, Deadline));
    sim.closeMaster();

    // Cleared so that EIO can only come from the write below.
    errno = 0;
    EXPECT_FALSE(far.Write("c$"));
    EXPECT_EQ(errno, EIO);
    ExpectEvents(WithoutLine(sim.events()), {Upload(CategoryId::RH, "ab", false)});
}

TEST(SimulatedCoder, LinkPointsAtTheSlaveUntilStop) {
    // The process id keeps test processes running side by side from sharing a link.
    const auto link =
        std::filesystem::temp_directory_path() / ("ctcss-sim-link-" + std::to_string(::getpid()));
    // Clears a leftover of an earlier run; a missing file is no error here.
    std::filesystem::remove(link);
    {
        SimulatedCoder sim({link, 50ms});
        sim.start();
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), sim.portPath());
        FarEnd far(link.string());
        ASSERT_TRUE(far.ok());
        ASSERT_TRUE(far.Write("#"));
        EXPECT_TRUE(sim.waitForEvents(1, Deadline, Kind::CloseMark));
    }
    // Looks at the link itself. Following it would also give false for a dangling link left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimulatedCoder, StartFailsWithTheLinkPathInTheMessage) {
    // A link inside a missing folder cannot be made.
    SimulatedCoder sim({"/nonexistent-ctcss-dir/port", 50ms});
    try {
        sim.start();
        FAIL() << "start() succeeded";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-ctcss-dir/port"), std::string::npos)
            << e.what();
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    // A failed start must not leave a port path behind.
    EXPECT_TRUE(sim.portPath().empty());
}

// Line settings the far end sets, and how the coder reports them.
struct LineCase {
    const char* name;
    speed_t speed;
    tcflag_t cflagSet;
    // Cleared before cflagSet is applied, so a bit named in both ends up set.
    tcflag_t cflagClear;
    tcflag_t iflagSet;
    const char* text;
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, ChangeIsReportedBeforeTheDataThatFollows) {
    const auto& c = GetParam();
    SimulatedCoder sim;
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(far.fd(), &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::cfsetspeed(&t, c.speed), 0);
    t.c_cflag &= ~c.cflagClear;
    t.c_cflag |= c.cflagSet;
    // Has to follow cfmakeraw, which clears IXON.
    t.c_iflag |= c.iflagSet;
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0) << std::strerror(errno);
    ASSERT_TRUE(far.Write("]$"));
    ASSERT_TRUE(sim.waitForEvents(1, Deadline, Kind::Upload));

    const auto events = sim.events();
    // Speed, stop bits and flow control go in with one tcsetattr, so they make one Line event,
    // ahead of the upload.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::Line);
    EXPECT_EQ(events[0].text, std::string("line: ") + c.text);
    EXPECT_EQ(events[1].kind, Kind::Upload);
    EXPECT_EQ(DescribeLine(sim.line()), c.text);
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
    sim.start();
    FarEnd far(sim.portPath());
    ASSERT_TRUE(far.ok());
    termios t{};
    ASSERT_EQ(::tcgetattr(far.fd(), &t), 0);
    ASSERT_EQ(::cfsetspeed(&t, B1200), 0);
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0);
    // Nothing is written in this test, so the change has to be noticed without any data arriving.
    ASSERT_TRUE(sim.waitForEvents(1, Deadline, Kind::Line));
    EXPECT_EQ(sim.line().baudRate, 1200);

    // Back to where it was: a second event, so a close that restores the line shows too.
    ASSERT_EQ(::cfsetspeed(&t, B19200), 0);
    ASSERT_EQ(::tcsetattr(far.fd(), TCSANOW, &t), 0);
    // The count runs from the start, so 2 means one event more than the wait above.
    ASSERT_TRUE(sim.waitForEvents(2, Deadline, Kind::Line));
    EXPECT_EQ(sim.line().baudRate, 19200);
}

} // namespace
