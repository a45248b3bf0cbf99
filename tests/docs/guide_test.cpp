// SPDX-License-Identifier: GPL-3.0-or-later
// The Hungarian user's guide (docs/utmutato.html) against the program: its message table
// lists exactly the messages the window can show, each as its box shows it (composed by
// core/texts_hu, where every text of the windows lives), and every picture it shows is there.
#include "core/com_port.h"
#include "core/control_interfaces.h"
#include "core/load_result.h"
#include "core/port_diagnosis.h"
#include "core/texts_hu.h"
#include "core/window_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::filesystem::path Docs = CTCSS_DOCS_DIR;

// The values the guide's examples use.
// The boxes name the file by its full path, as the dialog gave it.
const std::filesystem::path ExampleFile = R"(C:\Users\Janos\Downloads\vhf-adatok.vhf)";
const std::string ExampleReason = "(a rendszer üzenete)";
const std::string ExamplePort = "COM5";
const std::string ExampleLinuxPort = "ttyUSB0";

std::string Guide() {
    std::ifstream in(Docs / "utmutato.html", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Unescape(std::string text) {
    for (const auto& [entity, character] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                            {"&gt;", ">"},
                                            {"&quot;", "\""},
                                            {"&nbsp;", " "},
                                            {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + character.size())) {
            text.replace(at, entity.size(), character);
        }
    }
    return text;
}

using Message = std::pair<std::string, std::string>; // caption, text

// The rows of the table id="uzenetek": the caption cell and the message's <pre>.
std::set<Message> GuideMessages(const std::string& guide) {
    const auto start = guide.find("<table id=\"uzenetek\">");
    const auto end = guide.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    const std::string table = guide.substr(start, end - start);
    const std::regex row(
        R"re(<td class="cim">([^<]*)</td>\s*<td class="uzenet"><pre>([^<]*)</pre></td>)re");
    std::set<Message> messages;
    for (std::sregex_iterator it(table.begin(), table.end(), row), last; it != last; ++it) {
        messages.insert({Unescape((*it)[1]), Unescape((*it)[2])});
    }
    return messages;
}

// Every message the window can show, composed by the program's own code.
std::set<Message> ProgramMessages() {
    std::set<Message> messages{
        {NotOpenCaption, NotOpenText},
        {InvalidPortCaption, InvalidPortText},
        {OpenRecordCaption, OpenRecordText({"COM5"})},
        {OpenRecordCaption, OpenRecordQuestion({"COM5"}, "COM7")},
    };
    // Refused loads; the system gives a reason where it failed to open or read the file.
    for (const LoadStatus status : {LoadStatus::CannotOpen, LoadStatus::NoTerminator,
                                    LoadStatus::TooLarge, LoadStatus::ReadError}) {
        const bool systemReason =
            status == LoadStatus::CannotOpen || status == LoadStatus::ReadError;
        messages.insert({LoadErrorCaption,
                         LoadErrorText({status, ExampleFile, systemReason ? ExampleReason : ""})});
    }
    LoadResult device{LoadStatus::CannotOpen, "/dev/ttyUSB0", "not a regular file"};
    device.notAFile = std::filesystem::file_type::character;
    messages.insert({LoadErrorCaption, LoadErrorText(device)});

    // Every failure of a port that can happen, in each thing done with it; the standard error
    // display shows them. A time-out and a port that is not open have no system reason.
    const auto shown = [&](const std::exception& e) {
        messages.insert({ProgramTitle, ErrorDisplayText(WindowText(e))});
    };
    using Kind = EComPort::Kind;
    using Action = EComPort::Action;
    const std::pair<Action, std::vector<Kind>> failures[] = {
        {Action::Open, {Kind::NotFound, Kind::InUse, Kind::NotASerialPort, Kind::Other}},
        {Action::Write, {Kind::TimedOut, Kind::DeviceGone, Kind::NotOpen, Kind::Other}},
        {Action::Close, {Kind::TimedOut, Kind::DeviceGone, Kind::Other}},
        {Action::ReadQueue, {Kind::DeviceGone, Kind::Other}},
    };
    for (const auto& [action, kinds] : failures) {
        for (const Kind kind : kinds) {
            const bool systemReason = kind != Kind::TimedOut && kind != Kind::NotOpen;
            shown(EComPort(kind, ExamplePort, action, "")
                      .WithSystemReason(systemReason ? ExampleReason : ""));
        }
    }
    // Only Linux refuses a port for its rights (Windows says that it is in use), and it names
    // the group that may open it where it can.
    shown(EComPort(Kind::PermissionDenied, ExampleLinuxPort, EComPort::Action::Open, "")
              .WithOwnerGroup("dialout")
              .WithSystemReason(ExampleReason));
    shown(EComPort(Kind::PermissionDenied, ExampleLinuxPort, EComPort::Action::Open, "")
              .WithSystemReason(ExampleReason));
    // A port held by a program that could be named: by its lock file (the refusal is then
    // the lock's, with no system reason), or ModemManager probing it, found holding it or
    // only known to run.
    using Evidence = PortHolder::Evidence;
    shown(EComPort(Kind::InUse, ExampleLinuxPort, EComPort::Action::Open, "")
              .WithHolder(PortHolder{4711, "fldigi", Evidence::LockFile}));
    for (const Evidence evidence : {Evidence::OpenNode, Evidence::Running}) {
        shown(EComPort(Kind::InUse, ExampleLinuxPort, EComPort::Action::Open, "")
                  .WithHolder(PortHolder{812, "ModemManager", evidence})
                  .WithSystemReason(ExampleReason));
    }
    // An adapter without a port, chosen to open: on Windows by its configuration manager's
    // code, on Linux with no driver, taken by a program (with and without brltty) or held by
    // another driver.
    const auto adapter = [&](std::uint16_t vendor, std::uint16_t product, DeviceRecord::State state,
                             int problem, std::string driver = {}, bool brltty = false) {
        DeviceRecord device;
        device.id = "USB\\VID_0000";
        device.vendor = vendor;
        device.product = product;
        device.state = state;
        device.problem = problem;
        device.driver = std::move(driver);
        shown(EUnusableAdapter({device, brltty}));
    };
    using State = DeviceRecord::State;
    adapter(0x067B, 0x2303, State::Problem, 10);
    adapter(0x10C4, 0xEA60, State::Problem, 10);
    adapter(0x10C4, 0xEA60, State::Problem, 22);
    adapter(0x1A86, 0x7523, State::Problem, 28);
    adapter(0x0403, 0x6001, State::Problem, 43);
    adapter(0x0403, 0x6001, State::Problem, 31);
    for (const bool brltty : {false, true}) {
        adapter(0x1A86, 0x7523, State::NoDriver, 0, {}, brltty);
        adapter(0x1A86, 0x7523, State::Claimed, 0, "usbfs", brltty);
    }
    // Held by a driver that gives no port (a modem driver's, here): no program to close.
    adapter(0x067B, 0x2303, State::Claimed, 0, "option");
    shown(EComPort(Kind::NotFound, "", EComPort::Action::Open, ""));
    shown(EComPort(Kind::Other, "SERIALCOMM", EComPort::Action::List, "")
              .WithSystemReason(ExampleReason));
    // The window system failing while the program starts; something the program does not know.
    using Subject = EWindowSystem::Subject;
    shown(EWindowSystem(Subject::WindowClass, "form", ExampleReason));
    shown(EWindowSystem(Subject::Window, " Info", ExampleReason)); // the designed title
    shown(EWindowSystem(Subject::Control, "Button5", ExampleReason));
    shown(EWindowSystem(Subject::OpenDialog, {}, ExampleReason));
    shown(std::runtime_error("(a program belső üzenete)"));
    shown(std::runtime_error(""));
    return messages;
}

} // namespace

TEST(Guide, MessageTableIsWhatTheProgramShows) {
    const std::set<Message> guide = GuideMessages(Guide());
    const std::set<Message> program = ProgramMessages();
    for (const Message& message : program) {
        EXPECT_TRUE(guide.count(message))
            << "the guide lacks \"" << message.first << "\": \"" << message.second << "\"";
    }
    for (const Message& message : guide) {
        EXPECT_TRUE(program.count(message)) << "the program does not show \"" << message.first
                                            << "\": \"" << message.second << "\"";
    }
}

TEST(Guide, EveryPictureIsThere) {
    const std::string guide = Guide();
    const std::regex picture(R"re(<img src="([^"]+)")re");
    int pictures = 0;
    for (std::sregex_iterator it(guide.begin(), guide.end(), picture), last; it != last; ++it) {
        EXPECT_TRUE(std::filesystem::is_regular_file(Docs / (*it)[1].str())) << (*it)[1];
        ++pictures;
    }
    EXPECT_GE(pictures, 3);
}
