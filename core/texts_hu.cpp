// SPDX-License-Identifier: GPL-3.0-or-later
// The Hungarian texts (see texts_hu.h).
#include "core/texts_hu.h"

#include "core/com_port.h"
#include "core/control_interfaces.h"
#include "core/hungarian.h"
#include "core/load_result.h"
#include "core/port_diagnosis.h"
#include "core/printable.h"
#include "core/window_messages.h"

#include <filesystem>

namespace {

// --- Shared pieces -----------------------------------------------------------------------

// The system's reason on a line of its own, where it gave one.
std::string WithSystemReason(std::string text, const std::string& reason) {
    // An empty reason adds nothing, not even a line break, so a text without one doesn't end in a
    // blank line.
    if (!reason.empty()) {
        text += "\n" + reason;
    }
    return text;
}

// The marks are the Hungarian pair, low at the front and high at the back. The text goes in
// unchanged, so a quotation mark inside it stays as it is.
std::string Quoted(const std::string& text) {
    return "„" + text + "”";
}

// The first letter made a capital, for the start of a list entry or a sentence.
std::string Capitalised(std::string text) {
    // The range test covers plain a to z and needs no locale: "soros port" becomes "Soros port",
    // while "USB-soros" is left alone. An accented first letter is also left alone, because its
    // first UTF-8 byte falls outside the range. The empty test comes first because front() on an
    // empty string is undefined.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// "A COM5 port" at the start of a sentence.
std::string ThePort(const std::string& port) {
    // The result ends right after "port", with no space. Callers rely on that: most go on with a
    // space and a verb, but the write failure glues a case ending on, so that "A COM5 port" + "ra"
    // reads "A COM5 portra".
    return WithArticle(port, true) + " port";
}

// --- Port failures -----------------------------------------------------------------------

// What was being done when the port failed, as far as the words differ.
enum class Phase { Open, Write, Close, List, Other };

// Actions that a user can't tell apart share a phase: setting the line up counts as opening, and
// draining counts as writing. The switch has no default label, so a compiler that warns about
// unhandled enumerators can point out a new action; the return after it covers a value that is no
// enumerator.
Phase PhaseOf(EComPort::Action action) {
    using Action = EComPort::Action;
    switch (action) {
    case Action::Open:
    case Action::Configure:
        return Phase::Open;
    case Action::Write:
    case Action::Drain:
        return Phase::Write;
    case Action::Close:
        return Phase::Close;
    case Action::List:
        return Phase::List;
    case Action::ReadQueue:
    case Action::Purge:
        return Phase::Other;
    }
    return Phase::Other;
}

// Gives the sentence and the advice without the system's reason, which PortText adds afterwards
// for whatever comes back from here.
std::string OpenFailureText(const EComPort& e) {
    using Kind = EComPort::Kind;
    const std::string& port = e.port();
    switch (e.kind()) {
    case Kind::NotFound:
        // An empty name means that no port was chosen, so the text asks for a choice. ThePort
        // would otherwise build a sentence around a missing name.
        if (port.empty()) {
            return "Nincs kiválasztva port.\nVálassza ki a listából a kódoló portját, majd "
                   "kattintson a „Megnyitás” gombra.";
        }
        return ThePort(port) + " nem nyitható meg: nincs ilyen eszköz a számítógépen.\n"
                               "Ellenőrizze, hogy a kódoló átalakítója be van-e dugva, majd "
                               "nyissa le újra a portlistát, és válassza ki a kódoló portját.";
    case Kind::PermissionDenied:
        // Without a group name there is nothing to join, so the advice falls back to the
        // administrator. With one, the name goes in twice: with its article in the sentence, and
        // bare in the command, where an article would break it. The -a in the command keeps the
        // user's other groups, and the new login is needed because group membership is read at
        // login.
        if (e.ownerGroup().empty()) {
            return ThePort(port) + " megnyitásához nincs jogosultsága.\n"
                                   "Kérjen hozzáférést a gép rendszergazdájától.";
        }
        return ThePort(port) +
               " megnyitásához nincs jogosultsága.\nAdja hozzá a felhasználói fiókját " +
               WithArticle(e.ownerGroup()) + " csoporthoz (sudo usermod -aG " + e.ownerGroup() +
               " $USER), majd jelentkezzen ki, és jelentkezzen be újra.";
    case Kind::InUse:
        // The order decides which text wins. Trouble with the lock file comes before a known
        // holder, and a known holder before the general advice to close some other program.
        if (e.lockTrouble()) {
            return LockTroubleText(port, *e.lockTrouble());
        }
        if (e.holder()) {
            return HolderText(port, *e.holder());
        }
        return WithArticle(port, true) +
               " portot egy másik program használja.\nZárja be azt a programot (például egy "
               "terminál-, modem- vagy GPS-programot), majd próbálja újra.";
    case Kind::NotASerialPort:
        return WithArticle(port, true) +
               " nem soros port.\nVálassza ki a listából a kódoló portját.";
    // These kinds have no advice of their own at opening, so the user gets the plain failure and,
    // through PortText, the system's reason if there is one.
    case Kind::TimedOut:
    case Kind::DeviceGone:
    case Kind::NotOpen:
    case Kind::Other:
        return ThePort(port) + " nem nyitható meg.";
    }
    return ThePort(port) + " nem nyitható meg.";
}

// A failure after the port opened: writing, closing, or anything else done with it.
std::string OpenPortFailureText(const EComPort& e, Phase phase) {
    using Kind = EComPort::Kind;
    const std::string& port = e.port();
    // Closing needs other words than the rest: the port is being given up, so the advice is about
    // lost bytes and a new upload, not about opening the port again or clicking once more.
    const bool closing = phase == Phase::Close;
    switch (e.kind()) {
    // On closing, unsent bytes are gone, and the file has to be uploaded again if an upload was
    // cut by it. In the other phases the user is led through plugging in, opening the port and
    // clicking the button again, in that order, since each step needs the one before.
    case Kind::DeviceGone:
        return closing ? ThePort(port) + " bezárásakor az eszköz már nem volt elérhető; ami még "
                                         "nem ment ki, elveszett.\nDugja vissza az átalakítót; "
                                         "ha közben egy feltöltés megszakadt, töltse fel újra "
                                         "az adatfájlt."
                       : ThePort(port) + " eszköze már nem érhető el: kihúzták az átalakítót?\n"
                                         "Dugja vissza, nyissa meg újra a portot, majd "
                                         "kattintson újra az adatfajta gombjára.";
    case Kind::TimedOut:
        // The line has no flow control and its modem lines are held inactive: the coder
        // cannot hold it up. Only the adapter, its driver or a port that is not the coder's
        // can.
        return closing ? ThePort(port) + " bezárásakor nem ment ki időben minden bájt; a ki nem "
                                         "küldött maradék elveszett.\nHa közben egy feltöltés "
                                         "megszakadt, töltse fel újra az adatfájlt."
                       : WithArticle(port, true) +
                             " porton elakadt a küldés: az adatok nem mentek ki időben.\n"
                             "Ellenőrizze, hogy a kódoló portja van-e kiválasztva (nem például "
                             "egy Bluetooth-os COM-port). Ha igen, húzza ki, és dugja vissza az "
                             "átalakítót, majd kattintson újra az adatfajta gombjára: a "
                             "feltöltés az elejéről indul.";
    // The phase makes no difference here: whatever was attempted, the remedy is to open the port
    // first.
    case Kind::NotOpen:
        return ThePort(port) + " nincs megnyitva.\nNyissa meg a „Megnyitás” gombbal.";
    // No special words exist for these kinds once the port is open. They leave this switch, and
    // the phase picks a sentence that says just what failed.
    case Kind::Other:
    case Kind::NotFound:
    case Kind::PermissionDenied:
    case Kind::InUse:
    case Kind::NotASerialPort:
        break;
    }
    switch (phase) {
    case Phase::Write:
        // The ending "ra" belongs to the word "port" that ThePort finishes with, so there must be
        // no space before it.
        return ThePort(port) + "ra nem sikerült adatot küldeni.";
    case Phase::Close:
        return ThePort(port) + " nem zárható be.";
    case Phase::Open:
    case Phase::List:
    case Phase::Other:
        break;
    }
    return ThePort(port) + " hibát jelzett.";
}

std::string PortText(const EComPort& e) {
    std::string text;
    // The phase is kept in a variable because OpenPortFailureText needs it again. Listing is
    // handled first and apart, as its failure concerns the system's list and names no port.
    switch (const Phase phase = PhaseOf(e.action())) {
    case Phase::List:
        text = "A rendszer soros portjainak listája nem olvasható.";
        break;
    case Phase::Open:
        text = OpenFailureText(e);
        break;
    case Phase::Write:
    case Phase::Close:
    case Phase::Other:
        text = OpenPortFailureText(e, phase);
        break;
    }
    // The one place where the system's reason joins a port text. A helper that added it too would
    // make it appear twice.
    return WithSystemReason(text, e.systemReason());
}

std::string WindowSystemText(const EWindowSystem& e) {
    std::string text;
    switch (e.subject()) {
    case EWindowSystem::Subject::WindowClass:
        text = "A program nem tudja létrehozni az ablakait.";
        break;
    case EWindowSystem::Subject::Window:
        // The article is worked out from the bare name, not the quoted one, so the opening
        // quotation mark can't influence the choice between "a" and "az".
        text = "A program nem tudja létrehozni " + Article(e.name()) + " " + Quoted(e.name()) +
               " ablakot.";
        break;
    case EWindowSystem::Subject::Control:
        text = "A program nem tudja létrehozni az ablak egyik részét (" + e.name() + ").";
        break;
    case EWindowSystem::Subject::OpenDialog:
        text = "A fájlválasztó ablak nem nyitható meg.";
        break;
    }
    return WithSystemReason(text, e.systemReason());
}

// --- The port diagnosis ------------------------------------------------------------------

using State = DeviceRecord::State;

// The ending of a Hungarian number depends on how the number is read out, so it can't be a fixed
// string: 10 gives "(10-es kód)". There is no space around the brackets; the callers put it there.
std::string Code(int problem) {
    return "(" + NumberAdjective(problem) + " kód)";
}

// "az fldigi (PID 4711)"
// The name as the system gave it may be any bytes (a process names itself): shown written
// out where it is no printable text.
std::string TheProgram(const PortHolder& holder) {
    // The article is chosen for the printable form, the one the user reads, so that the two agree
    // even when the raw name had to be written out.
    return WithArticle(PrintableName(holder.program)) + " (PID " + std::to_string(holder.pid) + ")";
}

// Each result is the end of a sentence that LockTroubleText starts with the file's name, so it
// begins in lower case and carries no full stop. The process number is used just for the file that
// couldn't be removed.
std::string LockTroubleWords(const LockFileTrouble& trouble) {
    using What = LockFileTrouble::What;
    switch (trouble.what) {
    case What::Empty:
        return "üres";
    case What::NoProcessId:
        return "nem egy program azonosítója áll benne";
    case What::NotAFile:
        return "nem közönséges fájl";
    case What::Link:
        return "szimbolikus hivatkozás";
    case What::TooLarge:
        return "túl nagy egy zárolófájlhoz";
    case What::Unreadable:
        return "nem olvasható";
    // Leaves the switch for the longer sentence below, the one that needs the process number.
    case What::Unremovable:
        break;
    }
    return "egy már befejeződött folyamaté (PID " + std::to_string(trouble.pid) +
           "), de a program nem tudta törölni";
}

// What is wrong, in the list's few words.
std::string StateText(const DeviceRecord& d) {
    // A short form of what ProblemAdvice and NoPortAdvice explain at length; a state that gets new
    // words here should be checked against those two as well.
    switch (d.state) {
    case State::Problem:
        // Codes 28 and 22 name a cause that fits in a list entry. The others get the general words
        // with the number, so 10 reads "nem működik (10-es kód)", although ProblemAdvice has more
        // to say on 10 and 43.
        if (d.problem == 28) {
            return "nincs illesztőprogram " + Code(d.problem);
        }
        if (d.problem == 22) {
            return "le van tiltva " + Code(d.problem);
        }
        return "nem működik " + Code(d.problem);
    case State::NoDriver:
        return "nincs portja (nincs illesztőprogram)";
    case State::Claimed:
        // Under Linux, usbfs is the kernel's way of letting an ordinary program drive a USB
        // device. Naming it as the driver would tell the user little, so the text speaks of a
        // program instead.
        if (d.driver == "usbfs") {
            return "nincs portja (egy program lefoglalta)";
        }
        return "nincs portja (" + WithArticle(d.driver) + " illesztőprogram kezeli)";
    case State::Working:
        break;
    }
    return "működik";
}

// What the user holds in the hand: a USB modem (CDC ACM) device is an "eszköz", anything else
// an "átalakító"; said the same way all through one box.
std::string Noun(const DeviceRecord& d) {
    // The CDC ACM flag alone doesn't decide: a device whose chip is known stays an "átalakító".
    // This is the same order in which AdapterName looks, chip first, so that the name and the noun
    // in one box match.
    return d.cdcAcm && AdapterChip(d).empty() ? "eszköz" : "átalakító";
}

// "az átalakítót", "az eszközt"
std::string TheNounObject(const DeviceRecord& d) {
    // Must test the same condition as Noun. The whole phrase is spelled out because the two words
    // take the object ending differently; the article can be fixed, as both begin with a vowel.
    return d.cdcAcm && AdapterChip(d).empty() ? "az eszközt" : "az átalakítót";
}

// Stands as a complete paragraph that NoPortAdvice puts after its first line, in place of its
// other advice.
std::string BrlttyAdvice(const DeviceRecord& d) {
    return "A brltty (a Braille-kijelzők kiszolgálóprogramja) lefoglalja a CH340/CH341 "
           "átalakítókat, és néhány másikat is. Ha nem használ Braille-kijelzőt, távolítsa el "
           "(sudo apt remove brltty), majd húzza ki, és dugja vissza " +
           TheNounObject(d) + ".";
}

std::string ProblemAdvice(const DeviceRecord& d) {
    const std::string name = AdapterName(d);
    const std::string subject = WithArticle(name, true);
    const std::string maker = AdapterMaker(d.vendor);
    // Begins in lower case because it follows "Utána" inside a sentence. NoPortAdvice has its own
    // capitalised form for the start of one.
    const std::string replug = "húzza ki, majd dugja vissza " + TheNounObject(d);
    switch (d.problem) {
    // Where the maker isn't known, the noun stands in for it: "az átalakító illesztőprogramját"
    // instead of the maker's name with its article.
    case 28:
        return subject +
               " be van dugva, de nincs hozzá illesztőprogram, ezért nincs soros portja " +
               Code(d.problem) + ".\nTelepítse " +
               (maker.empty() ? "az " + Noun(d) : WithArticle(maker)) +
               " illesztőprogramját (a gyártó honlapjáról, vagy a Windows Update választható "
               "frissítései közül). Utána " +
               replug + ", és nyissa le újra a portlistát.";
    case 22:
        return subject + " le van tiltva, ezért nincs soros portja " + Code(d.problem) +
               ".\nAz Eszközkezelőben kattintson rá a jobb egérgombbal, válassza az „Eszköz "
               "engedélyezése” parancsot, majd nyissa le újra a portlistát.";
    // A device that doesn't start has a well-known special cause with Prolific adapters, so the
    // vendor is asked before the general advice. The test is on the vendor, not the chip, which is
    // why the text says what may be the case and offers two ways out.
    case 10:
        if (d.vendor == UsbVendor::Prolific) {
            return subject + " nem indul el " + Code(d.problem) +
                   ".\nA Prolific újabb illesztőprogramjai nem indítják el a régebbi vagy nem "
                   "eredeti PL2303 chipeket (ilyenkor az Eszközkezelőben az eszköz nevében "
                   "„PHASED OUT” is állhat). Telepítsen régebbi Prolific-illesztőprogramot, vagy "
                   "használjon másik kábelt.";
        }
        return subject + " nem indul el " + Code(d.problem) +
               ".\nHúzza ki, és dugja vissza; ha ez nem segít, telepítse újra a gyártó "
               "illesztőprogramját.";
    case 43:
        // The name stays the subject: "a Windows leállította az ... átalakító (...) eszközt"
        // would say the noun twice.
        return subject + " hibát jelzett, ezért a Windows leállította " + Code(d.problem) +
               ".\nHúzza ki, és dugja vissza, lehetőleg másik USB-aljzatba; ha ez sem segít, " +
               "az " + Noun(d) + " vagy a kábele hibás lehet.";
    default:
        // Any other of the configuration manager's many codes.
        return subject + " nem működik " + Code(d.problem) +
               ".\nAz Eszközkezelőben nézze meg az eszköz állapotát; húzza ki, és dugja vissza, "
               "vagy telepítse újra az illesztőprogramját.";
    }
}

std::string NoPortAdvice(const AdapterFault& fault) {
    const DeviceRecord& d = fault.device;
    // The text is built in two steps: this sentence, ending in a colon, gets its reason and a line
    // break from the first chain of tests, and the advice is added after that.
    std::string text = WithArticle(AdapterName(d), true) + " be van dugva, de nincs soros portja: ";
    // The state is tested before the driver's name, so the name goes into the text just for a
    // device that some driver has claimed.
    if (d.state == State::NoDriver) {
        text += "egyetlen illesztőprogram sem kezeli.\n";
    } else if (d.driver == "usbfs") {
        text += "egy program lefoglalta.\n";
    } else {
        text += WithArticle(d.driver) + " illesztőprogram kezeli, amely nem ad portot.\n";
    }
    // Comes before the other advice and replaces it, whether the device has no driver or is
    // claimed: while brltty is installed, replugging alone would let it take the device again.
    if (fault.brltty) {
        return text + BrlttyAdvice(d);
    }
    const std::string replug = "Húzza ki, és dugja vissza " + TheNounObject(d);
    // Replugging is offered first because it is the simpler step; loading the module by hand is
    // for when that gives no port.
    if (d.state == State::NoDriver) {
        return text + replug +
               ". Ha így sem lesz portja, töltse be az illesztőprogramját (sudo modprobe " +
               AdapterModule(d) + "), majd nyissa le újra a portlistát.";
    }
    // The program has to be closed before the device is plugged in again, or it could claim it
    // once more.
    if (d.driver == "usbfs") {
        return text + "Zárja be azt a programot, húzza ki, és dugja vissza " + TheNounObject(d) +
               ", majd nyissa le újra a portlistát.";
    }
    // A driver that gives no port holds it (option, usb-storage, ...): no program to close.
    return text + replug + ", majd nyissa le újra a portlistát. Ha így sem lesz portja, " +
           (Noun(d) == "eszköz" ? "az eszközhöz" : "az átalakítóhoz") +
           " a saját soros illesztőprogramja (" + AdapterModule(d) + ") kell, nem " +
           WithArticle(d.driver) + ".";
}

// --- An upload cut short -----------------------------------------------------------------

// "A COM5 porton", "A COM5 és COM7 portokon": the article goes with the first name, as it
// is read out.
std::string OnThePorts(const std::vector<std::string>& ports) {
    // The empty test guards front(), which is undefined on an empty vector. None or one port takes
    // the singular "porton"; two give "A COM5 és COM7 portokon", with a single article for the
    // whole list.
    return Article(ports.empty() ? std::string() : ports.front(), true) + " " + JoinedList(ports) +
           (ports.size() > 1 ? " portokon" : " porton");
}

} // namespace

// Each cast is made on a pointer, so a type that doesn't match gives null and the next one is
// tried; a cast to a reference would throw instead. A new exception type with words of its own
// needs a test here, or it ends up as the unexpected error below.
std::string WindowText(const std::exception& error) {
    if (const auto* port = dynamic_cast<const EComPort*>(&error)) {
        return PortText(*port);
    }
    if (const auto* adapter = dynamic_cast<const EUnusableAdapter*>(&error)) {
        return AdapterAdviceText(adapter->fault());
    }
    if (const auto* window = dynamic_cast<const EWindowSystem*>(&error)) {
        return WindowSystemText(*window);
    }
    return WithSystemReason("Váratlan hiba történt.", error.what());
}

std::string LoadErrorText(const LoadResult& result) {
    // The path is taken as UTF-8, the encoding of the other texts, and not in the system's narrow
    // encoding. Copying byte by byte works whether u8string returns std::string, as in C++17, or
    // std::u8string, as in C++20.
    const auto text = result.file.u8string();
    const std::string file = Quoted(std::string(text.begin(), text.end()));
    std::string message;
    switch (result.status) {
    case LoadStatus::CannotOpen: {
        using std::filesystem::file_type;
        // Stays null just for file_type::none, which means that the failure wasn't about the kind
        // of file. Any other value sets it, and the function then returns early, without the
        // loader's reason.
        const char* kind = nullptr;
        switch (result.notAFile) {
        case file_type::none:
            break;
        case file_type::fifo:
            kind = "nevesített csővezeték (FIFO)";
            break;
        case file_type::character:
            kind = "karakteres eszköz";
            break;
        case file_type::block:
            kind = "blokkos eszköz";
            break;
        case file_type::socket:
            kind = "foglalat (socket)";
            break;
        case file_type::not_found:
        case file_type::regular:
        case file_type::directory:
        case file_type::symlink:
        case file_type::unknown:
        default: // the library may have kinds of its own
            kind = "különleges fájl";
            break;
        }
        if (kind != nullptr) {
            // The English reason says the same for ctcss-upload; the window says it itself.
            return "A kiválasztott " + file + " nem adatfájl, hanem " + kind + ": nem tölthető be.";
        }
        message = "Az adatfájl nem nyitható meg: " + file;
        break;
    }
    case LoadStatus::NoTerminator:
        // The path last, as in every refusal: a long one would split the sentence.
        message = "Az adatfájl hiányos, nincs benne a záró „$” jel: " + file;
        break;
    // The limit is printed from the constant, so the message follows if the buffer size changes.
    case LoadStatus::TooLarge:
        message = "Az adatfájl túl nagy: " + file + "\nA kódoló legfeljebb " +
                  std::to_string(DataBufferSize) +
                  " bájtot fogad a „$” jellel együtt (a sorvégek nem számítanak bele).";
        break;
    case LoadStatus::ReadError:
        message = "Az adatfájl nem olvasható: " + file;
        break;
    // Neither is a failure. The empty string means that there is nothing to show, so a caller must
    // not open a box with it.
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        return {};
    }
    // The system's words end with a full stop, as in every other box.
    return result.reason.empty() ? message : message + "\n" + ErrorDisplayText(result.reason);
}

// The number always appears, so it can be looked up even for Other, which adds no explanation. The
// code comes already formatted, and the result has no full stop.
std::string FileDialogFailureText(FileDialogFailure kind, const std::string& code) {
    const std::string text = "A fájlválasztó hibakódja " + code;
    switch (kind) {
    case FileDialogFailure::OutOfMemory:
        return text + ": elfogyott a memória";
    case FileDialogFailure::Initialization:
        return text + ": a fájlválasztót nem sikerült előkészíteni";
    case FileDialogFailure::InvalidFileName:
        return text + ": érvénytelen fájlnév";
    case FileDialogFailure::FileNameTooLong:
        return text + ": túl hosszú fájlnév";
    case FileDialogFailure::Other:
        break;
    }
    return text;
}

// Goes from the most telling source to the least: known chip, CDC ACM device, system name, port
// name, and at last the bare "soros port". The result has no article and no forced capital, so it
// fits inside a sentence; the callers add what they need.
std::string AdapterName(const DeviceRecord& device) {
    const std::string chip = AdapterChip(device);
    if (!chip.empty()) {
        return "USB-soros átalakító (" + chip + ")";
    }
    // The brackets are filled even when the system gave no name: the result is then "USB-soros
    // eszköz (CDC ACM)".
    if (device.cdcAcm) {
        return "USB-soros eszköz (" +
               (device.systemName.empty() ? std::string("CDC ACM")
                                          : PrintableName(SystemNameWithoutPort(device))) +
               ")";
    }
    // The system's name is made printable before it is shown, after SystemNameWithoutPort has been
    // applied to it.
    if (!device.systemName.empty()) {
        return "soros port (" + PrintableName(SystemNameWithoutPort(device)) + ")";
    }
    if (!device.portName.empty()) {
        return "soros port (" + device.portName + ")";
    }
    return "soros port";
}

std::string AdapterListText(const AdapterFault& fault) {
    // An en dash between the device and its state, as between a port and its device.
    return Capitalised(AdapterName(fault.device)) + " – " + StateText(fault.device);
}

// The whole fault is passed on for a device without a port, because NoPortAdvice also needs to
// know about brltty; a problem code needs the device record alone. A working device gets a plain
// sentence without advice.
std::string AdapterAdviceText(const AdapterFault& fault) {
    switch (fault.device.state) {
    case State::Problem:
        return ProblemAdvice(fault.device);
    case State::NoDriver:
    case State::Claimed:
        return NoPortAdvice(fault);
    case State::Working:
        break;
    }
    return WithArticle(AdapterName(fault.device), true) + " működik.";
}

std::string HolderText(const std::string& port, const PortHolder& holder) {
    const std::string thePort = WithArticle(port, true) + " portot";
    const std::string program = TheProgram(holder);
    // ModemManager gets its own text because it is a background service with no window to close:
    // it tries new ports and then lets go, so waiting is the first advice and switching it off the
    // second. If the evidence is merely that it is running, the text says "valószínűleg";
    // otherwise it states the probing as a fact. Both openings are worded so that the same
    // continuation fits.
    if (IsModemManager(holder)) {
        const std::string probe =
            holder.evidence == PortHolder::Evidence::Running
                ? thePort + " egy másik program használja, valószínűleg " + program + ", amely"
                : thePort + " " + program + " vizsgálja: ez a rendszerszolgáltatás";
        return probe +
               " minden újonnan bedugott soros portot néhány másodpercig kipróbál, hogy nincs-e "
               "rajta modem.\nVárjon fél percet, majd próbálja újra. Ha ez gyakran előfordul, és "
               "nem "
               "használ mobilnetes modemet, kapcsolja ki (sudo systemctl disable --now "
               "ModemManager).";
    }
    return thePort + " " + program +
           " használja.\nZárja be azt a programot, vagy a programban zárja be a portot, majd "
           "próbálja újra.";
}

// "A COM5 porton megszakadt egy feltöltés, és a program nem tudta lezárni", in the plural for
// several ports.
std::string CutUploads(const std::vector<std::string>& ports) {
    // Ends without punctuation, since both callers go on with a colon and what the coders may be
    // waiting for.
    return OnThePorts(ports) + (ports.size() > 1
                                    ? " megszakadt egy-egy feltöltés, és a program nem tudta "
                                      "lezárni őket"
                                    : " megszakadt egy feltöltés, és a program nem tudta lezárni");
}

std::string LockTroubleText(const std::string& port, const LockFileTrouble& trouble) {
    // The name goes through ShellWord once and is then used in the sentence and in both rm
    // commands, so the file the user reads about is written just as it must be typed.
    const std::string file = ShellWord(trouble.file);
    return WithArticle(port, true) +
           " portot egy zárolófájl tartja foglalva, amely nem nevez meg futó programot: a " + file +
           " " + LockTroubleWords(trouble) +
           ".\nHa más program nem használja a portot, törölje a fájlt (rm " + file +
           "; ha más felhasználóé, sudo rm " + file + "), majd próbálja újra.";
}

std::string OpenRecordQuestion(const std::vector<std::string>& others, const std::string& port) {
    // The explanation, what each button does, and the question last, right above the buttons.
    const bool several = others.size() > 1;
    // In lower case, as it stands in the middle of two sentences: in what Yes does, and at the end
    // of the question, where "?" follows it directly.
    const std::string here = WithArticle(port) + " porton";
    // Singular or plural follows the ports that were cut, not the port being opened, which is a
    // single one. With COM5 and COM7 cut, the question asks whether one of those coders is on the
    // new port; with COM5 alone, whether it is the same coder.
    return CutUploads(others) +
           (several ? ": az ottani kódolók még a félbemaradt adatokat várhatják."
                    : ": az ottani kódoló még a félbemaradt adatokat várhatja.") +
           "\nIgen: a program " + here +
           " egy „$” jellel lezárja a félbemaradt feltöltést, mielőtt bármi mást küldene."
           "\nNem: a program nem küld lezárást. Ezt válassza akkor is, ha a kódolót azóta ki- és "
           "bekapcsolta.\n" +
           (several ? "Ezek közül valamelyik kódoló van most " : "Ugyanaz a kódoló van most ") +
           here + "?";
}

// Takes the singular for one port and for an empty list, the same limit as in OnThePorts, so the
// two halves of the sentence agree.
std::string OpenRecordText(const std::vector<std::string>& ports) {
    return CutUploads(ports) +
           (ports.size() > 1 ? ": a kódolók még a félbemaradt adatokat várhatják.\nKapcsolja ki, "
                               "majd be a kódolókat, és töltse fel újra az adatfájlokat."
                             : ": a kódoló még a félbemaradt adatokat várhatja.\nKapcsolja ki, "
                               "majd be a kódolót, és töltse fel újra az adatfájlt.");
}

std::string DemoPortText(const std::string& port) {
    return "port: " + port;
}

std::string DemoLineText(int baudRate, int dataBits, char parity, int stopBits,
                         DemoFlowControl flow) {
    std::string text = "vonal: ";
    // A speed of 0 stands for one without a standard number, so words take its place; printing the
    // 0 would look like a real setting.
    text += baudRate != 0 ? std::to_string(baudRate) : std::string("(ismeretlen sebesség)");
    // The string at the front makes each + append text, so 8, 'N' and 1 give " 8N1". Adding
    // dataBits and parity to each other first would be integer arithmetic: 8 + 'N' is 86.
    text += " " + std::to_string(dataBits) + parity + std::to_string(stopBits);
    switch (flow) {
    case DemoFlowControl::None:
        return text + ", forgalomvezérlés nélkül";
    case DemoFlowControl::RtsCts:
        return text + ", RTS/CTS forgalomvezérléssel";
    case DemoFlowControl::XonXoff:
        return text + ", XON/XOFF forgalomvezérléssel";
    case DemoFlowControl::Both:
        break;
    }
    return text + ", RTS/CTS és XON/XOFF forgalomvezérléssel";
}

std::string DemoUploadText(const std::string& category, std::size_t dataBytes, DemoCut cut,
                           long long silenceMs) {
    // Shared by the whole and the cut uploads, so the category and the byte count read alike in
    // each line, as in "VHF, 1330 adatbájt".
    const std::string what = category + ", " + std::to_string(dataBytes) + " adatbájt";
    switch (cut) {
    case DemoCut::None:
        return "feltöltés: " + what + ", „$” jellel lezárva";
    case DemoCut::LineGone:
        return "megszakadt feltöltés: " + what + " (a „$” előtt bezárult a vonal)";
    case DemoCut::LineSetAgain:
        return "megszakadt feltöltés: " + what + " (a „$” előtt újra beállították a vonalat)";
    // The one case that uses silenceMs; for the others its value has no effect. With 1500 the line
    // ends in "1500 ms-ig nem jött adat)".
    case DemoCut::Silence:
        break;
    }
    return "megszakadt feltöltés: " + what + " (a „$” előtt " + std::to_string(silenceMs) +
           " ms-ig nem jött adat)";
}

std::string DemoViolationText(const std::string& byte, const std::string& cutCategory) {
    // An empty category is the sign that no cut upload came before the byte. A caller that does
    // know of one must pass its category, or the line will say that the byte came outside an
    // upload.
    if (cutCategory.empty()) {
        return "váratlan bájt: " + byte + ", feltöltésen kívül";
    }
    return "váratlan bájt: " + byte + " a megszakadt " + cutCategory +
           " feltöltés után, a lezáró „$” előtt";
}

std::string DemoRecordClosedText(const std::string& category) {
    return "lezárás: „$” a megszakadt " + category + " feltöltés után";
}
