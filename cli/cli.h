// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ctcss-upload as one call: RunUploadCli takes the command line and what only the platform's
// main knows (its serial port, its port list, whether standard error is a terminal).

#include "core/clock.h"
#include "core/com_port.h"
#include "core/port_diagnosis.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A request to stop the run: a signal (Ctrl-C, SIGTERM, SIGHUP; on Windows also the console
// being closed).
struct StopRequest {
    std::string name; // "SIGINT", "Ctrl-C"
    int exitStatus;   // what the run then exits with: 128 + the signal's number
};

// What only the platform's main knows; it hands in the arguments as UTF-8 beside it.
struct UploadPlatform {
    struct PortInfo {
        std::string name;        // what --port takes
        std::string description; // maker and product where the system knows them; may be empty
        // A serial adapter that gives no usable port: listed by its state, with no port name.
        std::optional<AdapterFault> fault = std::nullopt;
    };

    // A closed serial port; the upload names and opens it.
    std::function<std::unique_ptr<IComPort>()> makePort;
    // The system's serial ports, sorted. May throw EComPort.
    std::function<std::vector<PortInfo>()> listPorts;
    // Whether standard error is a terminal, so progress is drawn as a bar.
    std::function<bool()> stderrIsTerminal;
    // The clock of the upload; empty: the real one.
    IClock* clock = nullptr;
    // Whether a stop has been requested since the program started; asked from the thread
    // that sends. Empty: nothing requests one.
    std::function<std::optional<StopRequest>()> stopRequested;
};

// Runs ctcss-upload: `args` is the whole command line, args[0] the program as it was
// called. Writes to stdout and stderr and returns the exit status (UploadExit).
int RunUploadCli(const std::vector<std::string>& args, const UploadPlatform& platform);
