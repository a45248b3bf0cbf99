// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload's options: the parser over the table of known options, and the help (its text
// in core/texts_en).

#include "options.h"

#include "core/texts_en.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// The program's name as it was started, without the folder it was started from.
std::string ProgramName(const std::vector<std::string>& args) {
    // A program can be started with no arguments at all or with an empty name, so front() is read
    // only after this check.
    if (args.empty() || args.front().empty()) {
        return "ctcss-upload";
    }
    const std::string& arg = args.front();
#ifdef _WIN32
    const auto slash = arg.find_last_of("/\\");
#else
    const auto slash = arg.find_last_of('/');
#endif
    // For "/usr/bin/ctcss-upload" the last slash is at 8, so the name starts at 9.
    return slash == std::string::npos ? arg : arg.substr(slash + 1);
}

struct KnownOption {
    char shortName; // 0 when there is none
    std::string_view longName;
    bool takesValue;
};

// The parser accepts just what is listed here. A new row also needs its branch in Set, or the
// option is accepted and has no effect.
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

// The value is empty for flags, which ignore it. When an option is repeated, the last value wins.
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

// Unknown options are collected and reported together at the end, while a missing or unexpected
// value returns at once and so hides them. `options` is filled along the way and may be partly set
// when an error is returned.
std::optional<std::string> ParseUploadOptions(const std::vector<std::string>& args,
                                              UploadOptions& options) {
    std::vector<std::string> unknown;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" count as file names too.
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
            // For "--port=x" the '=' is at 6, so 4 characters from index 2 give "port". Without
            // '=' the count is npos, which takes the rest.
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
                    return UnexpectedValueText(name);
                }
                Set(options, *option, {});
            } else if (equals != std::string::npos) {
                // Only the first '=' separates, so a value may contain more of them; "--port="
                // sets an empty value.
                Set(options, *option, arg.substr(equals + 1));
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, even one starting with '-',
                // and the loop then skips it.
                Set(options, *option, args[++i]);
            } else {
                return MissingValueText(arg);
            }
            continue;
        }
        // Reads bundled letters one by one until one takes a value: "-npCOM3" sets the dry run,
        // then "COM3" as the port.
        for (std::size_t j = 1; j < arg.size(); ++j) {
            const KnownOption* option = FindOption([&](const KnownOption& known) {
                // Rows without a short letter hold 0 and must not match a character.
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
                return MissingValueText(arg);
            }
            // The rest of this argument was the value, or there was none left, so no more letters
            // are read from it.
            break;
        }
    }
    if (!unknown.empty()) {
        return UnknownOptionsText(unknown);
    }
    return std::nullopt;
}

std::string UploadHelp(const std::vector<std::string>& args) {
#ifdef _WIN32
    return UploadHelpText(ProgramName(args), true);
#else
    return UploadHelpText(ProgramName(args), false);
#endif
}
