// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port and text helpers, run under Wine. The MappedPort tests need a COM
// port whose other end the simulated coder serves, the StalledPort test one whose other end
// never reads: tests/win32/e2e.sh runs them with CTCSS_TEST_PORT and CTCSS_STALLED_PORT
// naming them. The EmulatedDriver tests need a COM port beneath which Wine runs the serial
// driver emulation (tests/support/driver_emulation.h, loaded with LD_PRELOAD): e2e.sh names
// the port in CTCSS_EMULATED_PORT and the emulation's log and control files in
// CTCSS_DRIVER_LOG and CTCSS_DRIVER_CONTROL.

#include "core/coder_link.h"
#include "core/line_settings.h"
#include "core/loader.h"
#include "core/system_file.h"
#include "core/system_reason.h"
#include "win32/common/system_file.h"
#include "win32/common/system_reason.h"
#include "win32/common/text.h"
#include "win32/serial/port_list.h"
#include "win32/serial/serial_platform.h"
#include "win32/serial/serial_port.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Kind = EComPort::Kind;
using Action = EComPort::Action;

namespace {

TEST(Text, Utf8AndUtf16RoundTripHungarianLetters) {
    const std::string utf8 = "Megnyit\xc3\xa1s \xc5\x91 \xc5\xb1 \xc5\x90\xc5\xb0";
    const std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(wide, L"Megnyit\u00e1s \u0151 \u0171 \u0150\u0170");
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToWide(""), L"");
    // A broken sequence is replaced, not dropped with the rest of the text.
    EXPECT_EQ(Utf8ToWide("a\xc5z"), L"a\ufffdz");
}

TEST(Text, SystemErrorTextIsTheSystemsOwnWords) {
    const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '.');
    EXPECT_EQ(SystemErrorText(0xdead0000UL), "error " + std::to_string(0xdead0000UL));
}

TEST(Text, DataFileReasonsAreWindowsOwnWordsGivenToTheCore) {
    // FormatMessageW's words for the Win32 error, not the C runtime's English strerror.
    EXPECT_NE(WindowsSystemReasonText(ENOENT), std::strerror(ENOENT));
    EXPECT_FALSE(WindowsSystemReasonText(ENOENT).empty());
    EXPECT_NE(WindowsSystemReasonText(EACCES), WindowsSystemReasonText(ENOENT));
    // An error number without a Win32 twin keeps the C runtime's text.
    EXPECT_EQ(WindowsSystemReasonText(EDOM), std::strerror(EDOM));
    EXPECT_EQ(WindowsSystemReasonText(0), "");

    UseWindowsSystemReasons();
    EXPECT_EQ(SystemReasonText(ENOENT), WindowsSystemReasonText(ENOENT));
    SetSystemReasonWording(nullptr);
}

// The Windows lookup of what a file is, as the programs give it to the core: a folder and a
// device are refused before any opening, a data file loads, and a missing one is said with
// its reason.
TEST(Text, DataFileKindsAreTheCRuntimesGivenToTheCore) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / L"ctcss-adatf\u00e1jl-kind";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / L"\u00e1tj\u00e1tsz\u00f3k.vhf";
    {
        std::FILE* out = _wfopen(file.c_str(), L"wb");
        ASSERT_NE(out, nullptr);
        std::fputs("AB\r\n$", out);
        std::fclose(out);
    }
    int error = -1;
    EXPECT_EQ(WindowsFileKind(file, error), std::filesystem::file_type::regular);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(WindowsFileKind(folder, error), std::filesystem::file_type::directory);
    EXPECT_EQ(WindowsFileKind(folder / L"missing.vhf", error), std::filesystem::file_type::none);
    EXPECT_EQ(error, ENOENT);

    UseWindowsFileKinds();
    LoadState state;
    EXPECT_EQ(ReadDataFile(file, state).status, LoadStatus::Loaded);
    const LoadResult refused = ReadDataFile(folder, state);
    EXPECT_EQ(refused.status, LoadStatus::CannotOpen);
    EXPECT_FALSE(refused.reason.empty());
    const LoadResult missing = ReadDataFile(folder / L"missing.vhf", state);
    EXPECT_EQ(missing.status, LoadStatus::CannotOpen);
    EXPECT_FALSE(missing.reason.empty());
    SetFileKindLookup(nullptr);
    std::filesystem::remove_all(folder);
}

