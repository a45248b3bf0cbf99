// SPDX-License-Identifier: GPL-3.0-or-later
// Adapters that give no port and programs that hold one: which devices count, how they join
// the port list, which holder is named, and the words the window and ctcss-upload use.
#include "core/port_diagnosis.h"

#include "core/com_port.h"
#include "core/device_record.h"
#include "core/port_list.h"
#include "core/printable.h"
#include "core/texts_en.h"
#include "core/texts_hu.h"
#include "core/window_messages.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using State = DeviceRecord::State;

// Sets only the five fields it is given. The rest, such as cdcAcm, portsClass, driver, systemName
// and portName, stay as DeviceRecord leaves them, so a test that needs one sets it on the result.
// Tests that ignore the problem code leave it at 0.
DeviceRecord Usb(std::string id, std::uint16_t vendor, std::uint16_t product, State state,
                 int problem = 0) {
    DeviceRecord record;
    record.id = std::move(id);
    record.vendor = vendor;
    record.product = product;
    record.state = state;
    record.problem = problem;
    return record;
}

// Stands in for the system's device search. Tests change devices and brltty directly, also between
// two calls, and the next Devices() hands out a fresh copy with the change. The look for brltty is
// counted so that a test can prove it did not happen; the counter is mutable because the
// interface's method is const.
class FakeDevices : public IDeviceSource {
public:
    std::vector<DeviceRecord> Devices() const override { return devices; }
    bool BrlttyPresent() const override {
        ++brlttyAsked;
        return brltty;
    }
    std::vector<DeviceRecord> devices;
    bool brltty = false;
    mutable int brlttyAsked = 0;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Six records go in and three faults come out, in the order of the input. A record needs both a
// reason to be taken for a serial device and a state other than Working: the first adapter fails
// on its state, the mouse receiver on its kind.
TEST(PortDiagnosis, OnlySerialAdaptersWithoutAWorkingPortCount) {
    DeviceRecord modem = Usb("1-3:1.0", 0x2341, 0x0043, State::NoDriver);
    modem.cdcAcm = true;
    // Built without Usb() because it has no vendor or product number to give. Its portsClass flag
    // is what marks it as a serial device here.
    DeviceRecord bluetooth;
    bluetooth.id = "BTHENUM\\{0001}_LOCALMFG&0000\\7&1";
    bluetooth.portsClass = true;
    bluetooth.state = State::Problem;
    bluetooth.problem = 10;
    const DeviceRecord prolific =
        Usb("USB\\VID_067B&PID_2303\\5&1", 0x067B, 0x2303, State::Problem, 10);
    const std::vector<DeviceRecord> devices{
        Usb("1-1:1.0", 0x0403, 0x6001, State::Working), // gives its port
        prolific,
        Usb("1-2:1.0", 0x046D, 0xC52B, State::NoDriver), // a mouse receiver: not an adapter
        modem,
        bluetooth,
        prolific, // listed twice (its class and its bus): one entry
    };
    // This overload takes the answer about brltty as an argument, so no device source is needed.
    // The size is asserted before the entries are read, since an index past the end would be
    // undefined.
    const auto faults = UnusableAdapters(devices, false);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].device, prolific);
    EXPECT_EQ(faults[1].device, modem);
    EXPECT_EQ(faults[2].device, bluetooth);
}

// The overload that takes a source asks it for the devices first and for brltty only if a fault
// was found. brltty is true from the start, so the first half shows that its presence alone
// neither makes a fault nor causes a look.
TEST(PortDiagnosis, BrlttyIsLookedForOnlyWhenAnAdapterHasNoPort) {
    FakeDevices source;
    source.brltty = true;
    source.devices = {Usb("1-1:1.0", 0x1A86, 0x7523, State::Working)};
    EXPECT_TRUE(UnusableAdapters(source).empty());
    EXPECT_EQ(source.brlttyAsked, 0);

    // The working adapter stays in the list, so the single fault must come from this second one,
    // and the answer about brltty is carried in it.
    source.devices.push_back(Usb("1-2:1.0", 0x1A86, 0x7523, State::Claimed));
    source.devices.back().driver = "usbfs";
    const auto faults = UnusableAdapters(source);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].brltty);
}

