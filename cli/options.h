// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ctcss-upload's command line: its options, read the way the program always read them
// ("--name value", "--name=value", "-p value", "-pvalue", flags bundled as in "-nh", and
// "--" before file names that start with "-"), and the help that describes them.

#include <optional>
#include <string>
#include <vector>

struct UploadOptions {
    bool help = false;
    bool version = false;
    bool dryRun = false;
    bool listPorts = false;
    bool endRecord = false;
    std::optional<std::string> port;
    std::optional<std::string> category;
    std::vector<std::string> files;
};

// Reads `args` (args[0] is the program) into `options`. Returns the error text, or nothing
// when the command line is well formed.
std::optional<std::string> ParseUploadOptions(const std::vector<std::string>& args,
                                              UploadOptions& options);

// What --help prints: the usage line with the program's name as it was called, what the
// program does, its exit codes, the options and the arguments.
std::string UploadHelp(const std::vector<std::string>& args);
