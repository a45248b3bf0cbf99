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
        Fail(UnknownCategoryText(*options.category));
        return false;
    }
    if (options.files.size() != 1) {
        Fail(CategoryForOneFileText);
        return false;
    }
    return true;
}

// --dry-run: the line's bytes on standard output.
int WriteLineBytes(const LoadedUploads& loaded) {
    const std::string bytes = LineBytes(loaded.files);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        Fail(CannotWriteOutputText);
        return Exit(UploadExit::SendFailure);
    }
    return Exit(UploadExit::Ok);
}

// Sends the loaded files to `portName` with the progress on standard error, and says how
// it ended; a stop request is said first and decides the exit status.
int Send(const UploadPlatform& platform, const std::string& portName, const LoadedUploads& loaded,
         bool endRecord) {
    const auto stopRequested = [&platform]() -> std::optional<StopRequest> {
        return platform.stopRequested ? platform.stopRequested() : std::nullopt;
    };
    if (const auto stop = stopRequested()) {
        Fail(StoppedBeforeSendingText(stop->name));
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
            return stop ? StoppedText(stop->name) : std::string();
        },
        endRecord);
    const std::string cutAndEnded =
        outcome.endedRecord.empty() ? std::string() : CutAndEndedText(outcome.endedRecord);
    const auto stopSeen = stopRequested();
    if (const auto& stop = stopSeen) {
        // Said first and on its own, so that it is read whatever follows.
        if (outcome.code == UploadExit::Ok) {
            Fail(StoppedAfterEverythingText(stop->name));
        } else if (!cutAndEnded.empty()) {
            Fail(StoppedWithText(stop->name, cutAndEnded));
        } else if (!outcome.openRecord.empty()) {
            Fail(StoppedDuringText(stop->name, outcome.file));
        } else if (!outcome.file.empty()) {
            Fail(StoppedBeforeFileText(stop->name, outcome.file));
        } else {
            Fail(StoppedText(stop->name));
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
            Fail(BytesWentOutText(outcome.sent.Known(), outcome.sent.most,
                                  LineBytes(loaded.files).size()));
        } else {
            Fail(NothingSentText);
        }
        const auto stop = stopRequested();
        return stop ? stop->exitStatus : Exit(outcome.code);
    }
    std::fprintf(stderr, "%s\n",
                 SentText(loaded.files.size(), portName, outcome.sent.Known()).c_str());
    const auto stop = stopRequested();
    return stop ? stop->exitStatus : Exit(UploadExit::Ok);
}

} // namespace

int RunUploadCli(const std::vector<std::string>& args, const UploadPlatform& platform) {
    UploadOptions options;
    if (const auto error = ParseUploadOptions(args, options)) {
        Fail(SeeHelpText(*error));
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
        Fail(NoFileText);
        return Exit(UploadExit::Usage);
    }
    if (!options.dryRun && !options.port) {
        Fail(NoPortText);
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
            Fail(RefusedText(refusal));
        }
        Fail(NothingSentText);
        return Exit(UploadExit::FileRefused);
    }

    if (options.dryRun) {
        return WriteLineBytes(loaded);
    }
    return Send(platform, *options.port, loaded, options.endRecord);
}
