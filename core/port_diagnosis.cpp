// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapters give no port, who holds a port, and the words for both (see
// port_diagnosis.h).
#include "core/port_diagnosis.h"

#include "core/article.h"
#include "core/printable.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace {

using State = DeviceRecord::State;

constexpr std::uint16_t Ftdi = 0x0403;
constexpr std::uint16_t Prolific = 0x067B;
constexpr std::uint16_t SiliconLabs = 0x10C4;
constexpr std::uint16_t Wch = 0x1A86;

bool KnownMaker(std::uint16_t vendor) {
    return vendor == Ftdi || vendor == Prolific || vendor == SiliconLabs || vendor == Wch;
}

// The chip as its maker sells it, from the USB ids; empty for another maker.
std::string Chip(const DeviceRecord& device) {
    switch (device.vendor) {
    case Ftdi:
        switch (device.product) {
        case 0x6001:
            return "FTDI FT232R";
        case 0x6010:
            return "FTDI FT2232";
        case 0x6011:
            return "FTDI FT4232";
        case 0x6014:
            return "FTDI FT232H";
        case 0x6015:
            return "FTDI FT-X";
        default:
            return "FTDI";
        }
    case Prolific:
        return "Prolific PL2303";
    case SiliconLabs:
        return "Silicon Labs CP210x";
    case Wch:
        switch (device.product) {
        case 0x7523:
            return "WCH CH340";
        case 0x5523:
            return "WCH CH341";
        case 0x55D3:
            return "WCH CH343";
        case 0x55D4:
            return "WCH CH9102";
        default:
            return "WCH CH34x";
        }
    default:
        return {};
    }
}

// The maker's short name, as its driver is found under it.
std::string Maker(std::uint16_t vendor) {
    switch (vendor) {
    case Ftdi:
        return "FTDI";
    case Prolific:
        return "Prolific";
    case SiliconLabs:
        return "Silicon Labs";
    case Wch:
        return "WCH";
    default:
        return {};
    }
}

// The Linux driver module of the adapter.
std::string Module(const DeviceRecord& device) {
    switch (device.vendor) {
    case Ftdi:
        return "ftdi_sio";
    case Prolific:
        return "pl2303";
    case SiliconLabs:
        return "cp210x";
    case Wch:
        return device.cdcAcm ? "cdc_acm" : "ch341";
    default:
        return "cdc_acm";
    }
}

// The Hungarian adjective of a number, as in "10-es kód", "28-as kód", "45-ös kód": its
// ending follows the vowels of the number's last word as it is read out.
std::string NumberAdjective(int number) {
    static constexpr std::string_view units[] = {"",        "es", "es", "as", "es",
                                                 "\u00f6s", "os", "es", "as", "es"};
    static constexpr std::string_view tens[] = {"",   "es", "as", "as", "es",
                                                "es", "as", "es", "as", "es"};
    const int n = number < 0 ? -number : number;
    std::string_view ending;
    if (n % 10 != 0) {
        ending = units[n % 10];
    } else if (n % 100 != 0) {
        ending = tens[(n / 10) % 10];
    } else if (n % 1000 != 0) {
        ending = "as"; // száz
    } else {
        ending = n == 0 ? "s" : "es"; // nulla, ezer
    }
    std::string text = std::to_string(number);
    text += '-';
    text += ending;
    return text;
}

std::string Code(int problem) {
    std::string text = "(";
    text += NumberAdjective(problem);
    text += " k\u00f3d)";
    return text;
}

