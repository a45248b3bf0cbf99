// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload: sends data files to the coder from the command line, byte for byte as the
// window does. The options are in cli/options.cpp and the flow in cli/cli.cpp; this is the
// POSIX front on QtSerialPort.

#include "cli/cli.h"
#include "cli/terminal.h"
#include "cli/upload_job.h"
#include "programs/standard_streams_posix.h"
#include "qt/serial/port_list.h"
#include "qt/serial/serial_port.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (!OpenStandardStreams()) {
        return static_cast<int>(UploadExit::PortFailure); // nothing was opened, nothing sent
    }
    UploadPlatform platform;
    platform.makePort = [] { return std::make_unique<TComPort>(); };
    platform.listPorts = [] {
        std::vector<UploadPlatform::PortInfo> ports;
        for (const auto& info : SystemPorts()) {
            ports.push_back({info.name, info.description, info.fault});
        }
        return ports;
    };
    platform.stderrIsTerminal = StderrIsTerminal;
    platform.stopRequested = StopRequested;
    CatchStopSignals();
    return RunUploadCli(std::vector<std::string>(argv, argv + argc), platform);
}
