// SPDX-License-Identifier: GPL-3.0-or-later
// Lock files in lock folders of the test's own: each format of the convention, the locks of
// processes that run and of ended ones, and what hostile files under a lock's name do.
#include "qt/serial/device_list.h"
#include "qt/serial/lock_files.h"
#include "tests/support/pipe_rescue.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using What = LockFileTrouble::What;

namespace {

// A process of the test's own that runs until the end of the test.
class Sleeper {
public:
    Sleeper() : m_pid(::fork()) {
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~Sleeper() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    int pid() const { return static_cast<int>(m_pid); }

private:
    pid_t m_pid;
};

// The id of a process that has ended (and been reaped).
int EndedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return static_cast<int>(pid);
}

std::string Binary(int pid) {
    std::string bytes(sizeof(pid), '\0');
    std::memcpy(bytes.data(), &pid, sizeof(pid));
    return bytes;
}

std::string TenColumns(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

} // namespace

TEST(LockFiles, EachFormatOfTheConventionNamesItsProcess) {
    const struct {
        std::string bytes;
        int pid;
    } cases[] = {
        {"      4711\n", 4711},              // ten columns, as UUCP programs write it
        {"4711\n", 4711},                    // as some write it
        {"4711", 4711},                      // no end of line
        {"  4711 minicom root\n", 4711},     // a process id with a program's name
        {"4711\nminicom\nradio-pc\n", 4711}, // as QLockFile writes it
        {Binary(4711), 4711},                // the 4 bytes of an int, as older programs
        {Binary(49), 49},                    // "1\0\0\0": no text
        {"", 0},
        {"\n", 0},
        {"garbage\n", 0},
        {"4711abc\n", 0},
        {"-5\n", 0},
        {"0\n", 0},
        {"99999999999\n", 0}, // no int
        {Binary(-7), 0},
        {"zzz\n", 0}, // four bytes, but no process id as an int either
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LockFilePid(c.bytes), c.pid) << '"' << c.bytes << '"';
    }
    EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(LockFileName("/dev/serial/by-id/usb-x"), "LCK..serial_by-id_usb-x");
    EXPECT_EQ(LockFileName("/tmp/coder"), "LCK.._tmp_coder");
}

