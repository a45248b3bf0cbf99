// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated coder: a stand-in for the device on a pseudo-terminal, read by a thread of
// its own, that reports what the program sends (line settings, records, close marks) as events.

#include "coder_parser.h"
#include "sim_event.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A stand-in for the coder on a pseudo-terminal. The program under test opens PortPath()
// (or the link) as its serial port; the simulator only ever reads, like the real device.
//
// Line settings. Every event that carries bytes says which settings were in force while
// those bytes were written (SimEvent::line), or that the simulator cannot tell (lineKnown
// false, and ", line settings unknown" in its text). Looking at the settings when data
// arrives is not enough: a pseudo-terminal has no output queue, so the far end's drain
// returns at once and its close restores the old settings right after the last write,
// usually before the reader has woken up. On Linux the master therefore runs in packet
// mode and the slave carries EXTPROC, so that every tcsetattr of the far end (even one
// that sets the same values) leaves a notice on the master at once, while bytes reach the
// master a little later. Bytes read before a notice went out at the settings last
// reported. From the read just before a notice (a read can take bytes written after a
// change it did not yet see) until a read finds nothing more (then every byte written
// before the change has been read), the bytes may be from either side of the change and
// are unknown. The settings are also read before and after each round of reads, which
// catches changes without a notice (another system, or a far end that cleared EXTPROC);
// bytes around such a change are unknown too. A Line event comes where the change may
// first fall, so a change made before writing is reported before the data.
// So a close mark followed at once by the restore of a close is nearly always unknown,
// while bytes written a moment after the line was set, or well before it changes, are
// known.
//
// Records cut short. A record (start mark ... "$") ends early, and is reported at once as
// an Upload with endedWithTerminator false and `cut` set, when before its "$":
//   - the simulator's end closes (CloseMaster(), Stop()): Cut::LineGone;
//   - the far end sets the line while the record is certainly open (a close restores the
//     old settings, an open sets them again): Cut::LineSetAgain. When the change may fall
//     at a record boundary among the bytes read with it, it is taken to be there (a close
//     right after the "$" is how a session ends), so a record is cut only when it was open
//     at every place the change could fall;
//   - nothing arrives inside the record for longer than Options::recordSilence:
//     Cut::Silence. A healthy upload has no such gap, while a stalled line stays silent
//     for the program's whole write time-out before it gives up.
// The program's "$" that follows is reported as RecordClosed; see CoderParser.
//
// Threads: Start() launches one reader thread. The event callback runs on that thread, in
// line order, with no lock of the simulator held, so it may call Events() or Received();
// it must not call Stop() or CloseMaster(). Every other member may be called from any
// thread. Errors of Start() are std::system_error naming the call and the path.
class SimulatedCoder {
public:
    struct Options {
        // When set, a symbolic link to the slave is made here (an old link is replaced)
        // and removed again by Stop().
        std::filesystem::path link;
        // How often the line settings are looked at while nothing arrives.
        std::chrono::milliseconds linePollInterval{50};
        // A record with no byte for longer than this is cut short; zero turns it off.
        // Half the program's write time-out of 1100 ms.
        std::chrono::milliseconds recordSilence{550};
    };
    using EventCallback = std::function<void(const SimEvent&)>;

    SimulatedCoder();
    explicit SimulatedCoder(Options options);
    ~SimulatedCoder();
    SimulatedCoder(const SimulatedCoder&) = delete;
    SimulatedCoder& operator=(const SimulatedCoder&) = delete;

    // Set before Start(); later calls take effect from the next event on.
    void SetEventCallback(EventCallback callback);

    // Opens the pseudo-terminal and starts reading. Throws std::system_error.
    void Start();
    // The slave device, e.g. "/dev/pts/4"; empty before Start().
    std::string PortPath() const;
    // The settings the far end last set (the simulator's raw settings until then).
    // Linux forces 8 data bits and no parity on every pseudo-terminal, so those two always
    // read 8N here; speed, stop bits and flow control are what the far end set.
    SimLine Line() const;

    std::vector<SimEvent> Events() const;
    // Waits until at least `count` events (of `kind` only, when given) have been seen;
    // false when the time-out ran out first.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds timeout,
                       std::optional<SimEvent::Kind> kind = std::nullopt) const;
    // Every byte read from the line so far, in order.
    std::string Received() const;
    // Waits until at least `bytes` bytes have been read; false when the time-out ran out.
    bool WaitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const;
    // True while an upload has begun and has neither had its "$" nor been cut short.
    bool UploadInProgress() const;

    // The device vanishes: reading stops and both ends of the pseudo-terminal are closed,
    // so the far end's writes fail from now on. An open upload is reported as cut short.
    void CloseMaster();
    // CloseMaster() and removal of the link. Safe to call more than once.
    void Stop();

private:
    void ReadLoop();
    // Reads everything waiting (status notices and bytes), places any change of the line
    // settings among the bytes and reports them; false when the pseudo-terminal is gone.
    bool Drain();
    // What one round of reads found.
    struct Reads {
        std::string bytes; // to be reported now: the bytes held back last time, then new ones
        // Where the first change with a notice may fall in `bytes`: bytes from here on may
        // have been written before or after it.
        std::optional<std::size_t> noticeFrom;
        bool complete = false; // ended on "nothing more": every byte written so far was read
        bool gone = false;     // the pseudo-terminal is gone
    };
    // Reads until nothing more is waiting (or a bounded number of reads), noting the far
    // end's notices; when it stops early, the last read's bytes are held back for the next
    // round, as a notice still to come may belong before them.
    Reads ReadWaiting();
    // Feeds the bytes to the parser: those before `changeFrom` at the settings in force,
    // then the change to `now` (a Line event when they differ), then the rest at unknown
    // settings. A record open on both sides of a settled change is cut short; an unsettled
    // change stays open for the next round. No change (nullopt): all at the settings in force.
    std::vector<SimEvent> Parse(std::string_view bytes, std::optional<std::size_t> changeFrom,
                                const SimLine& now, bool settled);
    // Records the bytes and events (and the upload state) at once, then runs the callback.
    void Deliver(std::vector<SimEvent> events, std::string_view bytes = {},
                 std::optional<bool> inUpload = std::nullopt);
    void StopReader();

    Options m_options;
    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the master alive while the far end closes and reopens
    int m_wakePipe[2] = {-1, -1};
    std::string m_slavePath;
    bool m_linkMade = false;
    std::thread m_reader;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SimEvent> m_events;
    std::string m_received;
    SimLine m_line;
    // Used by the reader thread only, and by CloseMaster() after joining it:
    CoderParser m_parser;
    bool m_packetMode = false; // the master reports the far end's tcsetattr calls
    // A change whose place in the byte stream is not settled yet: a read stopped early
    // after its notice, so bytes written before it may still be waiting.
    struct ChangeSpan {
        bool open = false;
        bool recordOpenAtStart = false; // the same record has been open since it began
    } m_span;
    std::string m_heldBack; // the last read's bytes when a read stopped early
    std::chrono::steady_clock::time_point m_lastByte;
    bool m_inUpload = false;
    EventCallback m_callback;
};