TEST(PortDiagnosis, ListAndEnglishWordsNameTheAdapterAndItsState) {
    DeviceRecord claimedByDriver = Usb("1-4:1.0", 0x0403, 0x6010, State::Claimed);
    claimedByDriver.driver = "ftdi_jtag";
    DeviceRecord modem = Usb("1-3:1.0", 0x2341, 0x0043, State::NoDriver);
    modem.cdcAcm = true;
    modem.systemName = "Arduino Uno";
    // Not USB: named by the system's name less its port, else by the port alone.
    DeviceRecord builtIn = Usb("ACPI\\PNP0501\\1", 0, 0, State::Problem, 10);
    builtIn.systemName = "Communications Port (COM1)";
    DeviceRecord nameless = Usb("ACPI\\PNP0501\\2", 0, 0, State::Problem, 10);
    nameless.portName = "COM2";
    const struct {
        DeviceRecord device;
        const char* list;
        const char* english;
    } cases[] = {
        {Usb("a", 0x067B, 0x2303, State::Problem, 10),
         "USB-soros átalakító (Prolific PL2303) – nem működik (10-es kód)",
         "USB serial adapter (Prolific PL2303): not working (code 10)"},
        {Usb("b", 0x1A86, 0x7523, State::Problem, 28),
         "USB-soros átalakító (WCH CH340) – nincs illesztőprogram (28-as kód)",
         "USB serial adapter (WCH CH340): no driver (code 28)"},
        {Usb("c", 0x10C4, 0xEA60, State::Problem, 22),
         "USB-soros átalakító (Silicon Labs CP210x) – le van tiltva (22-es kód)",
         "USB serial adapter (Silicon Labs CP210x): disabled (code 22)"},
        // The rest by number, with the ending its spoken form takes.
        {Usb("d", 0x0403, 0x6001, State::Problem, 43),
         "USB-soros átalakító (FTDI FT232R) – nem működik (43-as kód)",
         "USB serial adapter (FTDI FT232R): not working (code 43)"},
        {Usb("e", 0x0403, 0x6015, State::Problem, 45),
         "USB-soros átalakító (FTDI FT-X) – nem működik (45-ös kód)",
         "USB serial adapter (FTDI FT-X): not working (code 45)"},
        {Usb("f", 0x0403, 0x1234, State::Problem, 1),
         "USB-soros átalakító (FTDI) – nem működik (1-es kód)",
         "USB serial adapter (FTDI): not working (code 1)"},
        {Usb("g", 0x1A86, 0x5523, State::Problem, 3),
         "USB-soros átalakító (WCH CH341) – nem működik (3-as kód)",
         "USB serial adapter (WCH CH341): not working (code 3)"},
        {Usb("h", 0x1A86, 0x7523, State::Problem, 56),
         "USB-soros átalakító (WCH CH340) – nem működik (56-os kód)",
         "USB serial adapter (WCH CH340): not working (code 56)"},
        {Usb("i", 0x1A86, 0x7523, State::Problem, 30),
         "USB-soros átalakító (WCH CH340) – nem működik (30-as kód)",
         "USB serial adapter (WCH CH340): not working (code 30)"},
        {Usb("j", 0x1A86, 0x7523, State::NoDriver),
         "USB-soros átalakító (WCH CH340) – nincs portja (nincs illesztőprogram)",
         "USB serial adapter (WCH CH340): no port (no driver bound)"},
        {claimedByDriver,
         "USB-soros átalakító (FTDI FT2232) – nincs portja (az ftdi_jtag illesztőprogram kezeli)",
         "USB serial adapter (FTDI FT2232): no port (held by the driver ftdi_jtag)"},
        {modem, "USB-soros eszköz (Arduino Uno) – nincs portja (nincs illesztőprogram)",
         "USB serial device (Arduino Uno): no port (no driver bound)"},
        {builtIn, "Soros port (Communications Port) – nem működik (10-es kód)",
         "serial port (Communications Port): not working (code 10)"},
        {nameless, "Soros port (COM2) – nem működik (10-es kód)",
         "serial port (COM2): not working (code 10)"},
    };
    for (const auto& c : cases) {
        const AdapterFault fault{c.device, false};
        EXPECT_EQ(AdapterListText(fault), c.list);
        EXPECT_EQ(AdapterEnglishText(fault), c.english);
    }
}

