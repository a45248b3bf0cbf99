// SPDX-License-Identifier: GPL-3.0-or-later
// The English texts (see texts_en.h).
#include "core/texts_en.h"

#include "core/device_record.h"
#include "core/load_result.h"
#include "core/printable.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string WithReason(std::string text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

// The action as it is worded: "Cannot <words> serial port ...".
const char* ActionWords(PortAction action) {
    using Action = PortAction;
    switch (action) {
    case Action::Open:
        return "open";
    case Action::Configure:
        return "configure";
    case Action::Write:
        return "write to";
    case Action::ReadQueue:
        return "read the output queue of";
    case Action::Purge:
        return "empty the output queue of";
    case Action::Drain:
        return "finish sending to";
    case Action::Close:
        return "close";
    case Action::List:
        return "enumerate";
    }
    return "use";
}

std::string StateEnglishText(const DeviceRecord& d) {
    using State = DeviceRecord::State;
    switch (d.state) {
    case State::Problem:
        if (d.problem == 28) {
            return "no driver (code 28)";
        }
        if (d.problem == 22) {
            return "disabled (code 22)";
        }
        return "not working (code " + std::to_string(d.problem) + ")";
    case State::NoDriver:
        return "no port (no driver bound)";
    case State::Claimed:
        if (d.driver == "usbfs") {
            return "no port (claimed by a program through usbfs)";
        }
        return "no port (held by the driver " + d.driver + ")";
    case State::Working:
        break;
    }
    return "working";
}

// The name as the system gave it may be any bytes (a process names itself): shown written
// out where it is no printable text.
std::string Program(const PortHolder& holder) {
    return PrintableName(holder.program) + " (PID " + std::to_string(holder.pid) + ")";
}

std::string LockTroubleWords(const LockFileTrouble& trouble) {
    using What = LockFileTrouble::What;
    switch (trouble.what) {
    case What::Empty:
        return "it is empty";
    case What::NoProcessId:
        return "it holds no process id";
    case What::NotAFile:
        return "it is no regular file";
    case What::Link:
        return "it is a symbolic link";
    case What::TooLarge:
        return "it is too large for a lock file";
    case What::Unreadable:
        return "it cannot be read (" + trouble.reason + ")";
    case What::Unremovable:
        break;
    }
    return "it names process " + std::to_string(trouble.pid) +
           ", which has ended, and cannot be removed (" + trouble.reason + ")";
}

} // namespace

std::string PortFailureEnglishText(const std::string& port, PortAction action,
                                   const std::string& reason) {
    return WithReason(std::string("Cannot ") + ActionWords(action) + " serial port " +
                          (port.empty() ? std::string("(no port name)") : "\"" + port + "\""),
                      reason);
}

std::string WindowSystemEnglishText(WindowSystemSubject subject, const std::string& name,
                                    const std::string& reason) {
    using Subject = WindowSystemSubject;
    switch (subject) {
    case Subject::WindowClass:
        return WithReason("Cannot register the window class " + name, reason);
    case Subject::Window:
        return WithReason("Cannot create the window \"" + Trimmed(name) + "\"", reason);
    case Subject::Control:
        return WithReason("Cannot create the control " + name, reason);
    case Subject::OpenDialog:
        break;
    }
    return WithReason("Cannot show the open dialog", reason);
}

std::string AdapterEnglishText(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    const std::string chip = AdapterChip(d);
    std::string name;
    if (!chip.empty()) {
        name = "USB serial adapter (" + chip + ")";
    } else if (d.cdcAcm) {
        name = "USB serial device (" +
               (d.systemName.empty() ? "CDC ACM" : PrintableName(d.systemName)) + ")";
    } else {
        name =
            "serial port" + (d.systemName.empty() ? "" : " (" + PrintableName(d.systemName) + ")");
    }
    std::string text = name + ": " + StateEnglishText(d);
    if (fault.brltty && d.state != DeviceRecord::State::Problem) {
        text += "; brltty is installed, and it takes CH340/CH341 adapters (sudo apt remove brltty)";
    }
    return text;
}

