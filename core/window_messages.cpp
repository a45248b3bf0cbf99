// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Hungarian words for what went wrong (see window_messages.h).
#include "core/window_messages.h"

#include "core/com_port.h"
#include "core/port_diagnosis.h"

#include <utility>

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string EnglishText(EWindowSystem::Subject subject, const std::string& name,
                        const std::string& reason) {
    std::string text;
    switch (subject) {
    case EWindowSystem::Subject::WindowClass:
        text = "Cannot register the window class " + name;
        break;
    case EWindowSystem::Subject::Window:
        text = "Cannot create the window \"" + Trimmed(name) + "\"";
        break;
    case EWindowSystem::Subject::Control:
        text = "Cannot create the control " + name;
        break;
    case EWindowSystem::Subject::OpenDialog:
        text = "Cannot show the open dialog";
        break;
    }
    return reason.empty() ? text : text + ": " + reason;
}

// What was being done when the port failed, as far as the words differ.
enum class Phase { Open, Write, Close, List, Other };

Phase PhaseOf(EComPort::Action action) {
    using Action = EComPort::Action;
    Phase phase = Phase::Other;
    switch (action) {
    case Action::Open:
    case Action::Configure:
        phase = Phase::Open;
        break;
    case Action::Write:
    case Action::Drain:
        phase = Phase::Write;
        break;
    case Action::Close:
        phase = Phase::Close;
        break;
    case Action::List:
        phase = Phase::List;
        break;
    case Action::ReadQueue:
    case Action::Purge:
        phase = Phase::Other;
        break;
    }
    return phase;
}

// "A COM5 port" at the start of a sentence.
std::string ThePort(const std::string& port) {
    return Article(port, true) + " " + port + " port";
}

std::string PortText(const EComPort& e) {
    using Kind = EComPort::Kind;
    const std::string& port = e.port();
    const Phase phase = PhaseOf(e.action());
    std::string text;
    if (phase == Phase::List) {
        text = "A rendszer soros portjainak listája nem olvasható.";
    } else if (phase == Phase::Open) {
        switch (e.kind()) {
        case Kind::NotFound:
            if (port.empty()) {
                return "Nincs kiválasztva port.\nVálassza ki a listából a kódoló portját, majd "
                       "kattintson a „Megnyitás” gombra.";
            }
            text = ThePort(port) + " nem nyitható meg: nincs ilyen eszköz a számítógépen.\n"
                                   "Ellenőrizze, hogy a kódoló átalakítója be van-e dugva, "
                                   "majd nyissa le újra a portlistát, és válassza ki a kódoló "
                                   "portját.";
            break;
        case Kind::PermissionDenied:
            text = ThePort(port) + " megnyitásához nincs jogosultsága.\n";
            if (e.ownerGroup().empty()) {
                text += "Kérjen hozzáférést a gép rendszergazdájától.";
            } else {
                text += "Vegye fel a felhasználóját " + Article(e.ownerGroup()) + " " +
                        e.ownerGroup() + " csoportba (sudo usermod -aG " + e.ownerGroup() +
                        " $USER), majd jelentkezzen ki és be újra.";
            }
            break;
        case Kind::InUse:
            if (e.lockTrouble()) {
                text = LockTroubleText(port, *e.lockTrouble());
                break;
            }
            if (e.holder()) {
                text = HolderText(port, *e.holder());
                break;
            }
            text = Article(port, true) + " " + port +
                   " portot egy másik program használja.\nZárja be azt a programot (például "
                   "egy terminál-, modem- vagy GPS-programot), majd próbálja újra.";
            break;
        case Kind::NotASerialPort:
            text = Article(port, true) + " " + port +
                   " nem soros port.\nVálassza ki a listából a kódoló portját.";
            break;
        default:
            text = ThePort(port) + " nem nyitható meg.";
            break;
        }
    } else if (e.kind() == Kind::DeviceGone) {
        text = phase == Phase::Close
                   ? ThePort(port) + " bezárásakor az eszköz már nem volt elérhető; ami még "
                                     "nem ment ki, elveszett.\nDugja vissza az átalakítót; ha "
                                     "feltöltés szakadt meg, töltse fel újra az adatfájlt."
                   : ThePort(port) + " eszköze már nem érhető el: kihúzták az átalakítót?\n"
                                     "Dugja vissza, nyissa meg újra a portot, majd kattintson "
                                     "újra az adatfajta gombjára.";
    } else if (e.kind() == Kind::TimedOut) {
        text = phase == Phase::Close
                   ? ThePort(port) +
                         " bezárásakor nem ment ki időben minden bájt; a ki nem "
                         "küldött maradék elveszett.\nHa feltöltés szakadt meg, töltse fel "
                         "újra az adatfájlt."
                   : ThePort(port) + " vonala elakadt: az adatok nem mentek ki időben.\n"
                                     "Ellenőrizze a kábelt és a kódolót, majd kattintson újra "
                                     "az adatfajta gombjára: a feltöltés az elejéről indul.";
    } else if (e.kind() == Kind::NotOpen) {
        text = ThePort(port) + " nincs megnyitva.\nNyissa meg a „Megnyitás” gombbal.";
    } else if (phase == Phase::Write) {
        text = ThePort(port) + "ra nem sikerült írni.";
    } else if (phase == Phase::Close) {
        text = ThePort(port) + " nem zárható be.";
    } else {
        text = ThePort(port) + " hibát jelzett.";
    }
    if (!e.systemReason().empty()) {
        text += "\n" + e.systemReason();
    }
    return text;
}

std::string WindowSystemText(const EWindowSystem& e) {
    std::string text;
    switch (e.subject()) {
    case EWindowSystem::Subject::WindowClass:
        text = "A program nem tudja létrehozni az ablakait.";
        break;
    case EWindowSystem::Subject::Window: {
        // A designed title may carry spaces around it (" Info"); the name is what is between.
        const std::string name = Trimmed(e.name());
        text = "A program nem tudja létrehozni " + Article(name) + " „" + name + "” ablakot.";
        break;
    }
    case EWindowSystem::Subject::Control:
        text = "A program nem tudja létrehozni az ablak egyik részét (" + e.name() + ").";
        break;
    case EWindowSystem::Subject::OpenDialog:
        text = "A fájlválasztó ablak nem nyitható meg.";
        break;
    }
    if (!e.systemReason().empty()) {
        text += "\n" + e.systemReason();
    }
    return text;
}

} // namespace

EWindowSystem::EWindowSystem(Subject subject, std::string name, std::string systemReason)
    : std::runtime_error(EnglishText(subject, name, systemReason)), m_subject(subject),
      m_name(std::move(name)), m_systemReason(std::move(systemReason)) {}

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
    const std::string what = error.what();
    return what.empty() ? std::string("Váratlan hiba történt.") : "Váratlan hiba történt.\n" + what;
}
