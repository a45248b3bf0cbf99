// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload --list-ports on a port source of the test's own: one port a line, the name,
// a tab and the device where one is known; a failure to read the list is exit 4.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ListPorts, NameTabAndDevicePerLine) {
    UploadPlatform platform;
    platform.makePort = []() -> std::unique_ptr<IComPort> {
        throw std::logic_error("listing opened a port");
    };
    platform.listPorts = [] {
        return std::vector<UploadPlatform::PortEntry>{
            {"COM5", "USB Serial Port (COM5)"}, {"COM12", ""}, {"ttyUSB0", "FTDI FT232R USB UART"}};
    };
    platform.stderrIsTerminal = [] { return false; };
    testing::internal::CaptureStdout();
    const int status = RunUploadCli({"ctcss-upload", "--list-ports"}, platform);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "COM5\tUSB Serial Port (COM5)\nCOM12\nttyUSB0\tFTDI FT232R USB UART\n");

    platform.listPorts = []() -> std::vector<UploadPlatform::PortEntry> {
        throw EComPort(EComPort::Kind::Other, "SERIALCOMM", "enumerate", "access denied");
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunUploadCli({"ctcss-upload", "--list-ports"}, platform), 4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("access denied"), std::string::npos);
}