std::string HolderEnglishText(const PortHolder& holder) {
    switch (holder.evidence) {
    case PortHolder::Evidence::OpenNode:
        return Program(holder) + " has it open";
    case PortHolder::Evidence::LockFile:
        return Program(holder) + " holds its lock file";
    case PortHolder::Evidence::Running:
        break;
    }
    return Program(holder) + " probes new ports";
}

std::string LockTroubleEnglishText(const LockFileTrouble& trouble) {
    const std::string file = ShellWord(trouble.file);
    return "the lock file " + file + " names no running program: " + LockTroubleWords(trouble) +
           "; if no other program uses the port, delete it (rm " + file +
           ", with sudo if another user owns it) and try again";
}

std::string NotAFileEnglishText(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    std::string kind;
    switch (type) {
    case file_type::fifo:
        kind = "a named pipe";
        break;
    case file_type::character:
        kind = "a character device";
        break;
    case file_type::block:
        kind = "a block device";
        break;
    case file_type::socket:
        kind = "a socket";
        break;
    default:
        kind = "not a file";
        break;
    }
    return "not a regular file (" + kind + ")";
}

std::string BytesEnglishText(long long count) {
    return count == 1 ? std::string("1 byte") : std::to_string(count) + " bytes";
}

std::string UnsentEnglishText(std::size_t unsent) {
    return unsent == 1 ? std::string("the byte was not sent")
                       : std::to_string(unsent) + " bytes were not sent";
}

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
    text += "\n\n";
    text += "Options:\n"
            "  -h, --help                 Displays help on commandline options.\n"
            "  --help-all                 The same as --help.\n"
            "  -v, --version              Displays version information.\n";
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

std::string UnexpectedValueText(const std::string& option) {
    return "Unexpected value after '--" + option + "'.";
}

std::string MissingValueText(const std::string& arg) {
    return "Missing value after '" + arg + "'.";
}

std::string UnknownOptionsText(const std::vector<std::string>& options) {
    if (options.size() == 1) {
        return "Unknown option '" + options.front() + "'.";
    }
    std::string text = "Unknown options: ";
    for (std::size_t i = 0; i < options.size(); ++i) {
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
    const std::string reason = result.reason.empty() ? std::string() : ": " + result.reason;
    switch (result.status) {
    case LoadStatus::CannotOpen:
        return file + ": cannot open it" + reason;
    case LoadStatus::NoTerminator:
        return file + ": it ends before its \"$\" end mark";
    case LoadStatus::TooLarge:
        return file + ": it holds more than " + std::to_string(DataBufferSize) +
               " bytes up to its \"$\" end mark";
    case LoadStatus::ReadError:
        return file + ": reading failed" + reason;
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        break;
    }
    return file + ": it could not be loaded";
}

std::string BytesWentOutText(std::size_t known, std::size_t most, std::size_t total) {
    std::string figure;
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

std::string StoppedText(const std::string& by) {
    return "stopped by " + by;
}

std::string StoppedBeforeSendingText(const std::string& by) {
    return StoppedText(by) + "; nothing was sent";
}

std::string StoppedAfterEverythingText(const std::string& by) {
    return StoppedText(by) + " after every byte had gone out";
}

std::string StoppedWithText(const std::string& by, const std::string& what) {
    return StoppedText(by) + ": " + what;
}

std::string StoppedDuringText(const std::string& by, const std::string& file) {
    return StoppedText(by) + " during the upload of " + file;
}

std::string StoppedBeforeFileText(const std::string& by, const std::string& file) {
    return StoppedText(by) + " before any byte of " + file + " was sent";
}

std::string CutAndEndedText(const std::string& file) {
    return "the upload of " + file +
           " was cut short and ended with its \"$\" end mark; send it "
           "again";
}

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
