// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload --list-ports on a port source of the test's own: one port a line, the name,
// a tab and the device where one is known, an adapter without a port by its state; a
// failure to read the list is exit 4.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ListPorts, NameTabAndDevicePerLine) {
    UploadPlatform platform;
    platform.makePort = []() -> std::unique_ptr<IComPort> {
        throw std::logic_error("listing opened a port");
    };
    platform.listPorts = [] {
        return std::vector<UploadPlatform::PortInfo>{
            {"COM5", "USB Serial Port (COM5)"}, {"COM12", ""}, {"ttyUSB0", "FTDI FT232R USB UART"}};
    };
    platform.stderrIsTerminal = [] { return false; };
    testing::internal::CaptureStdout();
    const int status = RunUploadCli({"ctcss-upload", "--list-ports"}, platform);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "COM5\tUSB Serial Port (COM5)\nCOM12\nttyUSB0\tFTDI FT232R USB UART\n");

    // A device names itself: what is no printable text in its strings reaches no terminal.
    DeviceRecord modem;
    modem.cdcAcm = true;
    modem.systemName = "Modem\x1b]2;pwned\x07";
    modem.state = DeviceRecord::State::NoDriver;
    platform.listPorts = [&] {
        return std::vector<UploadPlatform::PortInfo>{{"ttyACM0", "\x1b[2JCoder\xff"},
                                                     {"1-1:1.0", "", AdapterFault{modem}}};
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunUploadCli({"ctcss-upload", "--list-ports"}, platform), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ttyACM0\t\\x1B[2JCoder\\xFF\n"
              "-\tUSB serial device (Modem\\x1B]2;pwned\\x07): no port (no driver bound)\n");

    // An adapter that gives no port: a dash for the name, then the adapter and its state.
    DeviceRecord prolific;
    prolific.id = "USB\\VID_067B&PID_2303\\5&1";
    prolific.vendor = 0x067B;
    prolific.product = 0x2303;
    prolific.state = DeviceRecord::State::Problem;
    prolific.problem = 10;
    platform.listPorts = [&] {
        return std::vector<UploadPlatform::PortInfo>{{"COM3", ""},
                                                     {prolific.id, "", AdapterFault{prolific}}};
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunUploadCli({"ctcss-upload", "--list-ports"}, platform), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "COM3\n-\tUSB serial adapter (Prolific PL2303): not working (code 10)\n");

    platform.listPorts = []() -> std::vector<UploadPlatform::PortInfo> {
        throw EComPort(EComPort::Kind::Other, "SERIALCOMM", EComPort::Action::List,
                       "access denied");
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunUploadCli({"ctcss-upload", "--list-ports"}, platform), 4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("access denied"), std::string::npos);
}