// The first letter made a capital, for the start of a list entry or a sentence.
std::string Capitalised(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// "a" or "az" before a program's name: read as a word ("a ModemManager", "a minicom"), or
// letter by letter where it starts with two consonants ("az fldigi", "a gpsd").
std::string ProgramArticle(const std::string& program) {
    constexpr std::string_view vowels = "aeiouAEIOU";
    constexpr std::string_view vowelNamedLetters = "flmnrsxFLMNRSX";
    if (program.empty()) {
        return "a";
    }
    const char first = program.front();
    if (vowels.find(first) != std::string_view::npos) {
        return "az";
    }
    const char second = program.size() > 1 ? program[1] : '\0';
    const bool spelled = second != '\0' && vowels.find(second) == std::string_view::npos &&
                         second != 'y' && second != 'Y';
    // "screen", "sway", "strace": an English word, not letters.
    const bool englishOnset = (first == 's' || first == 'S') &&
                              std::string_view("chkptwCHKPTW").find(second) != std::string::npos;
    return spelled && !englishOnset && vowelNamedLetters.find(first) != std::string_view::npos
               ? "az"
               : "a";
}

bool IsModemManager(const PortHolder& holder) {
    return holder.program == "ModemManager";
}

// The name as the system gave it may be any bytes (a process names itself): shown written
// out where it is no printable text.
std::string Program(const PortHolder& holder) {
    return PrintableName(holder.program) + " (PID " + std::to_string(holder.pid) + ")";
}

// What is wrong, in the list's few words and in English.
struct StateWords {
    std::string hungarian;
    std::string english;
};

StateWords Words(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    switch (d.state) {
    case State::Problem:
        if (d.problem == 28) {
            return {"nincs illeszt\u0151program " + Code(d.problem), "no driver (code 28)"};
        }
        if (d.problem == 22) {
            return {"le van tiltva " + Code(d.problem), "disabled (code 22)"};
        }
        return {"nem m\u0171k\u00f6dik " + Code(d.problem),
                "not working (code " + std::to_string(d.problem) + ")"};
    case State::NoDriver:
        return {"nincs portja (nincs illeszt\u0151program)", "no port (no driver bound)"};
    case State::Claimed:
        if (d.driver == "usbfs") {
            return {"nincs portja (egy program lefoglalta)",
                    "no port (claimed by a program through usbfs)"};
        }
        return {"nincs portja (" + ProgramArticle(d.driver) + " " + d.driver +
                    " illeszt\u0151program kezeli)",
                "no port (held by the driver " + d.driver + ")"};
    case State::Working:
        break;
    }
    return {"m\u0171k\u00f6dik", "working"};
}

std::string BrlttyAdvice() {
    return "A brltty (a Braille-kijelz\u0151k programja) lefoglalja a CH340/CH341 "
           "\u00e1talak\u00edt\u00f3kat, \u00e9s n\u00e9h\u00e1ny m\u00e1sikat is. Ha nem "
           "haszn\u00e1l Braille-kijelz\u0151t, t\u00e1vol\u00edtsa el (sudo apt remove brltty), "
           "majd h\u00fazza ki, \u00e9s dugja vissza az \u00e1talak\u00edt\u00f3t.";
}

const std::string ReplugAndReopen =
    "h\u00fazza ki, \u00e9s dugja vissza az \u00e1talak\u00edt\u00f3t, majd nyissa le \u00fajra "
    "a portlist\u00e1t.";

} // namespace

std::vector<AdapterFault> UnusableAdapters(const std::vector<DeviceRecord>& devices, bool brltty) {
    std::vector<AdapterFault> faults;
    std::set<std::string> seen;
    for (const DeviceRecord& device : devices) {
        const bool adapter = device.portsClass || device.cdcAcm || KnownMaker(device.vendor);
        if (!adapter || device.state == State::Working || !seen.insert(device.id).second) {
            continue;
        }
        faults.push_back({device, brltty});
    }
    return faults;
}

std::vector<AdapterFault> UnusableAdapters(const IDeviceSource& source) {
    const std::vector<DeviceRecord> devices = source.Devices();
    const bool anyFault = !UnusableAdapters(devices, false).empty();
    return UnusableAdapters(devices, anyFault && source.BrlttyPresent());
}

std::optional<PortHolder> ChooseHolder(const std::vector<PortHolder>& holders) {
    using Evidence = PortHolder::Evidence;
    for (const Evidence evidence : {Evidence::OpenNode, Evidence::LockFile}) {
        const auto found = std::find_if(holders.begin(), holders.end(), [&](const PortHolder& h) {
            return h.evidence == evidence;
        });
        if (found != holders.end()) {
            return *found;
        }
    }
    const auto probing = std::find_if(holders.begin(), holders.end(), IsModemManager);
    if (probing != holders.end()) {
        return *probing;
    }
    return std::nullopt;
}

std::string AdapterName(const DeviceRecord& device) {
    const std::string chip = Chip(device);
    if (!chip.empty()) {
        return "USB-soros \u00e1talak\u00edt\u00f3 (" + chip + ")";
    }
    if (device.cdcAcm) {
        return "USB-soros eszk\u00f6z (" +
               (device.systemName.empty() ? std::string("CDC ACM") : device.systemName) + ")";
    }
    std::string name = "soros port";
    if (!device.systemName.empty()) {
        name += " (" + device.systemName + ")";
    } else if (!device.portName.empty()) {
        name += " (" + device.portName + ")";
    }
    return name;
}

std::string AdapterListText(const AdapterFault& fault) {
    // An en dash between the device and its state, as between a port and its device.
    return Capitalised(AdapterName(fault.device)) + " \u2013 " + Words(fault).hungarian;
}