TEST(PortError, SaysWhichOfMissingHeldAndVanishedPortsItIs) {
    struct Case {
        Action action;
        unsigned long code;
        Kind kind;
        const char* words;
    };
    const std::vector<Case> cases = {
        {Action::Open, ERROR_FILE_NOT_FOUND, Kind::NotFound, "no such port"},
        {Action::Open, ERROR_PATH_NOT_FOUND, Kind::NotFound, "no such port"},
        {Action::Open, ERROR_ACCESS_DENIED, Kind::InUse, "in use by another program"},
        {Action::Open, ERROR_SHARING_VIOLATION, Kind::InUse, "in use by another program"},
        {Action::Write, ERROR_BAD_COMMAND, Kind::DeviceGone, "no longer available"},
        {Action::Write, ERROR_DEVICE_NOT_CONNECTED, Kind::DeviceGone, "no longer available"},
        {Action::Write, ERROR_OPERATION_ABORTED, Kind::DeviceGone, "no longer available"},
        {Action::Write, ERROR_GEN_FAILURE, Kind::DeviceGone, "no longer available"},
        {Action::Write, ERROR_NOT_READY, Kind::DeviceGone, "no longer available"},
        {Action::ReadQueue, ERROR_ACCESS_DENIED, Kind::DeviceGone, "no longer available"},
        {Action::Configure, ERROR_NOT_SUPPORTED, Kind::NotASerialPort, "not a serial port"},
        {Action::Write, ERROR_NOT_ENOUGH_MEMORY, Kind::Other, ""},
    };
    for (const auto& c : cases) {
        const EComPort e = serial_platform::PortError("COM7", c.action, c.code);
        const std::string what = e.what();
        EXPECT_EQ(e.kind(), c.kind) << what;
        EXPECT_EQ(e.port(), "COM7");
        EXPECT_EQ(e.action(), c.action);
        EXPECT_NE(what.find("\"COM7\""), std::string::npos) << what;
        const char* attempted = c.action == Action::Open        ? "Cannot open "
                                : c.action == Action::Write     ? "Cannot write to "
                                : c.action == Action::ReadQueue ? "Cannot read the output queue of "
                                                                : "Cannot configure ";
        EXPECT_EQ(what.rfind(attempted, 0), 0U) << what;
        EXPECT_NE(what.find(c.words), std::string::npos) << what;
        EXPECT_NE(what.find(SystemErrorText(c.code)), std::string::npos) << what;
    }
}

TEST(PortNames, SortAsTextWithoutRegardToCase) {
    std::vector<std::string> names = {"COM2", "com10", "COM1", "COM10", "COM3", "Com11"};
    SortPortNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "com10", "COM10", "Com11", "COM2", "COM3"}));
}

TEST(PortNames, DevicePathOpensPortsAboveNine) {
    EXPECT_EQ(serial_platform::PortDevicePath("COM10"), L"\\\\.\\COM10");
    EXPECT_EQ(serial_platform::PortDevicePath("COM1"), L"\\\\.\\COM1");
    EXPECT_EQ(serial_platform::PortDevicePath("\\\\.\\COM3"), L"\\\\.\\COM3");
}

TEST(Port, MissingAndUnnamedPortsDoNotOpen) {
    TComPort port;
    EXPECT_EQ(port.Port(), "COM1");
    port.SetPort("COM239");
    try {
        port.Open();
        FAIL() << "COM239 opened";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), Kind::NotFound) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"COM239\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.OutputQueued(), 0);
    EXPECT_THROW(port.WriteStr("#"), EComPort);

    port.SetPort("");
    try {
        port.Open();
        FAIL() << "an empty name opened";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), Kind::NotFound) << e.what();
    }
}

TEST(Port, SystemListIsSorted) {
    std::vector<std::string> names = SystemPortNames();
    std::vector<std::string> sorted = names;
    SortPortNames(sorted);
    EXPECT_EQ(names, sorted);
}

// The port named by CTCSS_TEST_PORT, served by the simulated coder.
class MappedPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("CTCSS_TEST_PORT");
        if (name == nullptr || *name == '\0') {
            GTEST_SKIP() << "CTCSS_TEST_PORT is not set (tests/win32/e2e.sh sets it)";
        }
        m_name = name;
    }
    std::string m_name;
};

TEST_F(MappedPort, IsListedOpensWritesAndDrainsBeforeClosing) {
    const std::vector<std::string> names = SystemPortNames();
    EXPECT_NE(std::find(names.begin(), names.end(), m_name), names.end());

    std::vector<bool> changes;
    TComPort port;
    port.SetConnectionListener([&](bool open) { changes.push_back(open); });
    port.SetPort(m_name);
    port.Open();
    ASSERT_TRUE(port.Connected());

    // The port is opened without sharing, but Wine does not refuse a second opening of a
    // serial port as Windows does, so that part is not tested here.

    port.PurgeOutput(); // nothing written yet: nothing to lose

    // The probe expects "<AB$" then "#": one byte per write.
    for (char byte : std::string("<AB$#")) {
        EXPECT_EQ(port.WriteStr(std::string(1, byte)), 1);
    }
    // The queue empties as the far end takes the bytes.
    const auto deadline = std::chrono::steady_clock::now() + DrainTimeout;
    int queued = port.OutputQueued();
    while (queued > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        queued = port.OutputQueued();
    }
    EXPECT_EQ(queued, 0);
    port.Close();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_THROW(port.WriteStr("x"), EComPort);
}

