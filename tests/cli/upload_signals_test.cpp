// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload stopped by a signal, and with its standard error closed, with the serial driver
// emulated beneath the real program: what reaches the coder stays whole records.

#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace std::chrono_literals;

namespace {

// 1899 data bytes (the most a file holds) with no mark among them, and the file that holds
// them.
struct LargeFile {
    std::string data;
    std::string file;
};
LargeFile MakeLargeFile(char tag) {
    LargeFile large;
    for (int i = 0; large.data.size() < 1899; ++i) {
        std::string row = tag + std::to_string(i) + ";145.600;-0.6;88.5;";
        row.resize(std::min(row.size(), 1899 - large.data.size()));
        large.data += row;
        large.file += row + "\r\n";
    }
    large.file += "$";
    return large;
}

struct Exit {
    bool exited = false; // by exit(), not killed by a signal
    int status = -1;     // the exit status, or the signal that killed it
    std::string err;
};

// ctcss-upload as a child process with the driver emulation loaded beneath it, its standard
// error on `stderrFd`; with ClosedStreams, started with standard output and error closed.
constexpr int ClosedStreams = -1;
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& emulation, int stderrFd) {
        // A program built with the address sanitizer refuses to start with another library
        // loaded ahead of its runtime, unless told that this one is meant to be.
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.starts_with("ASAN_OPTIONS=")) {
                asan = entry + ":verify_asan_link_order=0";
            } else {
                env.push_back(entry);
            }
        }
        env.push_back(asan);
        env.push_back(std::string("LD_PRELOAD=") + CTCSS_DRIVER_EMULATION_LIB);
        env.push_back("CTCSS_DRIVER_EMULATION=" + emulation);
        std::vector<std::string> argv{CTCSS_UPLOAD_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());

        // Standard input is not the terminal the tests may have been started from, and the
        // child leads a process group of its own whose parent is this test: the group cannot
        // become orphaned while the test lives, so the kernel never sends it the SIGHUP and
        // SIGCONT it sends to a newly orphaned group with a stopped member (the shell that
        // started the tests going away while the child is stopped).
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (stderrFd == ClosedStreams) {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
        }
        const int rc = posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes,
                                   Pointers(argv).data(), Pointers(env).data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start ctcss-upload: " << std::strerror(rc);
            m_pid = -1;
        }
    }
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }

    // Waits for its end; a child still running after a minute is killed and fails the test.
    Exit Wait() {
        Exit result;
        if (m_pid <= 0) {
            return result;
        }
        int status = 0;
        for (int i = 0; i < 6000; ++i) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                result.exited = WIFEXITED(status);
                result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
                return result;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "ctcss-upload did not end";
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return result;
    }

