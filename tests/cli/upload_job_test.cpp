// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the command line's upload job on stand-in ports: the files it loads or refuses, the
// bytes it sends, and how a failure ends (the cut record's "$", the close); and ctcss-upload's
// run on a stand-in port with a driver beneath it.

#include "cli/cli.h"
#include "cli/upload_job.h"

#include "core/system_reason.h"
#include "tests/support/driver_port.h"

#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Files whose bytes on the line are known by hand.
struct Sample {
    TempDir dir;
    std::filesystem::path vhf = dir.Write("a.vhf", "AB\r\nCD\r\n$XYZ");
    std::filesystem::path uhf = dir.Write("b.UHF", "one\ntwo\n$");
    std::filesystem::path dvs = dir.Write("c.Dvs", "$");
    std::string line = "<ABCD$>onetwo$]$#";
};

TEST(UploadJob, CategoryFromExtensionInAnyCase) {
    EXPECT_EQ(CategoryFromExtension("x.vhf"), CategoryId::VHF);
    EXPECT_EQ(CategoryFromExtension("dir.uhf/x.UHF"), CategoryId::UHF);
    EXPECT_EQ(CategoryFromExtension("x.Rhx"), CategoryId::RH);
    EXPECT_EQ(CategoryFromExtension("x.tar.DVS"), CategoryId::DV);
    EXPECT_EQ(CategoryFromExtension("x.txt"), std::nullopt);
    EXPECT_EQ(CategoryFromExtension("vhf"), std::nullopt);
    EXPECT_EQ(CategoryFromExtension(".vhf"), std::nullopt); // a hidden file, no extension
}

TEST(UploadJob, LoadsInOrderAndBuildsTheLineBytes) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf, s.uhf, s.dvs}, std::nullopt);
    ASSERT_TRUE(loaded.refusals.empty()) << loaded.refusals.front();
    ASSERT_EQ(loaded.files.size(), 3u);
    EXPECT_EQ(loaded.files[1].category, CategoryId::UHF);
    EXPECT_EQ(LineBytes(loaded.files), s.line);
}

TEST(UploadJob, ForcedCategoryOverridesTheExtension) {
    TempDir dir;
    const auto file = dir.Write("repeaters.txt", "xy$");
    const auto loaded = LoadUploads({file}, CategoryId::RH);
    ASSERT_TRUE(loaded.refusals.empty());
    EXPECT_EQ(LineBytes(loaded.files), "[xy$#");
}

TEST(UploadJob, EveryRefusedFileIsNamedWithItsReason) {
    Sample s;
    const auto noEnd = s.dir.Write("noend.uhf", "abc\r\n");
    const auto big = s.dir.Write("big.rhx", std::string(1900, 'x') + "$");
    const auto other = s.dir.Write("notes.txt", "a$");
    const auto missing = s.dir.path() / "missing.vhf";
    const auto loaded = LoadUploads({s.vhf, noEnd, big, other, missing}, std::nullopt);

    ASSERT_EQ(loaded.refusals.size(), 4u);
    const std::vector<std::pair<std::filesystem::path, std::string>> expected = {
        {noEnd, "end mark"}, {big, "1900"}, {other, "--category"}, {missing, "cannot open"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& text = loaded.refusals[i];
        EXPECT_NE(text.find(expected[i].first.string()), std::string::npos) << text;
        EXPECT_NE(text.find(expected[i].second), std::string::npos) << text;
    }
    // The system's own reason: strerror's "No such file or directory" on Linux, FormatMessageW's
    // words on Windows.
    EXPECT_NE(loaded.refusals[3].find(SystemReasonText(ENOENT)), std::string::npos)
        << "the system's reason: " << loaded.refusals[3];
}

TEST(UploadJob, SendsOneByteAWriteThenTheCloseMarkAndCloses) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf, s.uhf, s.dvs}, std::nullopt);
    EventLog log;
    FakeComPort port(log);
    FakeClock clock;
    std::vector<std::size_t> progress;
    const auto outcome = SendUploads(
        port, "ttyCODER", loaded.files,
        [&](const UploadFile&, std::size_t index, std::size_t sent, std::size_t) {
            progress.push_back(index * 100 + sent);
        },
        clock);

    EXPECT_EQ(outcome.code, UploadExit::Ok) << outcome.message;
    EXPECT_EQ(port.Received("ttyCODER"), s.line);
    EXPECT_EQ(port.writeCalls, static_cast<int>(s.line.size()));
    EXPECT_EQ(outcome.sent.Known(), s.line.size());
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(log.front(), "port.open=ttyCODER");
    EXPECT_EQ(log.back(), "port.close=ttyCODER");
    // The count follows the line (at 19200 baud a few bytes leave between two looks at the
    // queue) and ends on each file's whole.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (const std::size_t last : {6u, 108u, 202u}) {
        EXPECT_NE(std::find(progress.begin(), progress.end(), last), progress.end()) << last;
    }
    EXPECT_GE(clock.now - FakeClock().now, LineTime(s.line.size()));
}