// The port named by CTCSS_STALLED_PORT: its far end never reads, so the line fills up.
class StalledPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("CTCSS_STALLED_PORT");
        if (name == nullptr || *name == '\0') {
            GTEST_SKIP() << "CTCSS_STALLED_PORT is not set (tests/win32/e2e.sh sets it)";
        }
        m_name = name;
    }
    std::string m_name;
};

TEST_F(StalledPort, WriteThatCannotGoOutTimesOutAndTheCloseStillEnds) {
    TComPort port;
    port.SetPort(m_name);
    port.Open();
    std::optional<EComPort> failure;
    std::chrono::steady_clock::duration failingCall{};
    // The far end's buffers hold some tens of kilobytes; then a write has to wait.
    for (int i = 0; i < 1'000'000 && !failure; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            ASSERT_EQ(port.WriteStr("x"), 1);
        } catch (const EComPort& e) {
            failure = e;
            failingCall = std::chrono::steady_clock::now() - start;
        }
    }
    ASSERT_TRUE(failure.has_value()) << "no write ever had to wait";
    EXPECT_EQ(failure->kind(), Kind::TimedOut) << failure->what();
    EXPECT_NE(std::string(failure->what()).find("timed out after 1100 ms; the byte was not sent"),
              std::string::npos)
        << failure->what();
    // It waited for the write time-out, not less.
    EXPECT_GE(failingCall, WriteTimeout(1) - std::chrono::milliseconds(50));
    EXPECT_TRUE(port.Connected());

    // The close gives up on what cannot leave, and says so if it knows.
    try {
        port.Close();
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), Kind::TimedOut) << e.what();
    }
    EXPECT_FALSE(port.Connected());
}

// The port named by CTCSS_VANISHING_PORT: its device goes away after the first bytes, as a
// USB adapter pulled out while the port is open.
TEST(VanishingPort, WriteReportsTheGoneDeviceWithoutClosingAndTheCloseSaysSo) {
    const char* name = std::getenv("CTCSS_VANISHING_PORT");
    if (name == nullptr || *name == '\0') {
        GTEST_SKIP() << "CTCSS_VANISHING_PORT is not set (tests/win32/e2e.sh sets it)";
    }
    std::vector<bool> changes;
    TComPort port;
    port.SetConnectionListener([&](bool open) { changes.push_back(open); });
    port.SetPort(name);
    port.Open();
    std::optional<EComPort> failure;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!failure && std::chrono::steady_clock::now() < deadline) {
        try {
            port.WriteStr("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } catch (const EComPort& e) {
            failure = e;
        }
    }
    ASSERT_TRUE(failure.has_value()) << "the writes went on after the device had gone";
    EXPECT_EQ(failure->kind(), Kind::DeviceGone) << failure->what();
    EXPECT_NE(std::string(failure->what()).find("no longer available"), std::string::npos)
        << failure->what();
    // Only the owner closes the port, on its own thread.
    EXPECT_TRUE(port.Connected());
    try {
        port.Close();
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), Kind::DeviceGone) << e.what();
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// The port named by CTCSS_EMULATED_PORT, beneath which Wine's process runs the driver
// emulation; each test needs the emulation set up its own way (see tests/win32/e2e.sh).
class EmulatedDriver : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [variable, value] :
             {std::pair{"CTCSS_EMULATED_PORT", &m_name}, std::pair{"CTCSS_DRIVER_LOG", &m_log},
              std::pair{"CTCSS_DRIVER_CONTROL", &m_control}}) {
            const char* set = std::getenv(variable);
            if (set == nullptr || *set == '\0') {
                GTEST_SKIP() << variable << " is not set (tests/win32/e2e.sh sets it)";
            }
            *value = set;
        }
        m_port.SetPort(m_name);
    }

    // What the emulated driver has recorded so far, one event a line without the process
    // and the time.
    std::vector<std::string> Events() const {
        std::ifstream file(m_log);
        std::vector<std::string> events;
        std::string pid;
        std::string ms;
        std::string event;
        while (file >> pid >> ms && std::getline(file >> std::ws, event)) {
            events.push_back(event);
        }
        return events;
    }

    static std::string Joined(const std::vector<std::string>& events) {
        std::ostringstream text;
        for (const auto& event : events) {
            text << event << "\n";
        }
        return text.str();
    }

    void WriteEach(const std::string& bytes) {
        for (const char byte : bytes) {
            ASSERT_EQ(m_port.WriteStr(std::string(1, byte)), 1);
        }
    }

    // Lets the stalled line move again.
    void Resume() const { std::ofstream(m_control) << -1 << "\n"; }

    std::string m_name;
    std::string m_log;
    std::string m_control;
    TComPort m_port;
};

