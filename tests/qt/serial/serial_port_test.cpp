// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the Qt serial port against pseudo-terminals: the open by full path with the coder's
// line settings, bytes that pass exactly, the close, renaming, failures, a vanished device.

#include "core/texts_hu.h"
#include "core/window_messages.h"
#include "qt/serial/lock_files.h"
#include "qt/serial/serial_platform.h"
#include "qt/serial/serial_port.h"

#include "tests/support/pipe_rescue.h"
#include "tests/support/port_failure.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = EComPort::Kind;

namespace {

// The opens (true) and closes (false) a port has told of, in order.
struct Changes {
    explicit Changes(TComPort& port) {
        port.SetConnectionListener([this](bool connected) { seen.push_back(connected); });
    }
    std::vector<bool> seen;
};

// How the process's other descriptors on `path` were opened (O_RDONLY, O_WRONLY or O_RDWR),
// read from /proc; empty where the system has no /proc.
std::vector<int> AccessModesOf(const std::string& path, int except) {
    namespace fs = std::filesystem;
    std::vector<int> modes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string fd = entry.path().filename().string();
        if (fd == std::to_string(except) || fs::read_symlink(entry.path(), error) != path) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + fd);
        std::string field;
        while (info >> field) {
            if (field == "flags:") {
                int flags = 0;
                info >> std::oct >> flags;
                modes.push_back(flags & O_ACCMODE);
            }
        }
    }
    return modes;
}

std::string WithoutFiller(std::string bytes, char filler) {
    std::erase(bytes, filler);
    return bytes;
}

std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

using SerialPortTest = PtyTest;

TEST_F(SerialPortTest, OpensByFullPathWithTheCoderLine) {
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());
    port.Open();

    ASSERT_TRUE(port.Connected());
    EXPECT_EQ(changed.seen, std::vector<bool>{true});
    if (std::filesystem::exists("/proc/self/fdinfo")) {
        // The program never reads: the port is open for writing only.
        EXPECT_EQ(AccessModesOf(pty->SlavePath(), pty->Slave()), std::vector<int>{O_WRONLY});
    }
    const auto line = pty->SlaveSettings();
    ASSERT_TRUE(line);
    EXPECT_EQ(cfgetospeed(&*line), B19200);
    EXPECT_EQ(cfgetispeed(&*line), B19200);
    EXPECT_EQ(line->c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(line->c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line->c_iflag & (IXON | IXOFF | IXANY), 0u);
    // Raw: no line editing, echo, signals or output processing (no "\n" to "\r\n").
    EXPECT_EQ(line->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line->c_oflag & OPOST, 0u);
    EXPECT_EQ(line->c_iflag & (ISTRIP | INLCR | IGNCR | ICRNL | PARMRK), 0u);
}