std::string AdapterEnglishText(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    const std::string chip = Chip(d);
    std::string name;
    if (!chip.empty()) {
        name = "USB serial adapter (" + chip + ")";
    } else if (d.cdcAcm) {
        name = "USB serial device (" + (d.systemName.empty() ? "CDC ACM" : d.systemName) + ")";
    } else {
        name = "serial port" + (d.systemName.empty() ? "" : " (" + d.systemName + ")");
    }
    std::string text = name + ": " + Words(fault).english;
    if (fault.brltty && d.state != State::Problem) {
        text += "; brltty is installed, and it takes CH340/CH341 adapters (sudo apt remove brltty)";
    }
    return text;
}

std::string AdapterAdviceText(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    const std::string name = AdapterName(d);
    const std::string subject = Article(name, true) + " " + name;
    const std::string maker = Maker(d.vendor);
    switch (d.state) {
    case State::Problem:
        switch (d.problem) {
        case 28:
            return subject +
                   " be van dugva, de nincs hozz\u00e1 illeszt\u0151program, ez\u00e9rt nincs "
                   "soros portja " +
                   Code(d.problem) + ".\nTelep\u00edtse a lapka gy\u00e1rt\u00f3j\u00e1nak" +
                   (maker.empty() ? std::string() : " (" + maker + ")") +
                   " illeszt\u0151program\u00e1t, vagy keresse meg a Windows Update "
                   "v\u00e1laszthat\u00f3 friss\u00edt\u00e9sei k\u00f6z\u00f6tt; ut\u00e1na " +
                   ReplugAndReopen;
        case 22:
            return subject + " le van tiltva, ez\u00e9rt nincs soros portja " + Code(d.problem) +
                   ".\nAz Eszk\u00f6zkezel\u0151ben kattintson r\u00e1 a jobb eg\u00e9rgombbal, "
                   "v\u00e1lassza az \u201eEszk\u00f6z enged\u00e9lyez\u00e9se\u201d parancsot, "
                   "majd nyissa le \u00fajra a portlist\u00e1t.";
        case 10:
            if (d.vendor == Prolific) {
                return subject + " nem indul el " + Code(d.problem) +
                       ".\nA Prolific \u00fajabb illeszt\u0151programjai nem ind\u00edtj\u00e1k "
                       "el a r\u00e9gebbi vagy nem eredeti PL2303 lapk\u00e1kat (az "
                       "Eszk\u00f6zkezel\u0151ben ilyenkor \u201ePHASED OUT\u201d is \u00e1llhat "
                       "a nev\u00e9ben). Telep\u00edtsen r\u00e9gebbi Prolific-"
                       "illeszt\u0151programot, vagy haszn\u00e1ljon m\u00e1sik k\u00e1belt.";
            }
            return subject + " nem indul el " + Code(d.problem) +
                   ".\nH\u00fazza ki, \u00e9s dugja vissza; ha ez nem seg\u00edt, "
                   "telep\u00edtse \u00fajra a gy\u00e1rt\u00f3 illeszt\u0151program\u00e1t.";
        case 43:
            return "A Windows le\u00e1ll\u00edtotta " + Article(name) + " " + name +
                   " eszk\u00f6zt, mert hib\u00e1t jelzett " + Code(d.problem) +
                   ".\nH\u00fazza ki, \u00e9s dugja vissza, lehet\u0151leg m\u00e1sik "
                   "USB-aljzatba; ha ez sem seg\u00edt, az \u00e1talak\u00edt\u00f3 vagy a "
                   "k\u00e1bele hib\u00e1s lehet.";
        default:
            return subject + " nem m\u0171k\u00f6dik " + Code(d.problem) +
                   ".\nAz Eszk\u00f6zkezel\u0151ben n\u00e9zze meg az eszk\u00f6z "
                   "\u00e1llapot\u00e1t; h\u00fazza ki, \u00e9s dugja vissza, vagy "
                   "telep\u00edtse \u00fajra az illeszt\u0151program\u00e1t.";
        }
    case State::NoDriver:
    case State::Claimed: {
        std::string text = subject + " be van dugva, de nincs soros portja: ";
        if (d.state == State::NoDriver) {
            text += "egyetlen illeszt\u0151program sem kezeli.\n";
        } else if (d.driver == "usbfs") {
            text += "egy program lefoglalta.\n";
        } else {
            text += ProgramArticle(d.driver) + " " + d.driver +
                    " illeszt\u0151program kezeli, amely nem ad portot.\n";
        }
        if (fault.brltty) {
            return text + BrlttyAdvice();
        }
        if (d.state == State::NoDriver) {
            return text +
                   "H\u00fazza ki, \u00e9s dugja vissza az \u00e1talak\u00edt\u00f3t. Ha "
                   "\u00edgy sem lesz portja, t\u00f6ltse be az illeszt\u0151program\u00e1t "
                   "(sudo modprobe " +
                   Module(d) + "), majd nyissa le \u00fajra a portlist\u00e1t.";
        }
        return text + "Z\u00e1rja be azt a programot, " + ReplugAndReopen;
    }
    case State::Working:
        break;
    }
    return subject + " m\u0171k\u00f6dik.";
}

