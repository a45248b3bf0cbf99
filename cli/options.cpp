// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload's options: the parser over the table of known options, and the help text.

#include "options.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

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
    "  129, 130, 131, 143  stopped by SIGHUP, SIGINT (Ctrl-C), SIGQUIT (Ctrl-\\)\n"
    "     or SIGTERM: the upload under way stops and its record is ended with its\n"
    "     \"$\" end mark; the close mark goes out only when the signal came after\n"
    "     the last file's bytes had all been written; a second signal ends the\n"
    "     program at once";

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

void Set(UploadOptions& options, const KnownOption& option, std::string value) {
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

} // namespace

std::optional<std::string> ParseUploadOptions(const std::vector<std::string>& args,
                                              UploadOptions& options) {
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

std::string UploadHelp(const std::vector<std::string>& args) {
    return "Usage: " + ProgramName(args) + " [options] FILE...\n" + Description + "\n\n" +
           OptionsHelp;
}