TEST(PortDiagnosis, AdviceSaysWhatToDo) {
    DeviceRecord usbfs = Usb("1-2:1.0", 0x1A86, 0x7523, State::Claimed);
    usbfs.driver = "usbfs";
    DeviceRecord option = Usb("1-2:1.0", 0x067B, 0x2303, State::Claimed);
    option.driver = "option";
    // A USB modem of another maker (an Arduino) is an "eszköz", in every sentence of its box.
    DeviceRecord cdc = Usb("USB\\VID_2341", 0x2341, 0x0043, State::Problem, 43);
    cdc.cdcAcm = true;
    cdc.systemName = "Arduino Uno (COM4)";
    DeviceRecord cdcNoDriver = Usb("1-4:1.0", 0x2341, 0x0043, State::NoDriver);
    cdcNoDriver.cdcAcm = true;
    const struct {
        AdapterFault fault;
        std::vector<std::string> says;
    } cases[] = {
        {{Usb("a", 0x067B, 0x2303, State::Problem, 10)},
         {"Az USB-soros átalakító (Prolific PL2303) nem indul el (10-es kód).\n",
          "régebbi vagy nem eredeti PL2303", "PHASED OUT", "másik kábelt"}},
        {{Usb("b", 0x10C4, 0xEA60, State::Problem, 10)}, {"nem indul el (10-es kód)", "Húzza ki"}},
        {{Usb("c", 0x10C4, 0xEA60, State::Problem, 22)},
         {"le van tiltva", "Eszközkezelőben", "„Eszköz engedélyezése”"}},
        {{Usb("d", 0x1A86, 0x7523, State::Problem, 28)},
         {"nincs hozzá illesztőprogram", "Telepítse a WCH illesztőprogramját", "Windows Update"}},
        {{Usb("d2", 0x2341, 0x0043, State::Problem, 28)},
         {"Telepítse az átalakító illesztőprogramját"}},
        // The adapter stays the subject: its name already ends in its noun.
        {{Usb("e", 0x0403, 0x6001, State::Problem, 43)},
         {"Az USB-soros átalakító (FTDI FT232R) hibát jelzett, ezért a Windows leállította "
          "(43-as kód).",
          "másik USB-aljzatba", "az átalakító vagy a kábele"}},
        {{cdc},
         {"Az USB-soros eszköz (Arduino Uno) hibát jelzett, ezért a Windows leállította",
          "az eszköz vagy a kábele"}},
        {{cdcNoDriver}, {"dugja vissza az eszközt", "sudo modprobe cdc_acm"}},
        // The CH343 and CH9102 are driven by cdc_acm, not ch341.
        {{Usb("g2", 0x1A86, 0x55D3, State::NoDriver)}, {"sudo modprobe cdc_acm"}},
        {{Usb("g3", 0x1A86, 0x55D4, State::NoDriver)}, {"sudo modprobe cdc_acm"}},
        {{Usb("f", 0x0403, 0x6001, State::Problem, 31)}, {"nem működik (31-es kód)"}},
        {{Usb("g", 0x1A86, 0x7523, State::NoDriver), false},
         {"egyetlen illesztőprogram sem kezeli", "sudo modprobe ch341"}},
        {{Usb("h", 0x1A86, 0x7523, State::NoDriver), true},
         {"CH340/CH341", "sudo apt remove brltty"}},
        {{usbfs, true}, {"egy program lefoglalta", "sudo apt remove brltty"}},
        {{usbfs, false}, {"egy program lefoglalta", "Zárja be azt a programot"}},
        // A driver that gives no port holds it: there is no program to close.
        {{option},
         {"az option illesztőprogram kezeli, amely nem ad portot",
          "a saját soros illesztőprogramja (pl2303) kell, nem az option"}},
    };
    for (const auto& c : cases) {
        const std::string text = AdapterAdviceText(c.fault);
        for (const std::string& part : c.says) {
            EXPECT_TRUE(Has(text, part)) << text << "\n lacks: " << part;
        }
        // The window shows the advice for an adapter that was chosen to open.
        EXPECT_EQ(WindowText(EUnusableAdapter(c.fault)), text);
    }
    EXPECT_FALSE(Has(AdapterAdviceText({option}), "Zárja be"));
    EXPECT_FALSE(Has(AdapterAdviceText({cdc}), "átalakító"));
    // Without brltty there is no word of it.
    EXPECT_FALSE(
        Has(AdapterAdviceText({Usb("g", 0x1A86, 0x7523, State::NoDriver), false}), "brltty"));
}