TEST_F(SerialPortTest, BytesArriveExactly) {
    TComPort port;
    port.SetPort(pty->SlavePath());
    port.Open();

    // One call per byte, as an upload writes, then one call with several.
    const std::string every = AllByteValues();
    for (const char byte : every) {
        ASSERT_EQ(port.WriteStr(std::string_view(&byte, 1)), 1);
    }
    const std::string mixed("\x00\xFF\n\r\r\n$#", 8);
    EXPECT_EQ(port.WriteStr(mixed), 8);

    EXPECT_EQ(pty->Read(every.size() + mixed.size(), 5s), every + mixed);
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

TEST_F(SerialPortTest, CloseLetsTheLastBytesArrive) {
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());
    port.Open();

    // An upload's worth of bytes and the close mark, then close straight away.
    std::string sent;
    for (int i = 0; i < 1900; ++i) {
        sent.push_back(static_cast<char>('0' + i % 64));
    }
    sent += '#';
    for (const char byte : sent) {
        port.WriteStr(std::string_view(&byte, 1));
    }
    port.Close();

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(changed.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(pty->Read(sent.size(), 5s), sent);
}

TEST_F(SerialPortTest, OpenAndCloseAnnounceOnlyRealChanges) {
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());

    port.Close(); // already closed
    port.Open();
    port.Open(); // already open
    port.SetConnected(true);
    port.Close();
    port.SetConnected(false);
    port.Open(); // a closed port opens again

    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(changed.seen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(pty->ReadUntilQuiet(), "") << "opening and closing send nothing";
}

TEST_F(SerialPortTest, OpenFailuresSayWhyAndNameThePort) {
    TempDir dir;
    const std::string plainFile = dir.Write("not-a-port", "data").string();
    struct Case {
        std::string name;
        Kind kind;
        std::string says;
    };
    const std::vector<Case> cases{
        {"/dev/ctcss-no-such-port", Kind::NotFound, "does not exist"},
        {"ttyCTCSSnone", Kind::NotFound, "/dev/ttyCTCSSnone does not exist"},
        // A relative path is a path, as QSerialPort takes it, not a name under /dev.
        {"./ctcss-no-such-port", Kind::NotFound, ": the device does not exist"},
        {"../ctcss-no-such-port", Kind::NotFound, ": the device does not exist"},
        {"", Kind::NotFound, "(no port name)"},
        {plainFile, Kind::NotASerialPort, "regular file"},
        {"/dev/null", Kind::NotASerialPort, "not a serial device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("port \"" + c.name + "\"");
        TComPort port;
        Changes changed(port);
        port.SetPort(c.name);

        const auto error = Failure([&] { port.Open(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->what();
        EXPECT_EQ(error->port(), c.name);
        EXPECT_EQ(error->action(), EComPort::Action::Open);
        const std::string message = error->what();
        if (!c.name.empty()) {
            EXPECT_NE(message.find("\"" + c.name + "\""), std::string::npos) << message;
        }
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_FALSE(port.Connected());
        EXPECT_TRUE(changed.seen.empty());
    }
}

TEST_F(SerialPortTest, APortHeldByAnotherIsInUse) {
    TComPort holder;
    holder.SetPort(pty->SlavePath());
    holder.Open();

    TComPort second;
    second.SetPort(pty->SlavePath());
    const auto error = Failure([&] { second.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::InUse) << error->what();
    EXPECT_NE(std::string(error->what()).find("another program holds the port"), std::string::npos)
        << error->what();
    EXPECT_FALSE(second.Connected());

    // The failed attempt took nothing from the holder.
    EXPECT_EQ(holder.WriteStr("#"), 1);
    EXPECT_EQ(pty->Read(1, 2s), "#");
}

namespace {

// An open of `path` while another program (this one, called to hold the port) has it open
// as the program does: the open's error and the holder's process id.
struct HeldOpen {
    std::optional<EComPort> error;
    int holder = 0;
};
HeldOpen OpenWhileAnotherProgramHoldsIt(const std::string& path) {
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {"--hold-port", QString::fromStdString(path)});
    HeldOpen held;
    if (!other.waitForReadyRead(10000) || other.readAllStandardOutput().trimmed() != "held") {
        ADD_FAILURE() << "the holder did not hold " << path << ": "
                      << other.readAllStandardError().toStdString();
        return held;
    }
    held.holder = static_cast<int>(other.processId());
    TComPort port;
    port.SetPort(path);
    held.error = Failure([&] { port.Open(); });
    other.closeWriteChannel();
    other.waitForFinished(10000);
    return held;
}

} // namespace

TEST_F(SerialPortTest, APortHeldByAnotherProgramNamesIt) {
    const auto [error, pid] = OpenWhileAnotherProgramHoldsIt(pty->SlavePath());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::InUse) << error->what();
    ASSERT_TRUE(error->holder()) << error->what();
    EXPECT_EQ(error->holder()->pid, pid);
    EXPECT_EQ(error->holder()->program,
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15).toStdString());
    // The window names it, and no sentence of the toolkit stands in for the system's reason.
    const std::string shown = WindowText(*error);
    EXPECT_NE(shown.find("(PID " + std::to_string(error->holder()->pid) + ") haszn\u00e1lja."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("locking"), std::string::npos) << shown;
}

// Another program's lock holds the port, in the lock folders the port is given, under the
// name opened or under the device's own node's name (minicom locks "LCK..ttyUSB0" while
// the program opens a link in /dev/serial/by-id); a named pipe there is said, not waited on.
TEST_F(SerialPortTest, LocksOfAnotherProgramAreHonouredUnderEitherName) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "lock";
    std::filesystem::create_directories(folder);
    const std::string link = (dir.path() / "coder").string();
    std::filesystem::create_symlink(pty->SlavePath(), link);
    QProcess other;
    other.start(QStringLiteral("sleep"), {"30"});
    ASSERT_TRUE(other.waitForStarted(10000));
    const std::string pid = std::to_string(other.processId());

    for (const std::string& opened : {pty->SlavePath(), link}) {
        for (const std::string& locked : {pty->SlavePath(), link}) {
            SCOPED_TRACE(opened + " opened, " + locked + " locked");
            const std::filesystem::path file = folder / LockFileName(locked);
            std::ofstream(file) << std::string(10 - pid.size(), ' ') << pid << '\n';
            TComPort port;
            port.SetLockFolders({folder});
            port.SetPort(opened);
            if (opened == pty->SlavePath() && locked == link) {
                // The link's name is no name of the node: the lock is another port's.
                EXPECT_NO_THROW(port.Open());
                EXPECT_TRUE(port.Connected());
                std::filesystem::remove(file);
                continue;
            }
            const auto error = Failure([&] { port.Open(); });
            std::filesystem::remove(file);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), Kind::InUse) << error->what();
            ASSERT_TRUE(error->holder()) << error->what();
            EXPECT_EQ(std::to_string(error->holder()->pid), pid);
            EXPECT_FALSE(port.Connected());
        }
    }
    other.kill();
    other.waitForFinished();

    const std::filesystem::path pipe = folder / LockFileName(pty->SlavePath());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    TComPort port;
    port.SetLockFolders({folder});
    port.SetPort(pty->SlavePath());
    PipeRescue rescue({pipe}, 10s);
    const auto error = Failure([&] { port.Open(); });
    EXPECT_FALSE(rescue.Stop()) << "the open waited on the pipe";
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->lockTrouble()) << error->what();
    EXPECT_EQ(error->lockTrouble()->file, pipe.string());
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

