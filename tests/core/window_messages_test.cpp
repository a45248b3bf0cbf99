// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Hungarian words for a failed port, a window the system cannot make and an
// unknown failure: the port, what to do, and the system's reason as the system gave it.
#include "core/com_port.h"
#include "core/system_reason.h"
#include "core/texts_hu.h"
#include "core/window_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using Kind = EComPort::Kind;
using Action = EComPort::Action;

// The text depends on kind and action together, so several kinds appear under more than one
// action. TimedOut during Write says that sending stalled and the upload starts again from the
// beginning, while during Close it says that the unsent rest is lost. Whole texts are compared,
// line breaks included.
TEST(WindowMessages, PortFailuresSayWhatHappenedWhatToDoAndTheSystemsReason) {
    const struct {
        Kind kind;
        // Not every sentence shows the port: the List row carries a registry path here, and its
        // expected text leaves it out.
        const char* port;
        Action action;
        const char* system;
        // The Hungarian article before the port follows how the name is spoken, hence "A COM5" but
        // "Az LPT1".
        const char* expected;
    } cases[] = {
        {Kind::NotFound, "COM5", Action::Open, "A rendszer nem találja a megadott fájlt",
         "A COM5 port nem nyitható meg: nincs ilyen eszköz a számítógépen.\nEllenőrizze, hogy "
         "a kódoló átalakítója be van-e dugva, majd nyissa le újra a portlistát, és válassza ki "
         "a kódoló portját.\nA rendszer nem találja a megadott fájlt"},
        {Kind::NotFound, "", Action::Open, "",
         "Nincs kiválasztva port.\nVálassza ki a listából a kódoló portját, majd kattintson a "
         "„Megnyitás” gombra."},
        {Kind::InUse, "COM5", Action::Open, "Hozzáférés megtagadva",
         "A COM5 portot egy másik program használja.\nZárja be azt a programot (például egy "
         "terminál-, modem- vagy GPS-programot), majd próbálja újra.\nHozzáférés megtagadva"},
        {Kind::NotASerialPort, "/dev/null", Action::Open, "Nem megfelelő ioctl az eszközhöz",
         "A /dev/null nem soros port.\nVálassza ki a listából a kódoló portját.\nNem megfelelő "
         "ioctl az eszközhöz"},
        {Kind::Other, "LPT1", Action::Configure, "x", "Az LPT1 port nem nyitható meg.\nx"},
        {Kind::TimedOut, "COM5", Action::Write, "",
         // The coder cannot stall a line without flow control: the advice is the port chosen
         // and the adapter.
         "A COM5 porton elakadt a küldés: az adatok nem mentek ki időben.\nEllenőrizze, hogy a "
         "kódoló portja van-e kiválasztva (nem például egy Bluetooth-os COM-port). Ha igen, húzza "
         "ki, és dugja vissza az átalakítót, majd kattintson újra az adatfajta gombjára: a "
         "feltöltés az elejéről indul."},
        {Kind::DeviceGone, "COM5", Action::Write, "A készülék nem áll készen",
         "A COM5 port eszköze már nem érhető el: kihúzták az átalakítót?\nDugja vissza, nyissa "
         "meg újra a portot, majd kattintson újra az adatfajta gombjára.\nA készülék nem áll "
         "készen"},
        {Kind::DeviceGone, "COM5", Action::Close, "",
         "A COM5 port bezárásakor az eszköz már nem volt elérhető; ami még nem ment ki, "
         "elveszett.\nDugja vissza az átalakítót; ha közben egy feltöltés megszakadt, töltse fel "
         "újra az adatfájlt."},
        {Kind::TimedOut, "COM5", Action::Close, "",
         "A COM5 port bezárásakor nem ment ki időben minden bájt; a ki nem küldött maradék "
         "elveszett.\nHa közben egy feltöltés megszakadt, töltse fel újra az adatfájlt."},
        {Kind::Other, "COM5", Action::Write, "y", "A COM5 portra nem sikerült adatot küldeni.\ny"},
        {Kind::Other, "COM5", Action::Close, "z", "A COM5 port nem zárható be.\nz"},
        {Kind::Other, "COM5", Action::ReadQueue, "w", "A COM5 port hibát jelzett.\nw"},
        {Kind::Other, "COM5", Action::Purge, "w", "A COM5 port hibát jelzett.\nw"},
        {Kind::Other, "COM5", Action::Drain, "y", "A COM5 portra nem sikerült adatot küldeni.\ny"},
        {Kind::DeviceGone, "ttyUSB0", Action::ReadQueue, "Input/output error",
         "A ttyUSB0 port eszköze már nem érhető el: kihúzták az átalakítót?\nDugja vissza, "
         "nyissa meg újra a portot, majd kattintson újra az adatfajta gombjára.\nInput/output "
         "error"},
        {Kind::NotOpen, "COM5", Action::Write, "",
         "A COM5 port nincs megnyitva.\nNyissa meg a "
         "„Megnyitás” gombbal."},
        {Kind::Other, "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM", Action::List,
         "Hozzáférés megtagadva",
         "A rendszer soros portjainak listája nem olvasható.\nHozzáférés megtagadva"},
    };
    for (const auto& c : cases) {
        EComPort e(c.kind, c.port, c.action, "the English reason");
        // The returned value is not used, so this call has to change e itself; the next check sees
        // the reason only through e.
        e.WithSystemReason(c.system);
        // Many rows share COM5, so a failure also prints the action, cast to a number, to tell
        // them apart.
        EXPECT_EQ(WindowText(e), c.expected) << c.port << " " << static_cast<int>(c.action);
        // ctcss-upload's words stay English.
        EXPECT_NE(std::string(e.what()).find("the English reason"), std::string::npos);
    }
}

