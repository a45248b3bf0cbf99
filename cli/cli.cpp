// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload's options, messages and exit codes, the same on every platform: reads the
// command line, answers --help, --version, --list-ports and --dry-run, and runs the upload
// job with its progress on standard error.

#include "cli.h"

#include "ctcss_version.h"
#include "upload_job.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Description =
    "Sends CTCSS - DTMF coder data files (.vhf, .uhf, .rhx, .dvs) to the coder on PORT,\n"
    "in the order given, then the close mark \"#\". Every file is loaded first; if any one\n"
    "is refused, nothing is sent.\n"
    "\n"
    "Exit status:\n"
    "  0  every byte went out\n"
    "  2  usage error\n"
    "  3  a file was refused (nothing sent)\n"
    "  4  the port could not be opened (nothing sent)\n"
    "  5  sending failed part-way, or the port failed to close\n"
    "  129, 130, 143  stopped by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: the upload\n"
    "     under way stops, its record is ended with its \"$\" end mark, and no\n"
    "     close mark is sent; a second signal ends the program at once";

constexpr const char* OptionsHelp =
    "Options:\n"
    "  -h, --help                 Displays help on commandline options.\n"
    "  --help-all                 The same as --help.\n"
    "  -v, --version              Displays version information.\n"
#ifdef _WIN32
    "  -p, --port <PORT>          Serial port to send to (COM3, COM12).\n"
#else
    "  -p, --port <PORT>          Serial port to send to (ttyS0, /dev/ttyUSB0,\n"
    "                             COM3).\n"
#endif
    "  -c, --category <CATEGORY>  Category of a single FILE whose extension does not\n"
    "                             tell it: vhf, uhf, rhx or dvs.\n"
    "  -n, --dry-run              Write the exact bytes the port would receive to\n"
    "                             standard output; no port is opened.\n"
    "  --end-record               The coder on PORT may still be inside an upload that\n"
    "                             an earlier run left cut short (the run said so): end\n"
    "                             that upload with its \"$\" end mark before sending.\n"
    "                             Without it no \"$\" goes out before the first file.\n"
    "  --list-ports               List the system's serial ports, each with a tab and\n"
    "                             the device behind it when it is known, then the\n"
    "                             serial adapters that give no port (\"-\", a tab and\n"
    "                             the adapter's state), and exit.\n"
    "\n"
    "Arguments:\n"
    "  FILE                       Data files to send, in this order.\n";

// The program's name as it was started, without the folder it was started from.
std::string ProgramName(const std::vector<std::string>& args) {
    if (args.empty() || args.front().empty()) {
        return "ctcss-upload";
    }
    const std::string& arg = args.front();
#ifdef _WIN32
    const auto slash = arg.find_last_of("/\\");
#else
    const auto slash = arg.find_last_of('/');
#endif
    return slash == std::string::npos ? arg : arg.substr(slash + 1);
}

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

std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// Redraws one line on a terminal; plain start and end lines when stderr is not one.
class ProgressReport {
public:
    explicit ProgressReport(bool terminal) : m_terminal(terminal) {}

    void operator()(const UploadFile& file, std::size_t index, std::size_t sent,
                    std::size_t total) {
        const std::string name = PathText(file.path.filename());
        const std::string category(CategoryOf(file.category).name);
        // The count follows the line, so the first report of a file may already be past
        // its first byte.
        const bool first = !m_announced || *m_announced != index;
        m_announced = index;
        if (!m_terminal) {
            if (first) {
                std::fprintf(stderr, "sending %s (%s, %zu bytes)\n", name.c_str(), category.c_str(),
                             total);
            } else if (sent == total) {
                std::fprintf(stderr, "sent %s\n", name.c_str());
            }
            return;
        }
        const std::size_t filled = sent * Width / total;
        if (sent != total && filled == m_lastFilled && sent % 64 != 0) {
            return;
        }
        m_lastFilled = filled;
        std::fprintf(stderr, "\r%-24.24s %s [%s%s] %5zu/%zu", name.c_str(), category.c_str(),
                     std::string(filled, '#').c_str(), std::string(Width - filled, '.').c_str(),
                     sent, total);
        if (sent == total) {
            std::fputc('\n', stderr);
            m_lastFilled = Width + 1;
        }
        std::fflush(stderr);
    }

private:
    bool m_terminal;
    std::optional<std::size_t> m_announced; // the file whose "sending" line is out
    std::size_t m_lastFilled = Width + 1;
    static constexpr std::size_t Width = 30;
};

// The options, read the way the program always read them: "--name value", "--name=value",
// "-p value", "-pvalue", flags bundled ("-nh"), and "--" before file names that start with "-".
struct Options {
    bool help = false;
    bool version = false;
    bool dryRun = false;
    bool listPorts = false;
    bool endRecord = false;
    std::optional<std::string> port;
    std::optional<std::string> category;
    std::vector<std::string> files;
};

struct KnownOption {
    char shortName; // 0 when there is none
    std::string_view longName;
    bool takesValue;
};

constexpr KnownOption KnownOptions[] = {
    {'h', "help", false},     {0, "help-all", false},   {'v', "version", false},
    {'p', "port", true},      {'c', "category", true},  {'n', "dry-run", false},
    {0, "list-ports", false}, {0, "end-record", false},
};

// The known option that `matches`, or nullptr.
template <typename Match> const KnownOption* FindOption(Match matches) {
    const auto* found = std::find_if(std::begin(KnownOptions), std::end(KnownOptions), matches);
    return found == std::end(KnownOptions) ? nullptr : found;
}