// The holder named is the process that has the node open, not one that has another file
// open under the node's name, as a process in a container or chroot with its own
// pseudo-terminals does (/proc shows their /dev/pts/N as ours). Here the other file is
// bound over the name in a mount namespace of its own.
TEST_F(SerialPortTest, TheHolderNamedHasTheNodeItselfOpenNotAFileOfTheSameName) {
    TempDir dir;
    const auto otherFile = dir.Write("not-the-port", "");
    QStringList unshare{"--mount", "--propagation", "private"};
    if (::getuid() != 0) {
        unshare.prepend("--map-root-user");
    }
    // Started first, so that it comes first among the processes too.
    QProcess lookalike;
    lookalike.start(QStringLiteral("unshare"),
                    unshare + QStringList{"sh", "-c",
                                          R"(mount --bind "$1" "$2" && exec 3<"$2" && )"
                                          R"(echo ready && exec sleep 60)",
                                          "sh", QString::fromStdString(otherFile.string()),
                                          QString::fromStdString(pty->SlavePath())});
    if (!lookalike.waitForReadyRead(10000) ||
        lookalike.readAllStandardOutput().trimmed() != "ready") {
        lookalike.waitForFinished(10000);
        GTEST_SKIP() << "no mount namespace of its own: "
                     << lookalike.readAllStandardError().toStdString();
    }
    struct Ended {
        QProcess& process;
        ~Ended() {
            process.kill();
            process.waitForFinished(10000);
        }
    } ended{lookalike};
    const auto [error, holder] = OpenWhileAnotherProgramHoldsIt(pty->SlavePath());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::InUse) << error->what();
    ASSERT_TRUE(error->holder()) << error->what();
    EXPECT_EQ(error->holder()->pid, holder) << error->what();
}