// A record an earlier run left open is ended first only when the user says so.
TEST(UploadJob, TheEarlierRunsRecordIsEndedFirstOnlyWhenAsked) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf}, std::nullopt);
    for (const bool endEarlier : {false, true}) {
        EventLog log;
        FakeComPort port(log);
        FakeClock clock;
        const auto outcome = SendUploads(port, "ttyCODER", loaded.files, {}, clock, {}, endEarlier);
        EXPECT_EQ(outcome.code, UploadExit::Ok) << outcome.message;
        EXPECT_EQ(port.Received("ttyCODER"), std::string(endEarlier ? "$" : "") + "<ABCD$#");
        EXPECT_EQ(outcome.sent.Known(), 7u) << "the \"$\" of the earlier run is not this run's";
    }
}

TEST(UploadJob, PortThatDoesNotOpenSendsNothing) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf}, std::nullopt);
    EventLog log;
    FakeComPort port(log);
    port.openFails = [](const std::string&) { return true; };
    const auto outcome = SendUploads(port, "ttyNONE", loaded.files, {});
    EXPECT_EQ(outcome.code, UploadExit::PortFailure);
    EXPECT_NE(outcome.message.find("ttyNONE"), std::string::npos) << outcome.message;
    EXPECT_EQ(port.writeCalls, 0);
}

TEST(UploadJob, WriteFailureStopsAndClosesWithoutTheCloseMark) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf, s.uhf}, std::nullopt);
    EventLog log;
    FakeComPort port(log);
    FakeClock clock;
    port.clock = &clock;
    port.failWritesAfter = 8;
    const auto outcome = SendUploads(port, "ttyCODER", loaded.files, {}, clock);
    EXPECT_EQ(outcome.code, UploadExit::SendFailure);
    EXPECT_NE(outcome.message.find("timed out"), std::string::npos) << outcome.message;
    // The port's count reads 0 throughout: of the cut upload only the most that left is
    // known.
    EXPECT_EQ(outcome.sent.Known(), 6u);
    EXPECT_EQ(outcome.sent.most, 8u);
    EXPECT_EQ(port.Received("ttyCODER"), "<ABCD$>o");
    // The "$" that would end the cut record could not go out either: it says so, on a line
    // of its own, with what to do.
    EXPECT_NE(outcome.openRecord.find("still be inside"), std::string::npos) << outcome.openRecord;
    EXPECT_NE(outcome.openRecord.find("b.UHF"), std::string::npos) << outcome.openRecord;
    EXPECT_NE(outcome.openRecord.find("switch the coder off and on"), std::string::npos);
    EXPECT_FALSE(port.Connected());
}

// A port whose write time-out runs out without an error: the byte is simply not taken.
class ShortWritePort : public FakeComPort {
public:
    using FakeComPort::FakeComPort;
    int WriteStr(std::string_view bytes) override {
        if (++calls == 3) {
            clock.SleepFor(WriteTimeout(1));
            return 0;
        }
        return FakeComPort::WriteStr(bytes);
    }
    int calls = 0;
    FakeClock clock;
};

TEST(UploadJob, ByteNotTakenWithinTheTimeOutIsAFailureAndTheCutRecordIsEnded) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf}, std::nullopt);
    EventLog log;
    ShortWritePort port(log);
    const auto outcome = SendUploads(port, "ttyCODER", loaded.files, {}, port.clock);
    EXPECT_EQ(outcome.code, UploadExit::SendFailure);
    EXPECT_EQ(outcome.sent.most, 2u) << "the \"$\" that ended the record is not the upload's";
    // "$" ends the record the coder was left in, and no close mark follows a failed run.
    EXPECT_EQ(port.Received("ttyCODER"), "<A$");
    EXPECT_EQ(outcome.openRecord, "");
}

TEST(UploadJob, BytesThrownAwayAfterAFailureAreNotCountedAsSent) {
    Sample s;
    const auto loaded = LoadUploads({s.vhf}, std::nullopt);
    EventLog log;
    FakeComPort port(log);
    FakeClock clock;
    port.clock = &clock;
    port.queued = 2;          // the last two bytes written still wait in the driver
    port.failWritesAfter = 4; // "<ABC" taken, "D" times out
    const auto outcome = SendUploads(port, "ttyCODER", loaded.files, {}, clock);
    EXPECT_EQ(outcome.code, UploadExit::SendFailure);
    EXPECT_EQ(outcome.sent.Known(), 2u) << "B and C were purged with the queue";
    EXPECT_EQ(outcome.sent.most, 4u) << "a count cannot prove that B and C had not left";
    EXPECT_EQ(log[log.size() - 2], "port.purge=2");
}