std::string HolderText(const std::string& port, const PortHolder& holder) {
    const std::string thePort = Article(port, true) + " " + port + " portot";
    const std::string program =
        ProgramArticle(PrintableName(holder.program)) + " " + Program(holder);
    if (IsModemManager(holder)) {
        const std::string probe =
            holder.evidence == PortHolder::Evidence::Running
                ? thePort + " egy m\u00e1sik program haszn\u00e1lja, val\u00f3sz\u00edn\u0171leg " +
                      program + ", amely"
                : thePort + " " + program + " vizsg\u00e1lja: ez a rendszerszolg\u00e1ltat\u00e1s";
        return probe +
               " minden \u00fajonnan bedugott soros portot kipr\u00f3b\u00e1l n\u00e9h\u00e1ny "
               "m\u00e1sodpercig, h\u00e1tha modem.\nV\u00e1rjon f\u00e9l percet, majd "
               "pr\u00f3b\u00e1lja \u00fajra. Ha ez gyakran el\u0151fordul, \u00e9s nem "
               "haszn\u00e1l mobilnetes modemet, kapcsolja ki (sudo systemctl disable --now "
               "ModemManager).";
    }
    return thePort + " " + program +
           " haszn\u00e1lja.\nZ\u00e1rja be azt a programot (vagy benne a portot), majd "
           "pr\u00f3b\u00e1lja \u00fajra.";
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

namespace {

// A path as one word of a shell command the user may copy: quoted where it needs it.
std::string ShellWord(const std::string& path) {
    const std::string shown = PrintableName(path);
    const bool plain =
        !shown.empty() && shown.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "0123456789/._-+:@%,=") == std::string::npos;
    if (plain) {
        return shown;
    }
    std::string quoted = "'";
    for (const char c : shown) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// What lies under the lock's name, in both languages.
StateWords Words(const LockFileTrouble& trouble) {
    using What = LockFileTrouble::What;
    switch (trouble.what) {
    case What::Empty:
        return {"\u00fcres", "it is empty"};
    case What::NoProcessId:
        return {"nem egy program azonos\u00edt\u00f3ja \u00e1ll benne", "it holds no process id"};
    case What::NotAFile:
        return {"nem k\u00f6z\u00f6ns\u00e9ges f\u00e1jl", "it is no regular file"};
    case What::Link:
        return {"szimbolikus hivatkoz\u00e1s", "it is a symbolic link"};
    case What::TooLarge:
        return {"t\u00fal nagy egy z\u00e1rol\u00f3f\u00e1jlhoz",
                "it is too large for a lock file"};
    case What::Unreadable:
        return {"nem olvashat\u00f3", "it cannot be read (" + trouble.reason + ")"};
    case What::Unremovable:
        break;
    }
    const std::string pid = std::to_string(trouble.pid);
    return {"egy m\u00e1r befejez\u0151d\u00f6tt folyamat\u00e9 (PID " + pid +
                "), de a program nem tudta t\u00f6r\u00f6lni",
            "it names process " + pid + ", which has ended, and cannot be removed (" +
                trouble.reason + ")"};
}

} // namespace

std::string LockTroubleText(const std::string& port, const LockFileTrouble& trouble) {
    const std::string file = ShellWord(trouble.file);
    return Article(port, true) + " " + port +
           " portot egy z\u00e1rol\u00f3f\u00e1jl tartja foglalva, amely nem nevez meg "
           "fut\u00f3 programot: a " +
           file + " " + Words(trouble).hungarian +
           ".\nHa m\u00e1s program nem haszn\u00e1lja a portot, t\u00f6r\u00f6lje a "
           "f\u00e1jlt (rm " +
           file + "; ha m\u00e1s felhaszn\u00e1l\u00f3\u00e9, sudo rm " + file +
           "), majd pr\u00f3b\u00e1lja \u00fajra.";
}

std::string LockTroubleEnglishText(const LockFileTrouble& trouble) {
    const std::string file = ShellWord(trouble.file);
    return "the lock file " + file + " names no running program: " + Words(trouble).english +
           "; if no other program uses the port, delete it (rm " + file +
           ", with sudo if another user owns it) and try again";
}

EUnusableAdapter::EUnusableAdapter(AdapterFault fault)
    : std::runtime_error(AdapterEnglishText(fault)), m_fault(std::move(fault)) {}
