// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-coder-sim: a coder on a pseudo-terminal that reports everything it is sent.

#include "ctcss_version.h"
#include "programs/standard_streams_posix.h"
#include "sim/simulated_coder.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

// Serves both --help, on stdout with status 0, and an unknown option, on stderr after the message
// with status 2. The statuses it lists are return values of main, so a change there belongs here
// too.
constexpr const char* Usage =
    "Usage: ctcss-coder-sim [--link PATH]\n"
    "\n"
    "Stands in for the CTCSS - DTMF coder on a pseudo-terminal. Point the program (or\n"
    "ctcss-upload --port) at the port printed on the first line. The simulator only reads,\n"
    "like the coder, and prints one line per event:\n"
    "  line: ...        the line settings changed (speed, data bits, parity, stop bits, flow)\n"
    "  upload: ...      a start mark (< VHF, > UHF, [ RH, ] DV), data bytes and the $, or\n"
    "                   \"cut short\" when the record ended before its $: the line was set\n"
    "                   again (closed or reopened), or nothing came for 550 ms\n"
    "  record closed: $ the $ that ends a cut-short record\n"
    "  close mark: #    a # outside an upload\n"
    "  violation: ...   any other byte outside an upload, or a byte other than $ right\n"
    "                   after a cut-short record\n"
    "An event's bytes went out at the settings of the last \"line:\" before it, unless it\n"
    "ends in \", line settings unknown\": its bytes came around a change of the settings.\n"
    "Ends on Ctrl-C (SIGINT) or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --link PATH   also make a symbolic link PATH to the port (removed on exit)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 after a signal, 1 when the pseudo-terminal cannot be set up, 2 usage.\n";

// Held for a whole line at a time, and by main during start-up to keep events back until the
// opening lines are out.
std::mutex printMutex;

void PrintLine(const std::string& text) {
    std::lock_guard lock(printMutex);
    // fputs, not printf with the text as its format: a "%" in an event must come out as it is.
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    // Into a pipe or a file stdout is block-buffered; without the flush a reader would see events
    // late, in batches.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Before the pseudo-terminal is made: its descriptor must not stand in for a closed
    // standard output, or the event lines would go into the line.
    if (!OpenStandardStreams()) {
        return 1;
    }
    SimulatedCoder::Options options;
    // Arguments are handled in order and the first that ends the program decides: "--help --bogus"
    // prints the help and returns 0, "--bogus --help" returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("ctcss-coder-sim %s\n", CTCSS_VERSION);
            return 0;
        }
        if (arg == "--link") {
            if (i + 1 >= argc) {
                std::fputs("ctcss-coder-sim: --link needs a path\n", stderr);
                return 2;
            }
            // The increment consumes the path, so that the loop does not take it for an option;
            // whatever follows --link is the path, even if it starts with "--".
            options.link = argv[++i];
        } else if (arg.starts_with("--link=")) {
            // 7 is the length of "--link=": "--link=/tmp/coder" leaves "/tmp/coder".
            options.link = std::string(arg.substr(7));
        } else {
            std::fprintf(stderr, "ctcss-coder-sim: unknown or incomplete option \"%s\"\n%s",
                         argv[i], Usage);
            return 2;
        }
    }

    // Block the signals before the reader thread starts so that it inherits the mask and
    // only sigwait() below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // pthread_sigmask returns the error number instead of setting errno, hence strerror(rc).
    if (const int rc = pthread_sigmask(SIG_BLOCK, &signals, nullptr); rc != 0) {
        std::fprintf(stderr, "ctcss-coder-sim: cannot block SIGINT/SIGTERM: %s\n",
                     std::strerror(rc));
        return 1;
    }

    SimulatedCoder coder(options);
    // Set before Start(), so that the first event already finds it.
    coder.SetEventCallback([](const SimEvent& ev) { PrintLine(ev.text); });
    try {
        std::lock_guard lock(printMutex); // the port line comes before any event
        coder.Start();
        // Printed directly, because PrintLine would lock printMutex, which this thread already
        // holds and which is not recursive.
        std::printf("port: %s\n", coder.PortPath().c_str());
        if (!options.link.empty()) {
            std::printf("link: %s\n", options.link.c_str());
        }
        std::printf("line: %s\n", DescribeLine(coder.Line()).c_str());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ctcss-coder-sim: %s\n", e.what());
        return 1;
    }

    int received = 0;
    // A signal that came during start-up has stayed pending, so this returns at once for it.
    // Either signal ends the program alike, with status 0.
    sigwait(&signals, &received);
    coder.Stop();
    return 0;
}