TEST(UploadJob, FailingCloseIsAFailureAfterEveryByte) {
    Sample s;
    const auto loaded = LoadUploads({s.dvs}, std::nullopt);
    EventLog log;
    FakeComPort port(log);
    port.closeFails = true;
    const auto outcome = SendUploads(port, "ttyCODER", loaded.files, {});
    EXPECT_EQ(outcome.code, UploadExit::SendFailure);
    EXPECT_EQ(port.Received("ttyCODER"), "]$#");
    EXPECT_NE(outcome.message.find("close"), std::string::npos) << outcome.message;
}

// The driver the test keeps, under the port the program makes and destroys.
class PortRef : public IComPort {
public:
    explicit PortRef(IComPort& port) : m_port(port) {}
    std::string Port() const override { return m_port.Port(); }
    void SetPort(const std::string& name) override { m_port.SetPort(name); }
    bool Connected() const override { return m_port.Connected(); }
    void SetConnected(bool connected) override { m_port.SetConnected(connected); }
    int WriteStr(std::string_view bytes) override { return m_port.WriteStr(bytes); }
    int OutputQueued() override { return m_port.OutputQueued(); }
    void PurgeOutput() override { m_port.PurgeOutput(); }
    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        return m_port.WaitUntilSent(bound);
    }

private:
    IComPort& m_port;
};

// ctcss-upload sends the sample's VHF file through `port` on the fake clock, its standard
// error not a terminal: its exit code and what it said there.
std::pair<int, std::string>
UploadOnDriver(const Sample& s, DriverPort& port, FakeClock& clock,
               std::function<std::optional<StopRequest>()> stopRequested = {}) {
    UploadPlatform platform;
    platform.stopRequested = std::move(stopRequested);
    platform.makePort = [&] { return std::make_unique<PortRef>(port); };
    platform.stderrIsTerminal = [] { return false; };
    platform.clock = &clock;

    testing::internal::CaptureStderr();
    const int code = RunUploadCli({"ctcss-upload", "--port", "ttyCODER", s.vhf.string()}, platform);
    return {code, testing::internal::GetCapturedStderr()};
}