// ctcss-upload's sentence names what was attempted on which port, and gives the reason.
TEST(WindowMessages, PortFailuresInEnglishNameTheAction) {
    // The reason is the same "r" in each row, so the rows differ only in the action's wording and
    // the port. A missing name gives "(no port name)" without quotes, not a pair of empty quotes.
    const struct {
        Action action;
        const char* port;
        const char* expected;
    } cases[] = {
        {Action::Open, "ttyUSB0", "Cannot open serial port \"ttyUSB0\": r"},
        {Action::Open, "", "Cannot open serial port (no port name): r"},
        {Action::Configure, "COM5", "Cannot configure serial port \"COM5\": r"},
        {Action::Write, "COM5", "Cannot write to serial port \"COM5\": r"},
        {Action::ReadQueue, "COM5", "Cannot read the output queue of serial port \"COM5\": r"},
        {Action::Purge, "COM5", "Cannot empty the output queue of serial port \"COM5\": r"},
        {Action::Drain, "COM5", "Cannot finish sending to serial port \"COM5\": r"},
        {Action::Close, "COM5", "Cannot close serial port \"COM5\": r"},
        {Action::List, "SERIALCOMM", "Cannot enumerate serial port \"SERIALCOMM\": r"},
    };
    for (const auto& c : cases) {
        // what() and c.expected are both C strings, which EXPECT_EQ would compare by address; the
        // std::string makes it compare the text. It also copies the text while the temporary
        // exception still exists.
        EXPECT_EQ(std::string(EComPort(Kind::Other, c.port, c.action, "r").what()), c.expected);
    }
    // Without a reason the ": " separator goes too, and the kind adds no words of its own: a
    // time-out reads like any other failed close.
    EXPECT_EQ(std::string(EComPort(Kind::TimedOut, "COM5", Action::Close, "").what()),
              "Cannot close serial port \"COM5\"");
}

TEST(WindowMessages, PermissionNamesTheGroupToJoin) {
    // Kept as a template: the checks below work on copies, because the With... calls change the
    // object and a group set for one check would otherwise carry over to the next.
    EComPort e(Kind::PermissionDenied, "ttyUSB0", Action::Open, "permission denied");
    // With no group known, the advice falls back to asking the administrator.
    EXPECT_EQ(WindowText(EComPort(e).WithSystemReason("Engedély megtagadva")),
              "A ttyUSB0 port megnyitásához nincs jogosultsága.\nKérjen hozzáférést a gép "
              "rendszergazdájától.\nEngedély megtagadva");
    // The group replaces that advice with the command to run. The reason still comes last,
    // whatever was set before it.
    EXPECT_EQ(
        WindowText(EComPort(e).WithOwnerGroup("dialout").WithSystemReason("x")),
        "A ttyUSB0 port megnyitásához nincs jogosultsága.\nAdja hozzá a felhasználói fiókját a "
        "dialout csoporthoz (sudo usermod -aG dialout $USER), majd jelentkezzen ki, és "
        "jelentkezzen be újra.\nx");
    // The article depends on the group's first sound: "az uucp" before a vowel, "a serial" before
    // a consonant. Only that phrase is searched for, as the full sentence is checked above.
    EXPECT_NE(WindowText(EComPort(e).WithOwnerGroup("uucp")).find("fiókját az uucp csoporthoz"),
              std::string::npos);
    EXPECT_NE(WindowText(EComPort(e).WithOwnerGroup("serial")).find("fiókját a serial csoporthoz"),
              std::string::npos);
}

// WindowText is also called through a plain std::exception reference elsewhere, so it has to tell
// these failures apart by the object's real type.
TEST(WindowMessages, WindowSystemAndUnknownFailures) {
    const EWindowSystem control(EWindowSystem::Subject::Control, "Button5", "Elfogyott a memória");
    EXPECT_EQ(
        WindowText(control),
        "A program nem tudja létrehozni az ablak egyik részét (Button5).\nElfogyott a memória");
    // The English sentence puts the same reason after a colon, where the window's text gives it a
    // line of its own.
    EXPECT_EQ(std::string(control.what()),
              "Cannot create the control Button5: Elfogyott a memória");
    // The designed title " Info" is named without its spaces.
    const EWindowSystem info(EWindowSystem::Subject::Window, " Info", "");
    EXPECT_EQ(WindowText(info), "A program nem tudja létrehozni az „Info” ablakot.");
    EXPECT_EQ(std::string(info.what()), "Cannot create the window \"Info\"");
    // An exception of no type the program knows gets the general sentence, with its own what()
    // below as the only clue.
    EXPECT_EQ(WindowText(std::runtime_error("boom")), "Váratlan hiba történt.\nboom");
    EXPECT_EQ(WindowText(std::runtime_error("")), "Váratlan hiba történt.");
}

TEST(WindowMessages, SystemReasonIsStrerrorUnlessThePlatformWordsIt) {
    // The expected text is taken from strerror at run time, since its words differ between systems
    // and locales.
    EXPECT_EQ(SystemReasonText(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(SystemReasonText(0), "");

    // The wording is held outside this test and stays in force until it is replaced, so it must be
    // taken back before the test ends.
    SetSystemReasonWording(
        [](int errnoValue) { return "words for " + std::to_string(errnoValue); });
    EXPECT_EQ(SystemReasonText(ENOENT), "words for " + std::to_string(ENOENT));
    // Zero means no error and is answered without asking the installed function, which would have
    // given "words for 0".
    EXPECT_EQ(SystemReasonText(0), "");
    // A null function brings strerror back. The checks above are EXPECT, not ASSERT, so a failed
    // one does not leave the test before this line and let the wording leak into later tests.
    SetSystemReasonWording(nullptr);
    EXPECT_EQ(SystemReasonText(ENOENT), std::strerror(ENOENT));
}