// Links reach the device itself: one device is open at most once, under whatever name and
// also as root (whom TIOCEXCL does not bind and whose lock file is per name), and the port
// knows it as one device under each of its names.
TEST_F(SerialPortTest, OneDeviceUnderTwoNamesIsOneDeviceAndOpensOnce) {
    TempDir dir;
    const std::string link = (dir.path() / "coder").string();
    std::filesystem::create_symlink(pty->SlavePath(), link);

    TComPort holder;
    holder.SetPort(pty->SlavePath());
    holder.Open();
    TComPort second;
    second.SetPort(link);
    const auto error = Failure([&] { second.Open(); });
    ASSERT_TRUE(error) << "one device open twice";
    EXPECT_EQ(error->kind(), Kind::InUse) << error->what();
    EXPECT_EQ(error->port(), link);
    EXPECT_NE(std::string(error->what()).find("under another name"), std::string::npos)
        << error->what();
    EXPECT_FALSE(error->systemReason().empty());
    EXPECT_FALSE(second.Connected());
    EXPECT_EQ(holder.WriteStr("#"), 1);
    EXPECT_EQ(pty->Read(1, 2s), "#");
    const DeviceIdentity byPath = holder.Identity();
    holder.Close();

    // Once the holder has let go, the other name opens the same device.
    second.Open();
    EXPECT_TRUE(second.Identity().SameDeviceAs(byPath));
    EXPECT_NE(second.Identity().device, link) << "the device, not the name";
    second.Close();

    auto other = OpenPty();
    ASSERT_TRUE(other);
    TComPort third;
    third.SetPort(other->SlavePath());
    third.Open();
    EXPECT_FALSE(third.Identity().SameDeviceAs(byPath));
}

TEST_F(SerialPortTest, RenamingAnOpenPortMovesItWithoutSendingOnTheOld) {
    auto other = OpenPty();
    ASSERT_TRUE(other);
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());
    port.Open();
    port.WriteStr("a");
    ASSERT_EQ(pty->Read(1, 2s), "a");

    port.SetPort(pty->SlavePath()); // the same name: nothing happens
    port.SetPort(other->SlavePath());

    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), other->SlavePath());
    EXPECT_EQ(changed.seen, (std::vector<bool>{true, false, true}));
    port.WriteStr("b");
    EXPECT_EQ(other->Read(1, 2s), "b");
    EXPECT_EQ(pty->ReadUntilQuiet(), "") << "the old port got bytes";
    const auto line = other->SlaveSettings();
    ASSERT_TRUE(line);
    EXPECT_EQ(cfgetospeed(&*line), B19200);
}

TEST_F(SerialPortTest, RenamingAClosedPortOnlyTakesTheName) {
    TComPort port;
    Changes changed(port);
    port.SetPort("/dev/ctcss-no-such-port");
    port.SetPort(pty->SlavePath());

    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), pty->SlavePath());
    EXPECT_TRUE(changed.seen.empty());
}