// e2e.sh: count=exact. Also reads the pseudo-terminal: 480 bytes arrive.
TEST_F(EmulatedDriver, HoldsDtrAndRtsInactiveAndWaitsUntilTheDriverHasSentAll) {
    m_port.Open();
    const auto start = std::chrono::steady_clock::now();
    WriteEach(std::string(480, 'w')); // a quarter of a second on the line
    EXPECT_TRUE(m_port.WaitUntilSent(std::chrono::seconds(5)));
    // The count is the driver's exact one here: the wait went on until the line had
    // carried every byte.
    EXPECT_EQ(m_port.OutputQueued(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, LineTime(480));
    m_port.Close();

    const auto events = Events();
    const auto firstWrite = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.rfind("write ", 0) == 0;
    });
    ASSERT_NE(firstWrite, events.end()) << Joined(events);
    // The lines as the device saw them when the first byte went out: the last change of
    // the modem lines before it left neither DTR nor RTS raised.
    std::string lines = "DTR|RTS"; // raised by the open
    for (auto event = events.begin(); event != firstWrite; ++event) {
        if (event->rfind("modem ", 0) == 0) {
            lines = event->substr(event->rfind(' ') + 1);
        }
    }
    EXPECT_EQ(lines, "none") << Joined(events);
    EXPECT_EQ(events.back(), "close dropped=0") << Joined(events);
}

// e2e.sh: count=exact, stall_after=0.
TEST_F(EmulatedDriver, WaitUntilSentIsBoundedOnAStalledLineAndDiscardsNothing) {
    m_port.Open();
    WriteEach("abcde");
    EXPECT_EQ(m_port.OutputQueued(), 5);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_port.WaitUntilSent(std::chrono::milliseconds(300)));
    RecordProperty("bounded_wait_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count()));
    EXPECT_EQ(m_port.OutputQueued(), 5) << "the bound discarded bytes";

    Resume();
    EXPECT_TRUE(m_port.WaitUntilSent(std::chrono::seconds(5)));
    EXPECT_EQ(m_port.OutputQueued(), 0);
    m_port.Close();
    const auto events = Events();
    for (const auto& event : events) {
        EXPECT_TRUE(event.rfind("flush ", 0) != 0 || event == "flush 0") << Joined(events);
    }
}

// e2e.sh: count=exact, stall_after=3, closing_wait_ms=1000.
TEST_F(EmulatedDriver, ACloseThatCannotDrainFlushesWhatIsLeftAndSaysHowMuch) {
    m_port.Open();
    WriteEach("0123456789");
    try {
        m_port.Close();
        ADD_FAILURE() << "the close did not say that bytes were discarded";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.kind(), Kind::TimedOut) << e.what();
        EXPECT_NE(std::string(e.what()).find("still held 7 bytes"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(m_port.Connected());
    const auto events = Events();
    // Flushed by the port, not dropped by the driver's own close.
    EXPECT_NE(std::find(events.begin(), events.end(), "flush 7"), events.end()) << Joined(events);
    EXPECT_EQ(events.back(), "close dropped=0") << Joined(events);
}

// e2e.sh: count=exact, stall_after=100. The device receives the first 100 bytes.
TEST_F(EmulatedDriver, AStalledUploadIsGivenUpAtItsBoundWithTheRecordOpen) {
    m_port.Open();
    CoderLink link(m_port);
    const std::string bytes = "<" + std::string(300, 'd') + "$";
    std::vector<std::size_t> counts;
    const auto start = std::chrono::steady_clock::now();
    const UploadOutcome outcome =
        link.Upload(bytes, [&](std::size_t left, std::size_t) { counts.push_back(left); });
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->kind(), Kind::TimedOut) << outcome.error->what();
    EXPECT_TRUE(outcome.recordOpen);
    EXPECT_EQ(link.OpenRecordPorts(), std::vector<std::string>{m_name});
    // The count follows the driver's queue: what the line carried, not what was written.
    EXPECT_EQ(outcome.left.counted, 100u);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 100u);
    // Given up at the bound, not left waiting for the stalled line.
    EXPECT_LE(took, SendBound(bytes.size()) + WriteTimeout(1) + std::chrono::seconds(1));

    // What was still queued was thrown away when the upload gave up: the close has
    // nothing left to wait for.
    m_port.Close();
    const auto events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "flush 202"), events.end()) << Joined(events);
    EXPECT_EQ(events.back(), "close dropped=0") << Joined(events);
}

} // namespace
