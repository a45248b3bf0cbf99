// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built ctcss-upload against the simulated coder on a pseudo-terminal.

#include "ctcss_version.h"
#include "sim/simulated_coder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Kind = SimEvent::Kind;

namespace {

// What one run of the program left behind. exitCode stays -1 when the program did not start,
// overran its time or crashed, so such a run cannot pass for one of the program's own exit codes.
struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Each test gets a fixture object of its own and so a fresh `dir`; the application object is
// static and shared by the whole suite.
class UploadCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An application object made elsewhere is used as it is; `app` then stays null and the
        // reset at the end does nothing.
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps references to argc and argv, so both must outlive this
            // function.
            static int argc = 1;
            static char name[] = "upload_cli_tests";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }

    // Gone before Qt's own globals are torn down at exit.
    static void TearDownTestSuite() { app.reset(); }

    // Runs the program to its end and blocks meanwhile: up to 10 s for the start and 60 s for the
    // run. Both output streams are collected only after it has finished.
    static ProcessRun Upload(const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral(CTCSS_UPLOAD_BINARY), args);
        ProcessRun run;
        if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
            // ADD_FAILURE rather than an ASSERT, which cannot be used in a function that returns a
            // value. The process is killed and waited for so that the QProcess is not destroyed
            // while its child still runs.
            ADD_FAILURE() << "ctcss-upload did not run: " << process.errorString().toStdString();
            process.kill();
            process.waitForFinished();
            return run;
        }
        // exitCode() means something only after a normal exit.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    static QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

    static inline std::unique_ptr<QCoreApplication> app;
    TempDir dir;
};

// 1899 data bytes, the most a file may hold, over lines ending in CR LF.
std::pair<std::string, std::string> LargestFile() {
    std::string file, data;
    for (int i = 0; data.size() < 1899; ++i) {
        // Rows R0 to R9 have 21 characters and R10 to R85 have 22, which makes 210 + 1672 = 1882.
        // Row R86 is therefore cut to the 17 characters still wanted, and the loop ends at exactly
        // 1899.
        std::string row = "R" + std::to_string(i) + ";145.600;-0.6;88.5;";
        row.resize(std::min(row.size(), 1899 - data.size()));
        data += row;
        file += row + "\r\n";
    }
    // Returns the file as written to disk and the data expected on the line: the line ends, and
    // the text after the "$", are in the first only.
    return {file + "$trailing text", data};
}