private:
    static std::vector<char*> Pointers(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (auto& s : strings) {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UploadSignals : public PtyTest {
protected:
    std::string Emulation(const std::string& settings) const {
        return "device=" + pty->SlavePath() + ";" + settings;
    }
    TempDir dir;
    LargeFile first = MakeLargeFile('A');
    LargeFile second = MakeLargeFile('B');
    std::filesystem::path firstPath = dir.Write("first.vhf", first.file);
    std::filesystem::path secondPath = dir.Write("second.uhf", second.file);
    std::filesystem::path errPath = dir.path() / "stderr.txt";
};

// A stop signal inside an upload (a small driver buffer: the program is still writing) or
// between two (a large one: the first is all queued when it comes) leaves the coder with
// whole records only: the one under way ended by its "$", nothing after it, no close mark.
TEST_F(UploadSignals, AStopSignalEndsTheRecordUnderWayAndExitsWithTheSignal) {
    struct Case {
        int signal;
        const char* name;
        const char* buffer;
    };
    const Case cases[] = {
        {SIGINT, "SIGINT", "buffer=64"},   {SIGTERM, "SIGTERM", "buffer=64"},
        {SIGHUP, "SIGHUP", "buffer=64"},   {SIGQUIT, "SIGQUIT", "buffer=64"},
        {SIGINT, "SIGINT", "buffer=4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.buffer);
        pty->ReadUntilQuiet(50ms);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        Child child({"--port", pty->SlavePath(), firstPath.string(), secondPath.string()},
                    Emulation(c.buffer), err);
        ::close(err);
        std::string received = pty->Read(300, 10s);
        ASSERT_GE(received.size(), 300u) << "the upload did not begin";
        child.Signal(c.signal);
        const Exit end = child.Wait();
        received += pty->ReadUntilQuiet(300ms);
        const std::string said = ReadFile(errPath);

        EXPECT_TRUE(end.exited) << "killed by signal " << end.status;
        EXPECT_EQ(end.status, 128 + c.signal) << said;
        EXPECT_NE(said.find(std::string("stopped by ") + c.name), std::string::npos) << said;
        ASSERT_GE(received.size(), 2u);
        EXPECT_EQ(received.front(), '<');
        EXPECT_EQ(received.back(), '$') << "the record under way was not ended";
        const std::string data = received.substr(1, received.size() - 2);
        EXPECT_EQ(data, first.data.substr(0, data.size())) << "bytes other than the first file's";
        EXPECT_EQ(received.find('#'), std::string::npos) << "a close mark after the stop";
    }
}

// Ctrl-Z, then fg, while the driver still sends the whole upload it holds, stopped for longer
// than the upload may take: the time the program did not run is no failure. The upload and
// the close mark go out, with no "$" between them.
TEST_F(UploadSignals, AStopAndContinueDuringTheDrainIsNoFailure) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    Child child({"--port", pty->SlavePath(), firstPath.string()}, Emulation("buffer=4096"), err);
    ::close(err);
    std::string received = pty->Read(300, 10s);
    ASSERT_GE(received.size(), 300u) << "the upload did not begin";
    child.Signal(SIGSTOP);
    std::this_thread::sleep_for(5s); // the upload's bound is under 4 s
    child.Signal(SIGCONT);
    const Exit end = child.Wait();
    received += pty->ReadUntilQuiet(300ms);
    const std::string said = ReadFile(errPath);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.status, 0) << said;
    EXPECT_EQ(received, "<" + first.data + "$#") << said;
}

// The "$" that would end the record cannot leave (the line stalls): a second signal ends
// the program at once, and says what that leaves behind.
TEST_F(UploadSignals, ASecondSignalEndsTheProgramAtOnce) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    Child child({"--port", pty->SlavePath(), firstPath.string()},
                Emulation("buffer=64;stall_after=400"), err);
    ::close(err);
    ASSERT_GE(pty->Read(400, 10s).size(), 400u);
    child.Signal(SIGINT);
    std::this_thread::sleep_for(300ms);
    child.Signal(SIGTERM);
    const Exit end = child.Wait();
    const std::string said = ReadFile(errPath);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.status, 128 + SIGTERM) << said;
    EXPECT_NE(said.find("stopped at once by a second signal"), std::string::npos) << said;
}

// A closed standard error (a reader such as "head -1" that has gone) cuts nothing: every
// record and the close mark go out, and the run ends as it would have.
TEST_F(UploadSignals, AClosedStandardErrorCutsNothing) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ::close(pipeFds[0]);
    Child child({"--port", pty->SlavePath(), firstPath.string(), secondPath.string()},
                Emulation("buffer=64"), pipeFds[1]);
    ::close(pipeFds[1]);
    std::string received = pty->Read(2 * 1901 + 1, 20s);
    const Exit end = child.Wait();
    received += pty->ReadUntilQuiet(200ms);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(received, "<" + first.data + "$>" + second.data + "$#");
}

// Started with standard output and error closed (">&- 2>&-", as a script or a service may
// start it): the descriptors the program opens (the lock file, the port) do not stand in for
// them, so no message goes into the coder.
TEST_F(UploadSignals, ClosedStandardStreamsSendNothingIntoThePort) {
    Child child({"--port", pty->SlavePath(), firstPath.string()}, Emulation("buffer=4096"),
                ClosedStreams);
    std::string received = pty->Read(1901 + 1, 20s);
    const Exit end = child.Wait();
    received += pty->ReadUntilQuiet(200ms);
    EXPECT_TRUE(end.exited) << "killed by signal " << end.status;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(received, "<" + first.data + "$#");
}

} // namespace
