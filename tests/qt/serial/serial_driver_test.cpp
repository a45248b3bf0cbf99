// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt serial port beneath an emulated serial driver (tests/support/driver_emulation.h,
// linked ahead of the C library): what reaches the device when the driver has an output
// queue that drains at 19200 baud, counts it in its own way, stalls, and keeps DTR and RTS.
// A pseudo-terminal alone shows none of this.

#include "qt/serial/serial_port.h"

#include "core/coder_link.h"

#include "tests/support/driver_emulation.h"
#include "tests/support/letters.h"
#include "tests/support/port_failure.h"
#include "tests/support/pty.h"
#include "tests/support/records.h"
#include "tests/support/refused_lines.h"
#include "tests/support/serial_device_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Kind = EComPort::Kind;

namespace {

ctcss_emu_counts Counts() {
    ctcss_emu_counts counts{};
    ctcss_emu_get_counts(&counts);
    return counts;
}

std::string Log() {
    std::vector<char> buffer(ctcss_emu_log(nullptr, 0) + 1);
    ctcss_emu_log(buffer.data(), buffer.size());
    return buffer.data();
}

class DriverTest : public PtyTest {
protected:
    // Puts the emulated driver under the pseudo-terminal, with the line's settings
    // (driver_emulation.h) after the driver's.
    void Emulate(const DriverBehaviour& driver, const std::string& line = "") {
        const std::string settings = EmulationSettings(driver) + ";" + line;
        ASSERT_EQ(ctcss_emu_configure(("device=" + pty->SlavePath() + ";" + settings).c_str()), 0)
            << settings;
        port.SetPort(pty->SlavePath());
    }

    void TearDown() override {
        if (port.Connected()) {
            ctcss_emu_stall_after(-1);
            try {
                port.Close();
            } catch (const EComPort&) {
            }
        }
        ctcss_emu_stop();
        RecordProperty("driver", Log());
    }

    // The close mark and the close, each whether the other failed or not.
    void CloseMarkAndClose(CoderLink& link) {
        try {
            link.SendCloseMark();
        } catch (const EComPort&) {
        }
        try {
            port.Close();
        } catch (const EComPort&) {
        }
    }

    void WriteEach(const std::string& bytes) {
        for (const char byte : bytes) {
            ASSERT_EQ(port.WriteStr(std::string_view(&byte, 1)), 1);
        }
    }

