// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload's English texts (see texts_en.h), in an object of their own: the window
// program, which never shows them, links none of them.
#include "core/texts_en.h"

#include "core/load_result.h"

// Words what ctcss-upload tells its user: the help, command-line errors, refused files, progress,
// and how a run ended. Each function only builds and returns a string; printing it and choosing
// the exit status are left to the caller. Some texts are made to be nested: a refusal begins with
// the file's name so that RefusedText can put "refused " before it, and the stop messages all grow
// from StoppedText. The help also states behaviour, such as exit statuses and what a signal does,
// so it has to change together with the program.
std::string UploadHelpText(const std::string& program, bool windows) {
    std::string text = "Usage: " + program + " [options] FILE...\n";
    text +=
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
    // The exit-status block ends without a line break, so the first of these two closes its last
    // line and the second leaves the blank line before the options.
    text += "\n\n";
    text += "Options:\n"
            "  -h, --help                 Displays help on commandline options.\n"
            "  --help-all                 The same as --help.\n"
            "  -v, --version              Displays version information.\n";
    // `windows` changes only the port examples. Both variants end their last line themselves,
    // because the next option is appended directly.
    text += windows ? "  -p, --port <PORT>          Serial port to send to (COM3, COM12).\n"
                    : "  -p, --port <PORT>          Serial port to send to (ttyS0, /dev/ttyUSB0,\n"
                      "                             COM3).\n";
    text += "  -c, --category <CATEGORY>  Category of a single FILE whose extension does not\n"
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
    return text;
}

// `option` comes without its dashes, which are added here; MissingValueText quotes its argument
// just as it was given.
std::string UnexpectedValueText(const std::string& option) {
    return "Unexpected value after '--" + option + "'.";
}

std::string MissingValueText(const std::string& arg) {
    return "Missing value after '" + arg + "'.";
}

// Names are shown as passed, with no dashes added: "x" and "foo" give "Unknown options: x, foo."
// Meant for at least one name, since an empty list still yields the frame of the sentence.
std::string UnknownOptionsText(const std::vector<std::string>& options) {
    if (options.size() == 1) {
        return "Unknown option '" + options.front() + "'.";
    }
    std::string text = "Unknown options: ";
    for (std::size_t i = 0; i < options.size(); ++i) {
        // The separator goes before every name but the first, so none trails before the full stop.
        text += (i ? ", " : "") + options[i];
    }
    return text + ".";
}

std::string SeeHelpText(const std::string& message) {
    return message + " (see --help)";
}

std::string UnknownCategoryText(const std::string& category) {
    return "unknown category \"" + category + "\": use vhf, uhf, rhx or dvs";
}

std::string RefusedText(const std::string& refusal) {
    return "refused " + refusal;
}

std::string NoCategoryText(const std::string& file) {
    return file + ": cannot tell its category from the extension (use .vhf, .uhf, .rhx or .dvs, "
                  "or --category)";
}

std::string RefusalText(const std::string& file, const LoadResult& result) {
    // Prepared with its colon, or empty, so the cases that use it need no test of their own. Only
    // CannotOpen and ReadError append it; the other statuses explain themselves.
    const std::string reason = result.reason.empty() ? std::string() : ": " + result.reason;
    switch (result.status) {
    case LoadStatus::CannotOpen:
        return file + ": cannot open it" + reason;
    case LoadStatus::NoTerminator:
        return file + ": it ends before its \"$\" end mark";
    case LoadStatus::TooLarge:
        // The limit is taken from DataBufferSize, so the message follows when the buffer's size is
        // changed.
        return file + ": it holds more than " + std::to_string(DataBufferSize) +
               " bytes up to its \"$\" end mark";
    case LoadStatus::ReadError:
        return file + ": reading failed" + reason;
    // Neither of these is a refusal with a cause to name; they are listed so that the switch
    // covers them openly, and end in the general sentence below.
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        break;
    }
    return file + ": it could not be loaded";
}

// `known` is the count certain to have gone out and `most` the highest it can be. With a total of
// 2000, 1333 and 1333 give "1333 of 2000 bytes went out", 0 and 1333 give "at most 1333 of 2000",
// 500 and 1333 give "between 500 and 1333 of 2000".
std::string BytesWentOutText(std::size_t known, std::size_t most, std::size_t total) {
    std::string figure;
    // Tested before the zero case, so that 0 and 0 read as a plain "0" and not as "at most 0". A
    // `most` below `known` also counts as exact.
    if (most <= known) {
        figure = std::to_string(known);
    } else if (known == 0) {
        figure = "at most " + std::to_string(most);
    } else {
        figure = "between " + std::to_string(known) + " and " + std::to_string(most);
    }
    return figure + " of " + std::to_string(total) + " bytes went out";
}

std::string SentText(std::size_t files, const std::string& port, std::size_t bytes) {
    return "sent " + std::to_string(files) + " file(s) and the close mark to " + port + " (" +
           std::to_string(bytes) + " bytes)";
}

// The common beginning of every stop message below; a change here alters them all.
std::string StoppedText(const std::string& by) {
    return "stopped by " + by;
}

std::string StoppedBeforeSendingText(const std::string& by) {
    // Repeats the words of NothingSentText in the header without using it, so the two have to be
    // changed together.
    return StoppedText(by) + "; nothing was sent";
}

std::string StoppedAfterEverythingText(const std::string& by) {
    return StoppedText(by) + " after every byte had gone out";
}

// Takes a finished clause, such as the one BytesWentOutText returns, and sets it after a colon.
std::string StoppedWithText(const std::string& by, const std::string& what) {
    return StoppedText(by) + ": " + what;
}

std::string StoppedDuringText(const std::string& by, const std::string& file) {
    return StoppedText(by) + " during the upload of " + file;
}

// Says that this file's upload had not begun, so the coder holds no part of it; StoppedDuringText
// is for a file whose upload was under way.
std::string StoppedBeforeFileText(const std::string& by, const std::string& file) {
    return StoppedText(by) + " before any byte of " + file + " was sent";
}

// Here the "$" went out and the record is closed, so sending the file again is enough.
// RecordLeftOpenText has to ask for more.
std::string CutAndEndedText(const std::string& file) {
    return "the upload of " + file +
           " was cut short and ended with its \"$\" end mark; send it "
           "again";
}

// While the record is open the coder could take the next file's bytes as part of it. Hence the two
// ways out: switching the coder off and on, or --end-record, which sends the missing "$" first.
std::string RecordLeftOpenText(const std::string& file, const std::string& why) {
    return "the coder may still be inside the upload of " + file +
           " that was cut short: its \"$\" end mark did not go out" +
           (why.empty() ? std::string() : " (" + why + ")") +
           "; switch the coder off and on, then send the file again (or, with the coder left "
           "on, send it again with --end-record)";
}

std::string SendingFileText(const std::string& file, const std::string& category,
                            std::size_t bytes) {
    return "sending " + file + " (" + category + ", " + std::to_string(bytes) + " bytes)";
}

std::string SentFileText(const std::string& file) {
    return "sent " + file;
}