TEST_F(SerialPortTest, AFailedReopenUnderTheNewNameLeavesThePortClosed) {
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());
    port.Open();

    const auto error = Failure([&] { port.SetPort("/dev/ctcss-no-such-port"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::NotFound);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), "/dev/ctcss-no-such-port");
    EXPECT_EQ(changed.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

TEST_F(SerialPortTest, WritingToAClosedPortFails) {
    TComPort port;
    port.SetPort(pty->SlavePath());
    const auto error = Failure([&] { port.WriteStr("#"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::NotOpen);
    EXPECT_EQ(error->action(), EComPort::Action::Write);
    EXPECT_NE(std::string(error->what()).find(pty->SlavePath()), std::string::npos);
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

TEST_F(SerialPortTest, AWriteThatTimesOutFailsAndIsNeverSentLater) {
    TComPort port;
    port.SetPort(pty->SlavePath());
    port.Open();

    // Stop the output and fill what the pseudo-terminal buffers, so nothing more fits.
    pty->FillOutput('f');
    ASSERT_EQ(tcflow(pty->Slave(), TCOOFF), 0) << std::strerror(errno);

    const auto error = Failure([&] { port.WriteStr("X"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut);
    EXPECT_NE(std::string(error->what()).find("timed out after 1100 ms; the byte was not sent"),
              std::string::npos)
        << error->what();
    EXPECT_TRUE(port.Connected()) << "a time-out does not close the port";

    // Once the line moves again, the failed byte must not turn up, neither on its own nor
    // ahead of the next byte written.
    ASSERT_EQ(tcflow(pty->Slave(), TCOON), 0) << std::strerror(errno);
    const std::string drained = pty->ReadUntilQuiet();
    EXPECT_EQ(drained.find('X'), std::string::npos);
    EXPECT_EQ(port.WriteStr("Y"), 1);
    EXPECT_EQ(pty->Read(2, 1s), "Y");
}

TEST_F(SerialPortTest, AVanishedDeviceIsReportedAndTheOwnerClosesThePort) {
    TComPort port;
    Changes changed(port);
    port.SetPort(pty->SlavePath());
    port.Open();

    pty->CloseMaster();

    const auto gone = Failure([&] { port.WriteStr("#"); });
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->kind(), Kind::DeviceGone) << gone->what();
    EXPECT_NE(std::string(gone->what()).find(pty->SlavePath()), std::string::npos);
    // A write may run on an upload's worker: it reports, the window's thread closes.
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(Failure([&] { port.OutputQueued(); })->kind(), Kind::DeviceGone);

    const auto closing = Failure([&] { port.Close(); });
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->kind(), Kind::DeviceGone) << closing->what();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(changed.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(Failure([&] { port.WriteStr("#"); })->kind(), Kind::NotOpen);
}

// The system's error codes, as every call on the device answers them: a device that has
// gone once the port is open, a lock held elsewhere while it opens, any other refusal.
TEST(PortError, SaysWhichOfGoneHeldAndRefusedTheSystemsCodeIs) {
    using Action = EComPort::Action;
    const struct {
        Action action;
        int code;
        Kind kind;
    } cases[] = {
        {Action::Write, EIO, Kind::DeviceGone},
        {Action::Write, ENXIO, Kind::DeviceGone},
        {Action::Write, ENODEV, Kind::DeviceGone},
        {Action::ReadQueue, EIO, Kind::DeviceGone},
        {Action::Purge, ENXIO, Kind::DeviceGone},
        {Action::Drain, ENODEV, Kind::DeviceGone},
        {Action::Close, EIO, Kind::DeviceGone},
        {Action::Write, EINVAL, Kind::Other},
        {Action::ReadQueue, ENOTTY, Kind::Other},
        {Action::Drain, EBADF, Kind::Other},
        // Before the port is open nothing has gone: no device answers at all.
        {Action::Open, EIO, Kind::Other},
        {Action::Open, EWOULDBLOCK, Kind::InUse},
        {Action::Write, EWOULDBLOCK, Kind::Other},
    };
    for (const auto& c : cases) {
        const EComPort e = serial_platform::PortError("ttyUSB0", c.action, c.code);
        const std::string what = e.what();
        EXPECT_EQ(e.kind(), c.kind) << what;
        EXPECT_EQ(e.action(), c.action) << what;
        EXPECT_EQ(e.systemReason(), std::strerror(c.code)) << what;
        EXPECT_NE(what.find("\"ttyUSB0\""), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(c.code)), std::string::npos) << what;
        EXPECT_EQ(what.find("no longer available") != std::string::npos, c.kind == Kind::DeviceGone)
            << what;
    }
    // QSerialPort's own errors, on a port that has opened.
    const auto qt = [](QSerialPort::SerialPortError error) {
        return serial_platform::PortError("ttyUSB0", Action::Configure, error, "its text").kind();
    };
    EXPECT_EQ(qt(QSerialPort::ResourceError), Kind::DeviceGone);
    EXPECT_EQ(qt(QSerialPort::NotOpenError), Kind::NotOpen);
    EXPECT_EQ(qt(QSerialPort::PermissionError), Kind::PermissionDenied);
    EXPECT_EQ(qt(QSerialPort::UnknownError), Kind::Other);
}

TEST_F(SerialPortTest, AFullDriverMakesTheWriteWaitNotFail) {
    TComPort port;
    port.SetPort(pty->SlavePath());
    port.Open();
    constexpr char filler = '\x01';
    ASSERT_GT(pty->FillOutput(filler), 0u);

    // Nobody reads for a while: the write waits for room instead of calling the device gone.
    std::string drained;
    std::thread reader([&] {
        std::this_thread::sleep_for(300ms);
        drained = pty->ReadUntilQuiet(300ms);
    });
    int written = 0;
    const auto failure = [&]() -> std::optional<EComPort> {
        try {
            written = port.WriteStr("X");
        } catch (const EComPort& e) {
            return e;
        }
        return std::nullopt;
    }();
    reader.join();
    EXPECT_FALSE(failure) << failure->what();
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(port.Connected());
    const std::string rest = pty->ReadUntilQuiet();
    EXPECT_EQ(WithoutFiller(drained + rest, filler), "X");
}