// The line stalls inside the upload and stays stalled: the record cannot be ended. The run
// says so on a line of its own, with what to do, and fails with 5; the upload's count is
// what reached the coder, and nothing of it is lost at the close.
TEST(UploadCliOnADriver, ARecordThatCannotBeEndedIsSaidOnALineOfItsOwn) {
    Sample s;
    FakeClock clock;
    DriverPort port(clock, {}, {.stallAfter = 3});
    const auto [code, err] = UploadOnDriver(s, port, clock);

    EXPECT_EQ(code, 5) << err;
    EXPECT_EQ(port.FarEnd(), "<AB");
    EXPECT_FALSE(port.Connected());
    EXPECT_NE(err.find("\nctcss-upload: the coder may still be inside the upload of " +
                       s.vhf.string() + " that was cut short"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("switch the coder off and on, then send the file again (or, with the "
                       "coder left on, send it again with --end-record)\n"),
              std::string::npos)
        << err;
    // Six bytes were taken; the stalled driver's count holds three of them.
    EXPECT_NE(err.find("\nctcss-upload: between 3 and 6 of 7 bytes went out\n"), std::string::npos)
        << err;
}

// The record's "$" goes out after the failure and is waited for while the line is still
// stalled, so a driver that drops its queue at close does not drop it. The "$" is not
// counted among the upload's bytes.
TEST(UploadCliOnADriver, TheDollarOfACutRecordIsNotLostAtTheClose) {
    Sample s;
    FakeClock clock;
    DriverPort port(clock, {.buffer = 1, .closeDrops = true},
                    {.stallAfter = 2, .stallFor = std::chrono::milliseconds(2500)});
    const auto [code, err] = UploadOnDriver(s, port, clock);

    EXPECT_EQ(code, 5) << err;
    EXPECT_EQ(port.FarEnd(), "<A$") << err;
    EXPECT_EQ(err.find("still be inside"), std::string::npos) << err;
    EXPECT_NE(err.find("\nctcss-upload: the upload of " + s.vhf.string() +
                       " was cut short and ended with its \"$\" end mark; send it again\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("\nctcss-upload: between 2 and 3 of 7 bytes went out\n"), std::string::npos)
        << err;
}

// A driver whose count reads 0 throughout gives only the clock: the figure is the most that
// went out, and says so.
TEST(UploadCliOnADriver, AFigureFromTheClockAloneSaysAtMost) {
    Sample s;
    FakeClock clock;
    DriverPort port(clock, Behaviour("count always 0, drain waits for the line").driver,
                    {.stallAfter = 3});
    const auto [code, err] = UploadOnDriver(s, port, clock);

    EXPECT_EQ(code, 5) << err;
    EXPECT_EQ(port.FarEnd(), "<AB");
    EXPECT_NE(err.find("\nctcss-upload: at most 6 of 7 bytes went out\n"), std::string::npos)
        << err;
}

// A count of whole buffers holds every byte written while half of them had left when the
// line stalled: the figure is the most that can have gone, not 0.
TEST(UploadCliOnADriver, AWholeBufferCountGivesTheMostThatCanHaveGone) {
    Sample s;
    s.vhf = s.dir.Write("large.vhf", std::string(1000, 'x') + "$");
    FakeClock clock;
    DriverPort port(clock, {.count = QueueCount::Coarse}, {.stallAfter = 500});
    const auto [code, err] = UploadOnDriver(s, port, clock);

    EXPECT_EQ(code, 5) << err;
    EXPECT_EQ(port.FarEnd().size(), 500u);
    EXPECT_NE(err.find("\nctcss-upload: at most 1002 of 1003 bytes went out\n"), std::string::npos)
        << err;
}

// A stop asked for by a signal is said, with what became of the upload under way.
TEST(UploadCliOnADriver, AStopSaysWhereItCameAndWhatItLeft) {
    struct Case {
        const char* name;
        DriverBehaviour driver;
        DriverLine line;
        // The stop comes once the clock has reached this, or at the `askedBefore`th question.
        std::optional<std::chrono::milliseconds> after;
        int askedBefore;
        std::string farEnd;
        std::vector<std::string> said; // lines, in this order
    };
    Sample s;
    const std::string file = s.vhf.string();
    const Case cases[] = {
        {"before the first byte",
         {},
         {},
         std::nullopt,
         2,
         "",
         {"stopped by SIGINT before any byte of " + file + " was sent"}},
        // The driver has taken both bytes, and no time has passed: no count proves that the
        // start mark did not leave, so a "$" goes out after the two were thrown away.
        {"after the start mark and a byte",
         {},
         {},
         std::nullopt,
         4,
         "$",
         {"stopped by SIGINT: the upload of " + file +
          " was cut short and ended with its \"$\" end mark; send it again"}},
        {"while a write waits on a stalled line",
         {.buffer = 1},
         {.stallAfter = 2},
         std::chrono::milliseconds(100),
         0,
         "<A",
         {"stopped by SIGINT during the upload of " + file,
          "the coder may still be inside the upload of " + file}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        DriverPort port(clock, c.driver, c.line);
        int asked = 0;
        const auto start = clock.Now();
        const auto [code, err] =
            UploadOnDriver(s, port, clock, [&]() -> std::optional<StopRequest> {
                ++asked;
                if ((c.after && clock.Now() - start >= *c.after) ||
                    (c.askedBefore > 0 && asked >= c.askedBefore)) {
                    return StopRequest{"SIGINT", 130};
                }
                return std::nullopt;
            });
        EXPECT_EQ(code, 130) << err;
        EXPECT_EQ(port.FarEnd(), c.farEnd) << err;
        EXPECT_EQ(err.find("between uploads"), std::string::npos) << err;
        std::size_t at = 0;
        for (const std::string& line : c.said) {
            at = err.find("ctcss-upload: " + line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << err;
        }
    }
}

} // namespace

// --help names the program as the user knows it, however it was started, and shows port
// names of the system it runs on first.
TEST(UploadCliHelp, NamesTheProgramWithoutItsFolderAndThisSystemsPortsFirst) {
    struct Case {
        const char* started;
        const char* usage;
    };
#ifdef _WIN32
    const Case cases[] = {
        {R"(C:\Program Files\CTCSS - DTMF coder\ctcss-upload.exe)", "Usage: ctcss-upload.exe "},
        {"Z:/build/programs/ctcss-upload.exe", "Usage: ctcss-upload.exe "},
        {"ctcss-upload", "Usage: ctcss-upload "},
    };
    const char* firstPort = "(COM3";
#else
    const Case cases[] = {
        {"/usr/bin/ctcss-upload", "Usage: ctcss-upload "},
        {"build/programs/ctcss-upload", "Usage: ctcss-upload "},
        {"ctcss-upload", "Usage: ctcss-upload "},
    };
    const char* firstPort = "(ttyS0";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunUploadCli({c.started, "--help"}, UploadPlatform{}), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.usage, 0), 0u) << out;
        EXPECT_NE(out.find(std::string("Serial port to send to ") + firstPort), std::string::npos)
            << out;
    }
}