void Set(Options& options, const KnownOption& option, std::string value) {
    const std::string_view name = option.longName;
    if (name == "help" || name == "help-all") {
        options.help = true;
    } else if (name == "version") {
        options.version = true;
    } else if (name == "dry-run") {
        options.dryRun = true;
    } else if (name == "list-ports") {
        options.listPorts = true;
    } else if (name == "end-record") {
        options.endRecord = true;
    } else if (name == "port") {
        options.port = std::move(value);
    } else if (name == "category") {
        options.category = std::move(value);
    }
}

// Returns the error text, or nothing when the command line is well formed.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& options) {
    std::vector<std::string> unknown;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const KnownOption* option =
                FindOption([&](const KnownOption& known) { return known.longName == name; });
            if (option == nullptr) {
                unknown.push_back(name);
                continue;
            }
            if (!option->takesValue) {
                if (equals != std::string::npos) {
                    return "Unexpected value after '--" + name + "'.";
                }
                Set(options, *option, {});
            } else if (equals != std::string::npos) {
                Set(options, *option, arg.substr(equals + 1));
            } else if (i + 1 < args.size()) {
                Set(options, *option, args[++i]);
            } else {
                return "Missing value after '" + arg + "'.";
            }
            continue;
        }
        for (std::size_t j = 1; j < arg.size(); ++j) {
            const KnownOption* option = FindOption([&](const KnownOption& known) {
                return known.shortName != 0 && known.shortName == arg[j];
            });
            if (option == nullptr) {
                unknown.emplace_back(1, arg[j]);
                continue;
            }
            if (!option->takesValue) {
                Set(options, *option, {});
                continue;
            }
            if (j + 1 < arg.size()) {
                Set(options, *option, arg.substr(j + 1));
            } else if (i + 1 < args.size()) {
                Set(options, *option, args[++i]);
            } else {
                return "Missing value after '" + arg + "'.";
            }
            break;
        }
    }
    if (unknown.size() == 1) {
        return "Unknown option '" + unknown.front() + "'.";
    }
    if (!unknown.empty()) {
        std::string text = "Unknown options: ";
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            text += (i ? ", " : "") + unknown[i];
        }
        return text + ".";
    }
    return std::nullopt;
}

} // namespace

int RunUploadCli(const std::vector<std::string>& args, const UploadPlatform& platform) {
    Options options;
    if (const auto error = Parse(args, options)) {
        Fail(*error + " (see --help)");
        return Exit(UploadExit::Usage);
    }
    if (options.help) {
        const std::string program = ProgramName(args);
        std::printf("Usage: %s [options] FILE...\n%s\n\n%s", program.c_str(), Description,
                    OptionsHelp);
        std::fflush(stdout);
        return Exit(UploadExit::Ok);
    }
    if (options.version) {
        std::printf("ctcss-upload %s\n", CTCSS_VERSION);
        std::fflush(stdout);
        return Exit(UploadExit::Ok);
    }

    if (options.listPorts) {
        try {
            for (const auto& port : platform.listPorts()) {
                if (port.fault) {
                    // No port to name: a dash stands where the name would be.
                    std::printf("-\t%s\n", AdapterEnglishText(*port.fault).c_str());
                } else if (port.description.empty()) {
                    std::printf("%s\n", port.name.c_str());
                } else {
                    std::printf("%s\t%s\n", port.name.c_str(), port.description.c_str());
                }
            }
        } catch (const EComPort& e) {
            Fail(e.what());
            return Exit(UploadExit::PortFailure);
        }
        std::fflush(stdout);
        return Exit(UploadExit::Ok);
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
    if (options.category) {
        forced = CategoryByName(*options.category);
        if (!forced) {
            Fail("unknown category \"" + *options.category + "\": use vhf, uhf, rhx or dvs");
            return Exit(UploadExit::Usage);
        }
        if (options.files.size() != 1) {
            Fail("--category applies to a single file only");
            return Exit(UploadExit::Usage);
        }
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
        const std::string bytes = LineBytes(loaded.files);
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            Fail("cannot write to standard output");
            return Exit(UploadExit::SendFailure);
        }
        return Exit(UploadExit::Ok);
    }

    const auto stopRequested = [&platform]() -> std::optional<StopRequest> {
        return platform.stopRequested ? platform.stopRequested() : std::nullopt;
    };
    if (const auto stop = stopRequested()) {
        Fail("stopped by " + stop->name + "; nothing was sent");
        return stop->exitStatus;
    }
    const std::string& portName = *options.port;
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
        options.endRecord);
    if (const auto stop = stopRequested()) {
        // Said first and on its own, so that it is read whatever follows.
        if (outcome.code == UploadExit::Ok) {
            Fail("stopped by " + stop->name + " after every byte had gone out");
        } else if (!outcome.endedRecord.empty()) {
            Fail("stopped by " + stop->name + ": the upload of " + outcome.endedRecord +
                 " was cut short and ended with its \"$\" end mark; send it again");
        } else if (outcome.openRecord.empty()) {
            Fail("stopped by " + stop->name + " between uploads");
        }
    }
    if (outcome.code != UploadExit::Ok) {
        Fail(outcome.message);
        if (!outcome.openRecord.empty()) {
            Fail(outcome.openRecord);
        }
        if (outcome.code == UploadExit::SendFailure) {
            Fail((outcome.bytesSentAtMost ? "at most " : "") + std::to_string(outcome.bytesSent) +
                 " of " + std::to_string(LineBytes(loaded.files).size()) + " bytes went out");
        } else {
            Fail("nothing was sent");
        }
        const auto stop = stopRequested();
        return stop ? stop->exitStatus : Exit(outcome.code);
    }
    std::fprintf(stderr, "sent %zu file(s) and the close mark to %s (%zu bytes)\n",
                 loaded.files.size(), portName.c_str(), outcome.bytesSent);
    const auto stop = stopRequested();
    return stop ? stop->exitStatus : Exit(UploadExit::Ok);
}