    TComPort port;
};

TEST_F(DriverTest, DtrAndRtsAreHeldInactiveAtTheDevice) {
    Emulate(ExactDriver);
    for (int open = 0; open < 2; ++open) {
        port.Open();
        WriteEach("#");
        const auto counts = Counts();
        // Opening raised them (as the kernel does); the port must have lowered both.
        EXPECT_EQ(counts.dtr, 0) << Log();
        EXPECT_EQ(counts.rts, 0) << Log();
        port.Close();
    }
    EXPECT_EQ(pty->Read(2, 2s), "##");
}

// Read back where the emulated driver keeps them: this line takes every setting, parity
// included, where a pseudo-terminal alone would drop some.
TEST_F(DriverTest, TheLineIsSetTo19200BaudEightBitsNoParityOneStopBitNoFlowControl) {
    Emulate(ExactDriver);
    port.Open();
    ctcss_emu_line line{};
    ctcss_emu_get_line(&line);
    ASSERT_EQ(line.set, 1) << Log();
    EXPECT_EQ(line.baud, 19200);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_EQ(line.rtscts, 0);
    EXPECT_EQ(line.xonxoff, 0);
}

// The port opens a device with the line it is handed: each setting reaches the driver as
// given, and one the port has no value for is refused before anything is opened.
TEST_F(DriverTest, TheLineHandedToTheOpenIsTheLineTheDriverGets) {
    struct OpeningPort : TComPort {
        using TComPort::OpenDevice;
    } opening;
    struct Case {
        LineSettings line;
        char parity;
        int dtr;
        int rts;
    };
    Emulate(ExactDriver);
    for (const Case& c : {Case{CoderLine, 'N', 0, 0},
                          Case{{9600, 7, true, 2, true, false, false, false}, 'E', 0, -1},
                          Case{{38400, 5, false, 1, false, true, true, true}, 'N', 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.line.baudRate) + " " + std::to_string(c.line.dataBits) +
                     c.parity + std::to_string(c.line.stopBits));
        auto device = opening.OpenDevice(pty->SlavePath(), c.line);
        ctcss_emu_line line{};
        ctcss_emu_get_line(&line);
        ASSERT_EQ(line.set, 1) << Log();
        EXPECT_EQ(line.baud, c.line.baudRate);
        EXPECT_EQ(line.dataBits, c.line.dataBits);
        EXPECT_EQ(line.parity, c.parity);
        EXPECT_EQ(line.stopBits, c.line.stopBits);
        EXPECT_EQ(line.rtscts, c.line.hardwareFlowControl ? 1 : 0);
        EXPECT_EQ(line.xonxoff, c.line.softwareFlowControl ? 1 : 0);
        const auto counts = Counts();
        EXPECT_EQ(counts.dtr, c.dtr) << Log();
        if (c.rts >= 0) { // under RTS/CTS flow control the driver drives RTS
            EXPECT_EQ(counts.rts, c.rts) << Log();
        }
        device->Close();
    }
    for (const LineSettings& refused : RefusedLines()) {
        const auto error = Failure([&] { opening.OpenDevice(pty->SlavePath(), refused); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->action(), EComPort::Action::Configure) << error->what();
        EXPECT_NE(std::string(error->what()).find("cannot be set"), std::string::npos)
            << error->what();
    }
    // Nothing of the refused opens was left open: the device opens again at once.
    EXPECT_NO_THROW(opening.OpenDevice(pty->SlavePath(), CoderLine)->Close());
}

TEST_F(DriverTest, TheQueueIsTheDriversOwnCountOfBytesNotYetSent) {
    struct Case {
        QueueCount count;
        int expected; // after ten one-byte writes on a line that does not move
        int flushed;  // once they were thrown away
    };
    // A negative count is the driver's own figure, not a vanished device.
    for (const Case& c :
         {Case{QueueCount::Exact, 10, 0}, Case{QueueCount::Coarse, 10 * int{CoarseCountUnit}, 0},
          Case{QueueCount::Zero, 0, 0}, Case{QueueCount::Negative, -1, -1},
          Case{QueueCount::NeverZero, 10, 1}, Case{QueueCount::OverByOne, 11, 1}}) {
        const DriverBehaviour driver{.count = c.count};
        SCOPED_TRACE(EmulationSettings(driver));
        Emulate(driver, "stall_after=0");
        port.Open();
        WriteEach("0123456789");
        EXPECT_EQ(port.OutputQueued(), c.expected);
        EXPECT_EQ(Counts().queued, 10);
        port.PurgeOutput();
        EXPECT_EQ(Counts().flushed, 10);
        EXPECT_EQ(port.OutputQueued(), c.flushed);
        try {
            port.Close(); // a count that never reads 0 holds the close to its bound
        } catch (const EComPort&) {
        }
    }
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

TEST_F(DriverTest, AWriteThatTimesOutDiscardsNothing) {
    // A small driver buffer on a line that does not move: the write after it is full waits
    // for the write time-out, and what the driver took stays queued for the caller to decide.
    Emulate({.buffer = 64}, "stall_after=0");
    port.Open();
    const std::string taken(64, 'q');
    WriteEach(taken);

    const auto error = Failure([&] { port.WriteStr("X"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut) << error->what();
    EXPECT_NE(std::string(error->what()).find("timed out after 1100 ms; the byte was not sent"),
              std::string::npos)
        << error->what();
    const auto counts = Counts();
    EXPECT_EQ(counts.flushes, 0) << Log();
    EXPECT_EQ(counts.queued, 64);
    EXPECT_EQ(port.OutputQueued(), 64);

    ctcss_emu_stall_after(-1);
    EXPECT_EQ(pty->Read(64, 3s), taken);
}

TEST_F(DriverTest, WaitUntilSentWaitsForTheLine) {
    Emulate(ExactDriver);
    port.Open();
    const std::string bytes(480, 'w'); // a quarter of a second on the line
    WriteEach(bytes);
    ASSERT_LT(Counts().transmitted, 480) << "the line took it all at once";

    EXPECT_TRUE(port.WaitUntilSent(5s));
    const auto counts = Counts();
    EXPECT_EQ(counts.transmitted, 480);
    EXPECT_EQ(counts.drains, 1) << "the driver was not asked";
    EXPECT_EQ(pty->Read(480, 2s), bytes);
}

TEST_F(DriverTest, WaitUntilSentIsBoundedOnAStalledLineAndDiscardsNothing) {
    Emulate(ExactDriver, "stall_after=0");
    port.Open();
    WriteEach("abcde");

    EXPECT_FALSE(port.WaitUntilSent(300ms));
    auto counts = Counts();
    // The driver's wait was cut short, not left behind on a thread of its own.
    EXPECT_EQ(counts.drains, 1) << Log();
    EXPECT_EQ(counts.drainsEnded, 1) << Log();
    EXPECT_EQ(counts.flushes, 0);
    EXPECT_EQ(counts.queued, 5);

    ctcss_emu_stall_after(-1);
    EXPECT_TRUE(port.WaitUntilSent(5s));
    EXPECT_EQ(pty->Read(5, 2s), "abcde");
}

TEST_F(DriverTest, ACloseWaitsUntilTheQueueHasGoneEvenWhereTheDriverDropsItAtClose) {
    Emulate(Behaviour("close drops").driver);
    port.Open();
    const std::string bytes(960, 'c');
    WriteEach(bytes);
    port.Close();

    const auto counts = Counts();
    EXPECT_EQ(counts.dropped, 0) << Log();
    EXPECT_EQ(counts.flushes, 0);
    EXPECT_EQ(pty->Read(960, 2s), bytes);
}

TEST_F(DriverTest, ACloseWhoseDrainTimesOutFlushesWhatIsLeftAndSaysHowMuch) {
    // Without the flush the driver's own close would wait its closing time and drop them.
    Emulate(ExactDriver, "stall_after=3;closing_wait_ms=1000");
    port.Open();
    WriteEach("0123456789");

    const auto error = Failure([&] { port.Close(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut) << error->what();
    EXPECT_EQ(error->action(), EComPort::Action::Close);
    EXPECT_NE(std::string(error->what()).find("still held 7 bytes"), std::string::npos)
        << error->what();
    EXPECT_FALSE(port.Connected());
    const auto counts = Counts();
    EXPECT_EQ(counts.flushes, 1) << Log();
    EXPECT_EQ(counts.flushed, 7) << Log();
    EXPECT_EQ(counts.dropped, 0) << Log();

    ctcss_emu_stall_after(-1);
    EXPECT_EQ(pty->ReadUntilQuiet(300ms), "012");
}

// The drivers of the virtual machine, as the emulation plays them; the program finds each
// by the name the system's device tree gives it.
const DriverBehaviour& Ch341 = Behaviour("ch341").driver;
const DriverBehaviour& Ftdi = Behaviour("ftdi_sio").driver;
const DriverBehaviour& Uart8250 = Behaviour("serial8250").driver;
const DriverBehaviour& CdcAcm = Behaviour("cdc_acm").driver;

class RealDriverTest : public DriverTest {
protected:
    // The line as another program left it: what a close may set back.
    void FoundAt9600() {
        termios settings{};
        ASSERT_EQ(::tcgetattr(pty->Slave(), &settings), 0);
        ::cfsetspeed(&settings, B9600);
        ASSERT_EQ(::tcsetattr(pty->Slave(), TCSANOW, &settings), 0);
    }
    long Baud() {
        ctcss_emu_line line{};
        ctcss_emu_get_line(&line);
        return line.baud;
    }
};

// A close whose drain gives up, with bytes the driver's flush does not throw away: the line
// stays at the coder's rate (set back, they would leave at 9600), and the driver's 30 s
// closing wait is cut short.
TEST_F(RealDriverTest, ACloseWithBytesStillQueuedLeavesTheLineAtTheCodersRateAndIsNotHeld) {
    struct Case {
        const DriverBehaviour& driver;
        std::size_t bytes;
        int stallAfter;
    };
    // cdc-acm takes each one-byte write into a whole buffer of its 16.
    for (const Case& c : {Case{Ch341, 1000, 300}, Case{Ftdi, 1000, 300}, Case{CdcAcm, 12, 3}}) {
        SCOPED_TRACE(c.driver.driverName);
        Emulate(c.driver, "stall_after=" + std::to_string(c.stallAfter));
        FoundAt9600();
        port.Open();
        ASSERT_EQ(Baud(), 19200);
        WriteEach(std::string(c.bytes, 'x'));

        const auto error = Failure([&] { port.Close(); });
        ASSERT_TRUE(error);
        const std::string what = error->what();
        EXPECT_EQ(error->kind(), Kind::TimedOut) << what;
        EXPECT_NE(what.find("flush discarded nothing"), std::string::npos) << what;
        EXPECT_NE(what.find("left on the coder's line"), std::string::npos) << what;
        EXPECT_EQ(Baud(), 19200) << Log();
        EXPECT_NE(Log().find("close interrupted"), std::string::npos) << Log();
        EXPECT_FALSE(port.Connected());
        ctcss_emu_stall_after(-1);
        pty->ReadUntilQuiet();
    }
}

TEST_F(RealDriverTest, ACloseThatSentEverythingSetsTheLineBackAsItWasFound) {
    for (const DriverBehaviour* driver : {&Ch341, &Ftdi, &Uart8250, &CdcAcm}) {
        SCOPED_TRACE(driver->driverName);
        Emulate(*driver);
        FoundAt9600();
        port.Open();
        const std::string bytes(200, 'y');
        WriteEach(bytes);
        port.Close();
        EXPECT_EQ(Baud(), 9600) << Log();
        EXPECT_EQ(pty->Read(bytes.size(), 2s), bytes);
    }
}

// An upload given up on a stalled line counts no byte that sat in the hardware's buffer,
// where the driver's count no longer shows it.
TEST_F(RealDriverTest, AStalledUploadCountsNoByteTheFifoOrTheChipStillHeld) {
    for (const DriverBehaviour* driver : {&Uart8250, &Ch341, &Ftdi}) {
        SCOPED_TRACE(driver->driverName);
        Emulate(*driver, "stall_after=300");
        port.Open();
        CoderLink link(port);
        const UploadOutcome outcome = link.Upload("<" + std::string(1000, 'd') + "$");
        ASSERT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.recordOpen);
        EXPECT_LE(outcome.left.counted, static_cast<std::size_t>(Counts().transmitted)) << Log();
        EXPECT_EQ(Counts().transmitted, 300);
        try {
            port.Close();
        } catch (const EComPort&) {
        }
        ctcss_emu_stall_after(-1);
        pty->ReadUntilQuiet();
    }
}

// ch341's drain returns once the chip has taken the last packet: done comes only once the
// chip has sent it.
TEST_F(RealDriverTest, AnUploadIsDoneOnlyOnceTheChipHasSentItsLastByte) {
    for (const DriverBehaviour* driver : {&Ch341, &Ftdi}) {
        SCOPED_TRACE(driver->driverName);
        Emulate(*driver);
        port.Open();
        CoderLink link(port);
        const std::string bytes = "<" + std::string(998, 'e') + "$";
        const UploadOutcome outcome = link.Upload(bytes);
        const auto counts = Counts();
        ASSERT_TRUE(outcome.ok) << outcome.error->what();
        EXPECT_EQ(counts.transmitted, static_cast<long long>(bytes.size())) << Log();
        EXPECT_EQ(counts.inFifo, 0);
        port.Close();
        EXPECT_EQ(pty->Read(bytes.size(), 2s), bytes);
    }
}

} // namespace

// A row in a test's name and messages: its name.
void PrintTo(const NamedBehaviour& row, std::ostream* out) {
    *out << row.name;
}

namespace {

// Every driver the emulation plays, each a test of its own, as the engine's own table runs
// them on its stand-in (tests/core/coder_link_test.cpp).
class EmulatedDriverTest : public DriverTest,
                           public ::testing::WithParamInterface<NamedBehaviour> {};
// Those of them whose count or drain shows a stalled line.
class StalledEmulatedDriverTest : public EmulatedDriverTest {};

// Over a line that never stops, an upload goes through where the driver can confirm it, and
// reaches the device whole.
TEST_P(EmulatedDriverTest, AnUploadGoesThroughWhereTheDriverCanConfirmIt) {
    const NamedBehaviour& row = GetParam();
    const std::string bytes = "<" + Letters(1000) + "$";
    Emulate(row.driver);
    port.Open();
    CoderLink link(port);
    const UploadOutcome outcome = link.Upload(bytes);
    EXPECT_EQ(outcome.ok, row.confirms) << (outcome.error ? outcome.error->what() : "");
    if (outcome.ok && row.counts) {
        // A driver without a count is done by the clock, which the line here may trail.
        EXPECT_EQ(Counts().transmitted, static_cast<long long>(bytes.size())) << Log();
    }
    CloseMarkAndClose(link);
    const std::string far = pty->ReadUntilQuiet();
    EXPECT_EQ(ReadRecords(far, !outcome.ok && row.RecordEndInDoubt()).fault, "") << far;
    if (row.confirms) {
        EXPECT_EQ(far, bytes + "#") << Log();
    }
}

// Over a line that stalls, the upload is given up with its record open, counting no byte
// that did not go out; once the line moves again the next upload goes through, and nothing
// of the two merges.
TEST_P(StalledEmulatedDriverTest, AnUploadIsGivenUpWithItsRecordOpenAndTheNextGoesThrough) {
    const NamedBehaviour& row = GetParam();
    const std::string stalled = "<" + Letters(400) + "$";
    const std::string next = ">" + Letters(100) + "$";
    Emulate(row.driver, "stall_after=100");
    port.Open();
    CoderLink link(port);
    const UploadOutcome outcome = link.Upload(stalled);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.recordOpen);
    // A driver that never counts leaves only the clock, whose figure is the most that left;
    // any other figure is what did.
    const auto transmitted = static_cast<std::size_t>(Counts().transmitted);
    if (outcome.left.byTimeOnly) {
        EXPECT_FALSE(row.counts) << "a count that read above 0 is more than the clock";
        EXPECT_GE(outcome.left.counted, transmitted) << "\"at most\" less than went out";
    } else {
        EXPECT_LE(outcome.left.counted, transmitted) << Log();
    }

    ctcss_emu_stall_after(-1);
    EXPECT_EQ(link.Upload(next).ok, row.confirms);
    CloseMarkAndClose(link);
    const std::string far = pty->ReadUntilQuiet();
    EXPECT_EQ(ReadRecords(far, row.RecordEndInDoubt()).fault, "") << far;
    if (row.confirms) {
        EXPECT_TRUE(far.ends_with(next + "#")) << far;
    }
}

std::vector<NamedBehaviour> EmulatedRows(bool showingAStall) {
    std::vector<NamedBehaviour> rows;
    for (const NamedBehaviour& row : DriverBehaviours) {
        if ((row.models & OnEmulation) != 0 && (!showingAStall || row.ShowsAStall())) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The row's name as a test's: its letters and digits ("minus" for a sign), the rest as '_'.
std::string RowName(const ::testing::TestParamInfo<NamedBehaviour>& info) {
    std::string name;
    const std::string_view row = info.param.name;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '-' && i + 1 < row.size() && row[i + 1] >= '0' && row[i + 1] <= '9') {
            name += "minus";
            continue;
        }
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(DriverTable, EmulatedDriverTest, ::testing::ValuesIn(EmulatedRows(false)),
                         RowName);
INSTANTIATE_TEST_SUITE_P(DriverTable, StalledEmulatedDriverTest,
                         ::testing::ValuesIn(EmulatedRows(true)), RowName);

// A device removed while its driver waits: the drain ends as if everything had been sent.
TEST_F(RealDriverTest, ADrainThatEndsOnARemovedDeviceIsNoSuccess) {
    Emulate(Ch341);
    port.Open();
    WriteEach(std::string(480, 'g'));
    pty->CloseMaster();
    const auto error = Failure([&] { port.WaitUntilSent(5s); });
    ASSERT_TRUE(error) << Log();
    EXPECT_EQ(error->kind(), Kind::DeviceGone) << error->what();
    EXPECT_NE(Log().find("drain end (gone)"), std::string::npos) << Log();
}

// A signal whose handler writes (as Wine's Ctrl-C handler writes to its server) may come
// while the emulated driver is inside a call on this thread: the handler's write is no
// device call and must go through, not wait for the lock the interrupted call holds. The
// writes run in a child process, which is ended should they not finish.
int g_handlerFd = -1;
std::atomic<int> g_handled{0};

void WriteFromHandler(int) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(g_handlerFd, "s", 1);
    ++g_handled;
    errno = saved;
}

TEST_F(PtyTest, ASignalHandlersWriteDuringAnEmulatedCallGoesThrough) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        g_handlerFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        struct sigaction action {};
        action.sa_handler = WriteFromHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (g_handlerFd < 0 || ::sigaction(SIGUSR1, &action, nullptr) != 0 ||
            ctcss_emu_configure(
                ("device=" + pty->SlavePath() + ";stall_after=0;" + EmulationSettings(ExactDriver))
                    .c_str()) != 0) {
            ::_exit(2);
        }
        const int fd = ::open(pty->SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            ::_exit(2);
        }
        std::atomic<bool> done{false};
        const pthread_t writer = ::pthread_self();
        // One signal at a time, each once the last was handled, and a pause between: a storm
        // of them would leave the writes no time at all.
        std::thread signaller([&] {
            for (int sent = 0; !done; ++sent) {
                ::pthread_kill(writer, SIGUSR1);
                while (!done && g_handled <= sent) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(20us);
            }
        });
        int written = 0;
        int size = 0;
        for (int i = 0; i < 3000; ++i) {
            written += ::write(fd, "w", 1) == 1 ? 1 : 0;
            ::ioctl(fd, TIOCOUTQ, &size);
        }
        done = true;
        signaller.join();
        ::_exit(written == 3000 && size == 3000 ? 0 : 3);
    }
    int status = 0;
    pid_t ended = 0;
    for (int tenth = 0; tenth < 300 && ended == 0; ++tenth) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) {
            std::this_thread::sleep_for(100ms);
        }
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the writes stopped for good under the signals (a handler waited for the "
                  "lock of the call it interrupted)";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no emulated device; 3: a write or the count failed";
}

} // namespace

namespace {

// The device of the Qt port above a driver with an exact count and a 256-byte buffer: the
// contract every device keeps, the simulated coder's inside the program among them.
class QtDeviceRig {
public:
    QtDeviceRig() {
        std::string whyNot;
        m_pty = PseudoTerminal::Open(whyNot);
        if (!m_pty) {
            throw std::runtime_error("no pseudo-terminal: " + whyNot);
        }
        if (ctcss_emu_configure(("device=" + m_pty->SlavePath() + ";" +
                                 EmulationSettings(Behaviour("256-byte driver buffer").driver))
                                    .c_str()) != 0) {
            throw std::runtime_error("the driver emulation did not start");
        }
    }
    ~QtDeviceRig() { ctcss_emu_stop(); }

    std::unique_ptr<SerialDevice> Open() {
        return m_port.OpenDevice(m_pty->SlavePath(), CoderLine);
    }
    std::string Arrived(std::size_t bytes, std::chrono::milliseconds timeout) {
        return m_pty->Read(bytes, timeout);
    }
    void StallLine(bool stalled) { ctcss_emu_stall_after(stalled ? Counts().transmitted : -1); }
    std::size_t DriverBuffer() const { return Behaviour("256-byte driver buffer").driver.buffer; }

private:
    // The port's own way to its device.
    struct Port : TComPort {
        using TComPort::OpenDevice;
    };
    std::unique_ptr<PseudoTerminal> m_pty;
    Port m_port;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(QtPortOnADriver, SerialDeviceContract,
                               ::testing::Types<QtDeviceRig>);