TEST_F(UploadCli, EveryByteOfSeveralUploadsReachesTheCoder) {
    const auto [largeFile, largeData] = LargestFile();
    const auto a = dir.Write("a.vhf", "AB\r\nCD\r\n$XYZ");
    const auto b = dir.Write("b.UHF", "one\ntwo\n$");
    const auto c = dir.Write("c.rhx", "x#y<z]\r\n$");
    const auto d = dir.Write("d.dvs", "$");
    const auto e = dir.Write("e.Vhf", largeFile);
    // Each record is its category's opening byte, the data without line ends, and "$"; one "#"
    // follows the last record. The file holding only "$" still gives a record, "]$", and the "#",
    // "<" and "]" inside the third file's data must pass as data.
    const std::string expected = "<ABCD$"
                                 ">onetwo$"
                                 "[x#y<z]$"
                                 "]$"
                                 "<" +
                                 largeData +
                                 "$"
                                 "#";

    SimulatedCoder sim;
    sim.Start();
    const ProcessRun run =
        Upload({"--port", QString::fromStdString(sim.PortPath()), Q(a), Q(b), Q(c), Q(d), Q(e)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The program may be gone before the simulator has handled the last bytes, so the close mark
    // is awaited before anything is compared.
    ASSERT_TRUE(sim.WaitForEvents(1, 10s, Kind::CloseMark)) << "received: " << sim.Received();
    EXPECT_EQ(sim.Received(), expected);

    // The line settings are not checked here: a program that opens, writes and closes
    // quickly can restore the line before the simulator has looked at it.
    std::vector<SimEvent> uploads;
    for (const auto& ev : sim.Events()) {
        EXPECT_NE(ev.kind, Kind::Violation) << ev.text;
        if (ev.kind == Kind::Upload) {
            uploads.push_back(ev);
        }
    }
    // Has to stop the test on a mismatch, as the elements 2 and 4 are read below.
    ASSERT_EQ(uploads.size(), 5u);
    EXPECT_EQ(uploads[2].category, CategoryId::RH);
    EXPECT_EQ(uploads[2].data, "x#y<z]");
    // The settings may be unknown: the close restores the line right after the last bytes.
    EXPECT_EQ(uploads[4].text.rfind("upload: VHF, 1899 data bytes, ended with $", 0), 0u)
        << uploads[4].text;
    EXPECT_NE(run.err.find("sending a.vhf"), std::string::npos) << run.err;
}

// The upload opens the port at 19200 and puts the old settings back when it closes it,
// right after the close mark. No event may claim the restored speed for bytes sent before.
TEST_F(UploadCli, EventsHaveTheSettingsTheBytesWentOutAtOrSayUnknown) {
    const auto vhf = dir.Write("a.vhf", "AB$");
    SimulatedCoder sim;
    sim.Start();
    // Read before the first run, while the line still has its starting speed.
    const int restored = sim.Line().baudRate;
    // Were the line at 19200 from the start, the restored speed and the upload's speed would look
    // the same and the checks below would prove nothing.
    ASSERT_NE(restored, 19200) << "the test needs a line that starts at another speed";
    constexpr int Runs = 3;
    for (int n = 0; n < Runs; ++n) {
        const ProcessRun run = Upload({"--port", QString::fromStdString(sim.PortPath()), Q(vhf)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Every run sends a close mark of its own, so the third one shows that all the runs have
    // arrived.
    ASSERT_TRUE(sim.WaitForEvents(Runs, 10s, Kind::CloseMark)) << "received: " << sim.Received();
    EXPECT_EQ(sim.Received(), "<AB$#<AB$#<AB$#");

    std::size_t uploads = 0;
    for (const auto& ev : sim.Events()) {
        // Line events report the settings themselves and may rightly show the restored speed.
        if (ev.kind == Kind::Line) {
            continue;
        }
        EXPECT_TRUE(ev.kind == Kind::Upload || ev.kind == Kind::CloseMark) << ev.text;
        if (ev.kind == Kind::Upload) {
            ++uploads;
            EXPECT_TRUE(ev.endedWithTerminator) << ev.text;
        }
        // Two outcomes are accepted: the settings are known and are the upload's 19200, or they
        // are not known and the event's text says so.
        if (ev.lineKnown) {
            EXPECT_EQ(ev.line.baudRate, 19200) << ev.text;
        } else {
            EXPECT_NE(ev.text.find(", line settings unknown"), std::string::npos) << ev.text;
        }
    }
    // Without this count the loop would also pass on a list with no uploads in it.
    EXPECT_EQ(uploads, static_cast<std::size_t>(Runs));
}

// The good file comes first on the command line, so this also shows that all files are checked
// before the first byte goes out.
TEST_F(UploadCli, OneRefusedFileMeansNothingIsSent) {
    const auto good = dir.Write("good.vhf", "AB$");
    const auto noEnd = dir.Write("noend.uhf", "AB\r\n");
    SimulatedCoder sim;
    sim.Start();
    const ProcessRun run =
        Upload({"--port", QString::fromStdString(sim.PortPath()), Q(good), Q(noEnd)});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find(noEnd.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("end mark"), std::string::npos) << run.err;
    // Only the refused file may be named in the message.
    EXPECT_EQ(run.err.find(good.string()), std::string::npos) << run.err;
    // The port was never opened, so not even a line change can be seen.
    EXPECT_FALSE(sim.WaitForEvents(1, 300ms));
    EXPECT_EQ(sim.Received(), "");
}

TEST_F(UploadCli, DryRunWritesTheExactLineBytes) {
    // The length is given because the data holds a NUL, at which a plain literal would end. The 17
    // bytes are nine of data, two CR LF pairs, the "$" and three characters after it.
    const auto a = dir.Write("a.RHX", std::string("\xe1rv\xedz\0t\xfbr\r\n\r\n$ignored", 17));
    const auto b = dir.Write("list.txt", "#1\n$");
    const ProcessRun first = Upload({"--dry-run", Q(a)});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Twelve bytes: the opening "[", the nine data bytes with the NUL among them, "$" and "#".
    EXPECT_EQ(first.out, std::string("[\xe1rv\xedz\0t\xfbr$#", 12));

    // The .txt extension names no category, so the option has to supply it; the "#" in the data is
    // sent unchanged.
    const ProcessRun forced = Upload({"-n", "--category", "UHF", Q(b)});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out, ">#1$#");

    // A port given beside it is left alone: not opened, not written.
    SimulatedCoder sim;
    sim.Start();
    const ProcessRun withPort =
        Upload({"--dry-run", "--port", QString::fromStdString(sim.PortPath()), Q(a)});
    ASSERT_EQ(withPort.exitCode, 0) << withPort.err;
    EXPECT_EQ(withPort.out, first.out);
    EXPECT_FALSE(sim.WaitForEvents(1, 300ms)) << "the port was opened";
    EXPECT_EQ(sim.Received(), "");
}

// Standard output that cannot take the bytes (a full disk) fails the dry run; the bytes are
// few enough to sit in the output buffer until it is flushed.
TEST_F(UploadCli, DryRunIntoAFullDeviceFails) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const auto a = dir.Write("a.vhf", "AB$");
    // Started by hand because Upload collects standard output through a pipe, while here it must
    // go to the device, where each write fails for lack of space.
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(CTCSS_UPLOAD_BINARY), {"--dry-run", Q(a)});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 5) << err;
    EXPECT_NE(err.find("cannot write to standard output"), std::string::npos) << err;
}

TEST_F(UploadCli, RefusalsAndFailuresHaveTheirOwnExitCodes) {
    const auto vhf = dir.Write("a.vhf", "A$");
    const auto txt = dir.Write("a.txt", "A$");
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* message;
    };
    // The codes fall into groups: 2 for a command line that cannot be used, 3 for a refused file,
    // 4 for a port that does not open. The message is a fragment that must appear on standard
    // error.
    const std::vector<Case> cases = {
        {"no file", {"--port", "ttyS0"}, 2, "no data file"},
        {"no port", {Q(vhf)}, 2, "--port"},
        {"unknown category", {"-n", "--category", "hf", Q(txt)}, 2, "unknown category"},
        {"category for two files", {"-n", "--category", "vhf", Q(vhf), Q(txt)}, 2, "single file"},
        {"unknown option", {"--speed", "9600", Q(vhf)}, 2, "speed"},
        {"unknown extension", {"-n", Q(txt)}, 3, "--category"},
        {"missing port", {"--port", Q(dir.path() / "no-such-tty"), Q(vhf)}, 4, "no-such-tty"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = Upload(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // Holds for the dry runs too: a refused one must not leave part of its bytes on standard
        // output.
        EXPECT_EQ(run.out, "") << c.what;
    }
}

TEST_F(UploadCli, VanishedCoderIsAPortFailure) {
    const auto vhf = dir.Write("a.vhf", "A$");
    SimulatedCoder sim;
    sim.Start();
    // A copy, so the name is still there for the upload and the message check once the master is
    // closed.
    const auto path = sim.PortPath();
    // Holding the slave keeps its number from going to another test's new terminal while the
    // node is gone, so the upload really finds no device there.
    const int held = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0) << std::strerror(errno);
    sim.CloseMaster();
    const ProcessRun run = Upload({"--port", QString::fromStdString(path), Q(vhf)});
    ::close(held);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
}

TEST_F(UploadCli, HelpListsTheExitCodesAndVersionIsTheProjects) {
    const ProcessRun help = Upload({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"--port", "--dry-run", "--list-ports", "--category",
                             "3  a file was refused", "4  the port could not be opened"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    // Compared with the version this test was built with, so the two binaries must come from the
    // same build.
    const ProcessRun version = Upload({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find(CTCSS_VERSION), std::string::npos) << version.out;
}

// Here the simulator is a separate process, watched only through its printed lines, its link and
// its exit status.
TEST_F(UploadCli, SimulatorProgramReportsEventsAndEndsCleanlyOnSigterm) {
    const auto link = dir.path() / "coder";
    QProcess sim;
    sim.start(QStringLiteral(CTCSS_SIM_BINARY), {"--link", Q(link)});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    // Takes the first line alone; whatever came with it stays buffered for the reads below.
    // Waiting for this line also ensures the port exists before the upload starts.
    const std::string first = sim.readLine().toStdString();
    ASSERT_EQ(first.rfind("port: /dev/pts/", 0), 0u) << first;
    ASSERT_TRUE(std::filesystem::is_symlink(link));

    const auto vhf = dir.Write("a.vhf", "AB$");
    const ProcessRun run = Upload({"--port", Q(link), Q(vhf)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string out;
    // The 10 s limit is for each wait for more output, not for the whole loop. If it runs out, the
    // checks below fail and show what was received.
    while (out.find("close mark: #") == std::string::npos && sim.waitForReadyRead(10000)) {
        out += sim.readAll().toStdString();
    }
    // Sends SIGTERM. A process that did not handle it would be killed by it and not count as a
    // normal exit.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // Picks up what was printed between the last read and the exit.
    out += sim.readAll().toStdString();
    // Line events may fall anywhere between them, and the settings of both may be unknown.
    const auto upload = out.find("\nupload: VHF, 2 data bytes, ended with $");
    const auto closeMark = out.find("\nclose mark: #");
    EXPECT_NE(upload, std::string::npos) << out;
    EXPECT_NE(closeMark, std::string::npos) << out;
    // Means something only with the two checks before it, since a missing close mark gives npos,
    // which is greater than any position.
    EXPECT_LT(upload, closeMark) << out;
    // symlink_status looks at the link itself. Plain exists() follows it and would report a
    // leftover link as absent once its terminal is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Started with its standard output closed: the pseudo-terminal it makes does not take that
// descriptor's place, so its event lines do not go into the line, where the program on the
// port would read them.
TEST_F(UploadCli, SimulatorWithItsOutputClosedWritesNothingIntoTheLine) {
    const auto link = dir.path() / "coder";
    QProcess sim;
    sim.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    sim.start(QStringLiteral(CTCSS_SIM_BINARY), {"--link", Q(link)});
    ASSERT_TRUE(sim.waitForStarted(10000));
    for (int i = 0; i < 1000 && !std::filesystem::is_symlink(link); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    const int fd = ::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Its first lines come right after the link is made.
    std::string read;
    pollfd in{fd, POLLIN, 0};
    while (::poll(&in, 1, 500) == 1) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        read.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_EQ(read, "");
}

} // namespace
