// SPDX-License-Identifier: GPL-3.0-or-later
// The ctcss-upload command, the same on every platform: reads the command line (options.h),
// answers --help, --version, --list-ports and --dry-run, and runs the upload job with its
// progress on standard error (progress.h), its messages and its exit codes.

#include "cli.h"

#include "core/printable.h"
#include "core/texts_en.h"

#include "ctcss_version.h"
#include "options.h"
#include "progress.h"
#include "upload_job.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int Exit(UploadExit code) {
    return static_cast<int>(code);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "ctcss-upload: %s\n", message.c_str());
}

// A command-line argument as a path: UTF-8 on Windows, the bytes as given elsewhere.
std::filesystem::path ArgumentPath(const std::string& arg) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(arg.begin(), arg.end()));
#else
    return std::filesystem::path(arg);
#endif
}

// --list-ports: one port a line, with a tab and its device when known; then the adapters
// that give no port. A device names itself (its USB strings), so what it says is written out
// where it is no printable text.
int ListPorts(const UploadPlatform& platform) {
    try {
        for (const auto& port : platform.listPorts()) {
            const std::string name = PrintableName(port.name);
            if (port.fault) {
                // No port to name: a dash stands where the name would be.
                std::printf("-\t%s\n", AdapterEnglishText(*port.fault).c_str());
            } else if (port.description.empty()) {
                std::printf("%s\n", name.c_str());
            } else {
                std::printf("%s\t%s\n", name.c_str(), PrintableName(port.description).c_str());
            }
        }
    } catch (const EComPort& e) {
        Fail(e.what());
        return Exit(UploadExit::PortFailure);
    }
    std::fflush(stdout);
    return Exit(UploadExit::Ok);
}

// The category --category names, checked against the files; nothing when it is not given.
// False when the command line cannot be run.
bool ForcedCategory(const UploadOptions& options, std::optional<CategoryId>& forced) {
    if (!options.category) {
        return true;
    }
    forced = CategoryByName(*options.category);
    if (!forced) {
        Fail("unknown category \"" + *options.category + "\": use vhf, uhf, rhx or dvs");
        return false;
    }
    if (options.files.size() != 1) {
        Fail("--category applies to a single file only");
        return false;
    }
    return true;
}

// --dry-run: the line's bytes on standard output.
int WriteLineBytes(const LoadedUploads& loaded) {
    const std::string bytes = LineBytes(loaded.files);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        Fail("cannot write to standard output");
        return Exit(UploadExit::SendFailure);
    }
    return Exit(UploadExit::Ok);
}

// How many bytes went out, from those known to have gone and the most that can have.
std::string SentFigure(std::size_t known, std::size_t most) {
    if (most <= known) {
        return std::to_string(known);
    }
    if (known == 0) {
        return "at most " + std::to_string(most);
    }
    return "between " + std::to_string(known) + " and " + std::to_string(most);
}

// Sends the loaded files to `portName` with the progress on standard error, and says how
// it ended; a stop request is said first and decides the exit status.
int Send(const UploadPlatform& platform, const std::string& portName, const LoadedUploads& loaded,
         bool endRecord) {
    const auto stopRequested = [&platform]() -> std::optional<StopRequest> {
        return platform.stopRequested ? platform.stopRequested() : std::nullopt;
    };
    if (const auto stop = stopRequested()) {
        Fail("stopped by " + stop->name + "; nothing was sent");
        return stop->exitStatus;
    }
    const std::unique_ptr<IComPort> port = platform.makePort();
    ProgressReport progress(platform.stderrIsTerminal());
    const SendOutcome outcome = SendUploads(
        *port, portName, loaded.files,
        [&progress](const UploadFile& f, std::size_t i, std::size_t sent, std::size_t total) {
            progress(f, i, sent, total);
        },
        platform.clock ? *platform.clock : SystemClock(),
        [&stopRequested] {
            const auto stop = stopRequested();
            return stop ? "stopped by " + stop->name : std::string();
        },
        endRecord);
    const std::string cutAndEnded =
        outcome.endedRecord.empty()
            ? std::string()
            : "the upload of " + outcome.endedRecord +
                  " was cut short and ended with its \"$\" end mark; send it again";
    const auto stopSeen = stopRequested();
    if (const auto& stop = stopSeen) {
        // Said first and on its own, so that it is read whatever follows.
        const std::string stopped = "stopped by " + stop->name;
        if (outcome.code == UploadExit::Ok) {
            Fail(stopped + " after every byte had gone out");
        } else if (!cutAndEnded.empty()) {
            Fail(stopped + ": " + cutAndEnded);
        } else if (!outcome.openRecord.empty()) {
            Fail(stopped + " during the upload of " + outcome.file);
        } else if (!outcome.file.empty()) {
            Fail(stopped + " before any byte of " + outcome.file + " was sent");
        } else {
            Fail(stopped);
        }
    }
    if (outcome.code != UploadExit::Ok) {
        Fail(outcome.message);
        if (!cutAndEnded.empty() && !stopSeen) {
            Fail(cutAndEnded);
        }
        if (!outcome.openRecord.empty()) {
            Fail(outcome.openRecord);
        }
        if (outcome.code == UploadExit::SendFailure) {
            Fail(SentFigure(outcome.sent.Known(), outcome.sent.most) + " of " +
                 std::to_string(LineBytes(loaded.files).size()) + " bytes went out");
        } else {
            Fail("nothing was sent");
        }
        const auto stop = stopRequested();
        return stop ? stop->exitStatus : Exit(outcome.code);
    }
    std::fprintf(stderr, "sent %zu file(s) and the close mark to %s (%zu bytes)\n",
                 loaded.files.size(), portName.c_str(), outcome.sent.Known());
    const auto stop = stopRequested();
    return stop ? stop->exitStatus : Exit(UploadExit::Ok);
}

} // namespace

int RunUploadCli(const std::vector<std::string>& args, const UploadPlatform& platform) {
    UploadOptions options;
    if (const auto error = ParseUploadOptions(args, options)) {
        Fail(*error + " (see --help)");
        return Exit(UploadExit::Usage);
    }
    if (options.help) {
        std::fputs(UploadHelp(args).c_str(), stdout);
        std::fflush(stdout);
        return Exit(UploadExit::Ok);
    }
    if (options.version) {
        std::printf("ctcss-upload %s\n", CTCSS_VERSION);
        std::fflush(stdout);
        return Exit(UploadExit::Ok);
    }
    if (options.listPorts) {
        return ListPorts(platform);
    }

    if (options.files.empty()) {
        Fail("no data file given (see --help)");
        return Exit(UploadExit::Usage);
    }
    if (!options.dryRun && !options.port) {
        Fail("no port given: use --port PORT, or --dry-run (see --help)");
        return Exit(UploadExit::Usage);
    }
    std::optional<CategoryId> forced;
    if (!ForcedCategory(options, forced)) {
        return Exit(UploadExit::Usage);
    }

    std::vector<std::filesystem::path> paths;
    for (const std::string& name : options.files) {
        paths.push_back(ArgumentPath(name));
    }
    const LoadedUploads loaded = LoadUploads(paths, forced);
    if (!loaded.refusals.empty()) {
        for (const auto& refusal : loaded.refusals) {
            Fail("refused " + refusal);
        }
        Fail("nothing was sent");
        return Exit(UploadExit::FileRefused);
    }

    if (options.dryRun) {
        return WriteLineBytes(loaded);
    }
    return Send(platform, *options.port, loaded, options.endRecord);
}
