// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-coder-probe: the simulated coder for the tests of the Windows programs. Serves a
// pseudo-terminal behind a fixed link (which Wine maps to a COM port), prints its events as
// they come, and on SIGTERM, or a second after it has seen the close marks it waits for (once
// the line is quiet), writes every byte it received to a file and ends.
//
//   ctcss-coder-probe --link PATH --bytes FILE [--close-marks N] [--timeout SECONDS]
//
// Standard output: "port: /dev/pts/N", "ready", then one line per event, then "end".
// Exit status: 0 when ended by SIGTERM or after N close marks, 1 on a time-out or a failure.

#include "sim/simulated_coder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::mutex printMutex;

void PrintLine(const std::string& text) {
    std::lock_guard lock(printMutex);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    SimulatedCoder::Options options;
    std::string bytesFile;
    long closeMarks = 0;
    long timeout = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--link") {
            options.link = argv[i + 1];
        } else if (arg == "--bytes") {
            bytesFile = argv[i + 1];
        } else if (arg == "--close-marks") {
            closeMarks = std::strtol(argv[i + 1], nullptr, 10);
        } else if (arg == "--timeout") {
            timeout = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            std::fprintf(stderr, "ctcss-coder-probe: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.link.empty() || bytesFile.empty()) {
        std::fputs("usage: ctcss-coder-probe --link PATH --bytes FILE [--close-marks N] "
                   "[--timeout SECONDS]\n",
                   stderr);
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SimulatedCoder coder(options);
    coder.SetEventCallback([](const SimEvent& ev) { PrintLine(ev.text); });
    try {
        coder.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ctcss-coder-probe: %s\n", e.what());
        return 1;
    }
    PrintLine("port: " + coder.PortPath());
    PrintLine("ready");

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    for (;;) {
        if (closeMarks > 0 &&
            coder.WaitForEvents(static_cast<std::size_t>(closeMarks), std::chrono::milliseconds(0),
                                SimEvent::Kind::CloseMark)) {
            // The program still drains and closes the port after its last mark: a device
            // that went at once would fail that close. Stay until the line has been quiet
            // for a while.
            std::size_t seen = coder.Received().size();
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const std::size_t now = coder.Received().size();
                if (now == seen) {
                    break;
                }
                seen = now;
            }
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            PrintLine("timed out");
            status = 1;
            break;
        }
        const timespec wait{0, 50'000'000};
        if (sigtimedwait(&signals, nullptr, &wait) > 0) {
            break;
        }
    }
    coder.Stop();
    std::ofstream out(bytesFile, std::ios::binary);
    const std::string received = coder.Received();
    out.write(received.data(), static_cast<std::streamsize>(received.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "ctcss-coder-probe: cannot write %s\n", bytesFile.c_str());
        status = 1;
    }
    PrintLine("end");
    return status;
}
