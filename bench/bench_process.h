// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting a program for a benchmark and timing it from the spawn to its exit.

#include <string>
#include <vector>

struct ProcessRun {
    double startedAt = 0;   // monotonic seconds just before the spawn
    double seconds = 0;     // from just before the spawn to the reaped exit
    int exitCode = -1;      // -1 when it ended by a signal
    double userSeconds = 0; // CPU time of the process
    double systemSeconds = 0;
    long maxRssKiB = 0; // peak resident set of the process
    std::string output; // what it wrote to standard output
};

struct Redirect {
    // Opened by the child itself, so the open is part of the timed run (as for a shell).
    std::string stdoutPath; // empty: standard output is captured into ProcessRun::output
    bool quietStderr = true;
};

// Runs `argv` (argv[0] is a path or a name looked up in PATH) and waits for it.
// Throws std::runtime_error when it cannot be started.
ProcessRun RunTimed(const std::vector<std::string>& argv, const Redirect& redirect = {});

struct Figures {
    double median = 0;
    double min = 0;
    double max = 0;
};

Figures Summarise(std::vector<double> values);

// A benchmark's main: runs `run`, and reports an exception that escapes it as
// "name: message" with exit status 1.
int RunReportingFailure(const char* name, int (*run)(int, char**), int argc, char** argv);
