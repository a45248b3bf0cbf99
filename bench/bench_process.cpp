// SPDX-License-Identifier: GPL-3.0-or-later
// Timing a benchmark's program: started with posix_spawn, reaped with wait4 for its exit
// status, CPU time and peak memory; the median and range of repeated figures.

#include "bench_process.h"

#include "bench_pty.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Launches one child process at a time and reduces repeated measurements to a median with its
// range. RunTimed prepares the argument array and the child's redirections, reads the clock before
// posix_spawnp and again after wait4, and only then drains captured output through ReadAll.
// Summarise works on plain numbers, while RunReportingFailure sits outermost and turns exceptions
// such as RunTimed's into a message and an exit status.
extern char** environ;

namespace {

// End of file comes only once no process holds the pipe's write end. A read interrupted by a
// signal is retried; another error returns the text gathered so far.
std::string ReadAll(int fd) {
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

} // namespace

ProcessRun RunTimed(const std::vector<std::string>& argv, const Redirect& redirect) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // These pointers refer into the caller's strings, which must stay unchanged until the
        // spawn returns.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    int output[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child; the copy that dup2 makes at
    // standard output does not carry the flag.
    if (redirect.stdoutPath.empty() && ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (redirect.stdoutPath.empty()) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, redirect.stdoutPath.c_str(),
                                         O_WRONLY | O_NOCTTY, 0);
    }
    if (redirect.quietStderr) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    ProcessRun run;
    pid_t pid = -1;
    run.startedAt = MonotonicSeconds();
    const int spawned = ::posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or ReadAll would wait for an end of file that never
    // comes.
    if (output[1] >= 0) {
        ::close(output[1]);
    }
    // posix_spawnp returns the error number itself, so the message uses that and not errno.
    if (spawned != 0) {
        if (output[0] >= 0) {
            ::close(output[0]);
        }
        throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(spawned));
    }

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for " + argv.front() + ": " +
                                     std::strerror(errno));
        }
    }
    run.seconds = MonotonicSeconds() - run.startedAt;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKiB = usage.ru_maxrss;
    run.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    run.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    if (output[0] >= 0) {
        // The children write a line or two, well within a pipe's buffer, so reading after
        // the exit cannot block them.
        run.output = ReadAll(output[0]);
        ::close(output[0]);
    }
    return run;
}

// Takes a copy because it sorts; no values give all zeros.
Figures Summarise(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Sorted 1, 2, 9 gives values[1] = 2; sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {median, values.front(), values.back()};
}

int RunReportingFailure(const char* name, int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}
