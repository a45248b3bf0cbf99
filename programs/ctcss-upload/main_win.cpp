// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-upload.exe: the command-line upload on Win32. The options are in cli/options.cpp and
// the flow in cli/cli.cpp; this takes the command line as UTF-16 and hands it on as UTF-8.

#include "cli/cli.h"
#include "cli/terminal.h"
#include "win32/common/system_file.h"
#include "win32/common/system_reason.h"
#include "win32/common/text.h"
#include "win32/serial/port_list.h"
#include "win32/serial/serial_port.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <string>
#include <vector>

int wmain() {
    // A data file that cannot be read is refused with Windows' own words for why, and one
    // that is no file (a folder, a device) before it is opened.
    UseWindowsSystemReasons();
    UseWindowsFileKinds();
    // --dry-run writes raw bytes: no CR before LF. Messages are UTF-8.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console's code page outlives the program; put it back as it was.
    const UINT codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    struct RestoreCodePage {
        UINT codePage;
        ~RestoreCodePage() {
            if (codePage != 0) {
                SetConsoleOutputCP(codePage);
            }
        }
    } restore{codePage};

    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            args.push_back(WideToUtf8(argv[i]));
        }
        LocalFree(argv);
    }

    UploadPlatform platform;
    platform.makePort = [] { return std::make_unique<TComPort>(); };
    platform.listPorts = [] {
        std::vector<UploadPlatform::PortInfo> ports;
        for (const auto& port : SystemPorts()) {
            ports.push_back({port.name, port.description, port.fault});
        }
        return ports;
    };
    platform.stderrIsTerminal = StderrIsTerminal;
    platform.stopRequested = StopRequested;
    CatchStopSignals();
    return RunUploadCli(args, platform);
}
