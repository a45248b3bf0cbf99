// SPDX-License-Identifier: GPL-3.0-or-later
// The English texts (see texts_en.h).
#include "core/texts_en.h"

#include "core/device_record.h"
#include "core/printable.h"

namespace {

// Words port, window-system, adapter, lock-file and data-file troubles as English strings. The
// public functions take plain values or a filled record, pick the wording by enum, and join in
// texts that came from the system. The helpers in the unnamed namespace supply the parts: a reason
// after a colon, a verb, a device state, a program with its PID. No function keeps state between
// calls, so their order does not matter. Most results carry no final full stop or line break, so
// that a caller can set them inside a longer message.
std::string WithReason(std::string text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

// The action as it is worded: "Cannot <words> serial port ...".
const char* ActionWords(PortAction action) {
    using Action = PortAction;
    // Without a default label a compiler can warn when PortAction gains a value that has no words
    // here. The return after the switch covers a value outside the enum, so the sentence stays
    // whole: "Cannot use serial port ...".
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

// Only codes 28 and 22 have words of their own; another one is shown as a number, so 10 gives "not
// working (code 10)". The driver's name is read only in the Claimed state.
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
        // usbfs is the kernel's door for programs that drive a USB device themselves, so the one
        // in the way is a program and not a kernel driver.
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

// Each answer is a clause about "it", the file that LockTroubleEnglishText has just named, and
// must stay one to fit between its colon and semicolon. The reason is used only for Unreadable and
// Unremovable, the pid only for Unremovable.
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
    // The quotes belong to a real name only: "COM5" is quoted, while an empty port becomes (no
    // port name) without them, so that it cannot be taken for a port called that.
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
        return WithReason("Cannot create the window \"" + name + "\"", reason);
    case Subject::Control:
        return WithReason("Cannot create the control " + name, reason);
    // The open dialog has no name to show, so `name` is ignored for this subject.
    case Subject::OpenDialog:
        break;
    }
    return WithReason("Cannot show the open dialog", reason);
}

std::string AdapterEnglishText(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    const std::string chip = AdapterChip(d);
    // Named as the Hungarian AdapterName names it: the chip, else the system's name without
    // its port, else the port.
    std::string name;
    // The order of these tests decides the name: a known chip wins even over a CDC ACM device, and
    // the bare "serial port" is left for a record with no chip, system name or port.
    if (!chip.empty()) {
        name = "USB serial adapter (" + chip + ")";
    } else if (d.cdcAcm) {
        name = "USB serial device (" +
               (d.systemName.empty() ? "CDC ACM" : PrintableName(SystemNameWithoutPort(d))) + ")";
    } else if (!d.systemName.empty()) {
        name = "serial port (" + PrintableName(SystemNameWithoutPort(d)) + ")";
    } else if (!d.portName.empty()) {
        name = "serial port (" + d.portName + ")";
    } else {
        name = "serial port";
    }
    std::string text = name + ": " + StateEnglishText(d);
    // A device with a problem code already has its cause in the text, so the brltty hint is left
    // out there.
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
    // The weakest evidence: the program is known to run, not to hold this port, so the sentence
    // only says what it does with new ports.
    case PortHolder::Evidence::Running:
        break;
    }
    return Program(holder) + " probes new ports";
}

std::string LockTroubleEnglishText(const LockFileTrouble& trouble) {
    // The same ShellWord result goes into the sentence and into the rm command, so the name read
    // and the name to be typed cannot differ.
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
    // Takes each kind without a case above, a folder included.
    default:
        kind = "not a file";
        break;
    }
    return "not a regular file (" + kind + ")";
}

std::string BytesEnglishText(long long count) {
    // Only exactly 1 is singular. The count is signed, so a negative number from a driver is shown
    // as it came.
    return count == 1 ? std::string("1 byte") : std::to_string(count) + " bytes";
}

std::string UnsentEnglishText(std::size_t unsent) {
    // The whole clause is chosen, not just the noun, because the verb changes too. Zero counts as
    // a plural: "0 bytes were not sent".
    return unsent == 1 ? std::string("the byte was not sent")
                       : std::to_string(unsent) + " bytes were not sent";
}