// The lock folders are everyone's: a named pipe would wait for a writer for ever, a link to
// /dev/zero would be read until memory runs out, and neither names a process.
TEST(LockFiles, WhatNamesNoProcessIsSaidWithoutWaitingOrReadingOn) {
    TempDir dir;
    const fs::path pipe = dir.path() / "LCK..pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0) << std::strerror(errno);
    fs::create_symlink("/dev/zero", dir.path() / "LCK..zero");
    fs::create_symlink(dir.path() / "LCK..full", dir.path() / "LCK..link");
    fs::create_directory(dir.path() / "LCK..folder");
    dir.Write("LCK..empty", "");
    dir.Write("LCK..garbage", "not a lock\n");
    dir.Write("LCK..full", std::string(5000, '1'));
    dir.Write("LCK..lock", "      4711\n");

    const struct {
        const char* name;
        LockFileReading::State state;
        What what;
    } cases[] = {
        {"LCK..pipe", LockFileReading::State::NotALock, What::NotAFile},
        {"LCK..zero", LockFileReading::State::NotALock, What::Link},
        {"LCK..link", LockFileReading::State::NotALock, What::Link},
        {"LCK..folder", LockFileReading::State::NotALock, What::NotAFile},
        {"LCK..empty", LockFileReading::State::NotALock, What::Empty},
        {"LCK..garbage", LockFileReading::State::NotALock, What::NoProcessId},
        {"LCK..full", LockFileReading::State::NotALock, What::TooLarge},
        {"LCK..none", LockFileReading::State::Absent, What::Empty},
        {"LCK..lock", LockFileReading::State::Process, What::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / c.name;
        PipeRescue rescue({pipe}, 10s);
        const auto reading = ReadLockFile(file);
        EXPECT_FALSE(rescue.Stop()) << "it waited on the pipe";
        EXPECT_EQ(reading.state, c.state);
        if (c.state == LockFileReading::State::NotALock) {
            EXPECT_EQ(reading.trouble.what, c.what);
            EXPECT_EQ(reading.trouble.file, file.string());
        }
    }
    EXPECT_EQ(ReadLockFile(dir.path() / "LCK..lock").pid, 4711);

    // The holder lookup of a refused open reads them the same way.
    LinuxSystemFolders folders;
    folders.proc = dir.path() / "proc";
    folders.lockDirs = {dir.path()};
    fs::create_directories(folders.proc);
    for (const char* node : {"/dev/pipe", "/dev/zero"}) {
        SCOPED_TRACE(node);
        PipeRescue rescue({pipe}, 10s);
        const auto holders = LinuxDeviceSource(folders).Holders(node);
        EXPECT_FALSE(rescue.Stop()) << "it waited on the pipe";
        EXPECT_TRUE(holders.empty());
    }
}

// Before the port opens: a lock of a process that runs holds it, in every format; one of an
// ended process is removed; anything else is left in place and said.
TEST(LockFiles, ALockHoldsThePortWhileItsProcessRuns) {
    TempDir dir;
    const fs::path first = dir.path() / "lock";
    const fs::path second = dir.path() / "tmp";
    fs::create_directories(first);
    fs::create_directories(second);
    const Sleeper other;

    const struct {
        const char* format;
        std::string bytes;
    } formats[] = {
        {"ten columns", TenColumns(other.pid())},
        {"binary", Binary(other.pid())},
        {"with a name", std::to_string(other.pid()) + " minicom\n"},
        {"QLockFile", std::to_string(other.pid()) + "\nminicom\nradio-pc\n"},
    };
    for (const auto& f : formats) {
        for (const fs::path& folder : {first, second}) {
            SCOPED_TRACE(std::string(f.format) + " in " + folder.filename().string());
            const fs::path file = folder / "LCK..ttyUSB0";
            dir.Write(fs::relative(file, dir.path()).string(), f.bytes);
            const LockCheck check = CheckLockFiles("/dev/ttyUSB0", {first, second});
            EXPECT_EQ(check.state, LockCheck::State::Held);
            EXPECT_EQ(check.pid, other.pid());
            EXPECT_EQ(check.file, file);
            EXPECT_TRUE(fs::exists(file)) << "a live lock is never removed";
            fs::remove(file);
        }
    }

    // A lock of this very process (its own earlier open) is for the open to judge.
    dir.Write("lock/LCK..ttyUSB0", TenColumns(static_cast<int>(::getpid())));
    EXPECT_EQ(CheckLockFiles("/dev/ttyUSB0", {first}).state, LockCheck::State::Free);

    // Ended: stale in each format, and removed.
    const int ended = EndedPid();
    for (const std::string& bytes : {TenColumns(ended), Binary(ended)}) {
        dir.Write("lock/LCK..ttyUSB0", bytes);
        EXPECT_EQ(CheckLockFiles("/dev/ttyUSB0", {first, second}).state, LockCheck::State::Free);
        EXPECT_FALSE(fs::exists(first / "LCK..ttyUSB0"));
    }

    // In the way, and left where it is: the user decides.
    dir.Write("tmp/LCK..ttyUSB0", "");
    const LockCheck empty = CheckLockFiles("/dev/ttyUSB0", {first, second});
    EXPECT_EQ(empty.state, LockCheck::State::InTheWay);
    EXPECT_EQ(empty.trouble.what, What::Empty);
    EXPECT_EQ(empty.trouble.file, (second / "LCK..ttyUSB0").string());
    EXPECT_TRUE(fs::exists(second / "LCK..ttyUSB0"));
}