TEST(PortDiagnosis, AdaptersJoinThePortListAfterThePorts) {
    // Tied to a listed port by portName: "COM5" must find the entry "com5", so the match ignores
    // case. It then marks that entry and adds none.
    DeviceRecord withPort =
        Usb("FTDIBUS\\VID_0403+PID_6001+A1\\0000", 0x0403, 0x6001, State::Problem, 10);
    withPort.portsClass = true;
    withPort.portName = "COM5";
    const DeviceRecord noPort =
        Usb("USB\\VID_1A86&PID_7523\\5&2", 0x1A86, 0x7523, State::Problem, 28);
    std::vector<PortInfo> ports{{"COM3", "Communications Port (COM3)"},
                                {"com5", "USB Serial Port (COM5)"}};
    // Two ports and two faults give three entries, as only noPort is appended. It is passed first
    // here, so the place of a fault in the argument does not decide which port is marked.
    AddUnusableAdapters(ports, {{noPort}, {withPort}});
    ASSERT_EQ(ports.size(), 3u);
    // The listed port whose device has a problem is marked, under its own name.
    EXPECT_EQ(ports[0].name, "COM3");
    EXPECT_FALSE(ports[0].fault);
    EXPECT_EQ(ports[1].name, "com5");
    // Asserted, not just expected, because the next line dereferences the fault.
    ASSERT_TRUE(ports[1].fault);
    EXPECT_EQ(ports[1].fault->device, withPort);
    // The fault's wording replaces the description "USB Serial Port (COM5)" entirely; the port
    // name is not repeated in it.
    EXPECT_EQ(PortListText(ports[1], ports[1].name),
              "USB-soros átalakító (FTDI FT232R) – nem működik (10-es kód)");
    // One with no port of its own follows the ports, named by the system's id of it.
    EXPECT_EQ(ports[2].name, noPort.id);
    ASSERT_TRUE(ports[2].fault);

    // A port added later still sorts before every adapter.
    ports.push_back({"COM1", ""});
    // The new port was pushed behind the adapter, at index 3. Sorting gives COM1, COM3, com5 and
    // then the adapter.
    SortPortsByName(ports);
    EXPECT_EQ(ports[0].name, "COM1");
    EXPECT_EQ(ports[3].name, noPort.id);
}

// An open device node outranks a lock file, and a lock file outranks a program merely known to
// run. The strongest evidence stands last in each call, so picking the first holder would fail.
// With no candidates there is no holder.
TEST(PortDiagnosis, TheHolderNamedIsTheBestEvidence) {
    using Evidence = PortHolder::Evidence;
    const PortHolder modemManager{812, "ModemManager", Evidence::Running};
    const PortHolder lock{4711, "fldigi", Evidence::LockFile};
    const PortHolder open{5000, "minicom", Evidence::OpenNode};
    EXPECT_EQ(ChooseHolder({modemManager, lock, open}), open);
    EXPECT_EQ(ChooseHolder({modemManager, lock}), lock);
    EXPECT_EQ(ChooseHolder({modemManager}), modemManager);
    EXPECT_EQ(ChooseHolder({}), std::nullopt);
}

TEST(PortDiagnosis, AHeldPortNamesItsHolderInTheWindow) {
    using Evidence = PortHolder::Evidence;
    const auto shown = [](const PortHolder& holder) {
        return WindowText(EComPort(EComPort::Kind::InUse, "ttyUSB0", EComPort::Action::Open, "busy")
                              .WithHolder(holder)
                              .WithSystemReason("Device or resource busy"));
    };
    EXPECT_EQ(shown({4711, "fldigi", Evidence::LockFile}),
              "A ttyUSB0 portot az fldigi (PID 4711) használja.\nZárja be azt a programot, vagy a "
              "programban zárja be a portot, majd próbálja újra.\nDevice or resource busy");
    EXPECT_TRUE(Has(shown({5000, "minicom", Evidence::OpenNode}),
                    "A ttyUSB0 portot a minicom (PID 5000) használja."));
    const std::string probing = shown({812, "ModemManager", Evidence::OpenNode});
    EXPECT_TRUE(Has(probing, "A ttyUSB0 portot a ModemManager (PID 812) vizsgálja"));
    EXPECT_TRUE(Has(probing, "sudo systemctl disable --now ModemManager"));
    // Only known to run: said as likely, not as fact.
    EXPECT_TRUE(Has(shown({812, "ModemManager", Evidence::Running}),
                    "egy másik program használja, valószínűleg a ModemManager (PID 812)"));
    // No holder found: the general words stay.
    EXPECT_TRUE(Has(WindowText(EComPort(EComPort::Kind::InUse, "COM5", EComPort::Action::Open, "")),
                    "A COM5 portot egy másik program használja."));
}

// A process names itself: its name (any 15 bytes) reaches the terminal and the message box
// written out where it is no printable text, so that it cannot drive either.
TEST(PortDiagnosis, AHolderNameThatIsNoPrintableTextIsWrittenOut) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"\x1b]2;pwned\x07", "\\x1B]2;pwned\\x07"}, // a terminal's title sequence
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control (CSI) in UTF-8
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        {"\xff\xfeok", "\\xFF\\xFEok"},      // no UTF-8 at all
        {"\xc0\xaf", "\\xC0\\xAF"},          // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"cut\xc3", "cut\\xC3"},             // a sequence cut by the 15 bytes
        {"\xe2\x80\xae"
         "gpj.exe",
         "\\u202Egpj.exe"},                   // turns the writing direction
        {"a\\x41", "a\\\\x41"},               // a backslash cannot fake an escape
        {"\u00c1d\u00e1m", "\u00c1d\u00e1m"}, // kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(PrintableName(c.name), c.shown);
        const PortHolder holder{4711, c.name, PortHolder::Evidence::LockFile};
        EXPECT_EQ(HolderEnglishText(holder),
                  std::string(c.shown) + " (PID 4711) holds its lock file");
        EXPECT_TRUE(Has(HolderText("ttyUSB0", holder),
                        std::string(c.shown) + " (PID 4711) haszn\u00e1lja."));
    }
}

// Windows adds " (COM5)" to a friendly name; the port is named beside it anyway.
TEST(DeviceRecord, SystemNameLosesOnlyATrailingComPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB Serial Port (COM5)", "USB Serial Port"},
        {"USB Serial Port   (com12)", "USB Serial Port"},
        {"Arduino (COM5) board", "Arduino (COM5) board"},
        {"Port(COM5)", "Port(COM5)"},
        {"Port (COM)", "Port (COM)"},
        {"Port (COMX)", "Port (COMX)"},
        {"Port (LPT1)", "Port (LPT1)"},
        {" (COM5)", " (COM5)"}, // nothing would be left
        {"", ""},
    };
    for (const auto& [name, shown] : cases) {
        DeviceRecord device;
        device.systemName = name;
        EXPECT_EQ(SystemNameWithoutPort(device), shown) << name;
    }
}
