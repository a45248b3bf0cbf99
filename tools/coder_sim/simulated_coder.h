#pragma once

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

// A stand-in for the coder on a pseudo-terminal. The program under test opens portPath()
// (or the link) as its serial port; the simulator only ever reads, like the real device.
//
// Line events come from polling the settings, each time data arrives and while the line is
// quiet. The kernel hands written bytes to the reading side a little later than it applies
// new settings, so a change made right after a burst of writes (a close that restores the
// line) can be reported before the events of that burst; a change made before writing is
// reported before the data.
//
// Threads: start() launches one reader thread. The event callback runs on that thread, in
// line order, with no lock of the simulator held, so it may call events() or received();
// it must not call stop() or closeMaster(). Every other member may be called from any
// thread. Errors of start() are std::system_error naming the call and the path.
class SimulatedCoder {
public:
    struct Options {
        // When set, a symbolic link to the slave is made here (an old link is replaced)
        // and removed again by stop().
        std::filesystem::path link;
        // How often the line settings are looked at while nothing arrives.
        std::chrono::milliseconds linePollInterval{50};
    };
    using EventCallback = std::function<void(const SimEvent&)>;

    SimulatedCoder();
    explicit SimulatedCoder(Options options);
    ~SimulatedCoder();
    SimulatedCoder(const SimulatedCoder&) = delete;
    SimulatedCoder& operator=(const SimulatedCoder&) = delete;

    // Set before start(); later calls take effect from the next event on.
    void setEventCallback(EventCallback callback);

    // Opens the pseudo-terminal and starts reading. Throws std::system_error.
    void start();
    // The slave device, e.g. "/dev/pts/4"; empty before start().
    std::string portPath() const;
    // The settings the far end last set (the simulator's raw settings until then).
    // Linux forces 8 data bits and no parity on every pseudo-terminal, so those two always
    // read 8N here; speed, stop bits and flow control are what the far end set.
    SimLine line() const;

    std::vector<SimEvent> events() const;
    // Waits until at least `count` events (of `kind` only, when given) have been seen;
    // false when the time-out ran out first.
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout,
                       std::optional<SimEvent::Kind> kind = std::nullopt) const;
    // Every byte read from the line so far, in order.
    std::string received() const;
    // Waits until at least `bytes` bytes have been read; false when the time-out ran out.
    bool waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const;
    // True while an upload has begun and its "$" has not come yet.
    bool uploadInProgress() const;

    // The device vanishes: reading stops and both ends of the pseudo-terminal are closed,
    // so the far end's writes fail from now on. An open upload is reported as not ended.
    void closeMaster();
    // closeMaster() and removal of the link. Safe to call more than once.
    void stop();

private:
    void ReadLoop();
    void CheckLine();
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
    CoderParser m_parser; // used by the reader thread, and by closeMaster() after joining it
    bool m_inUpload = false;
    EventCallback m_callback;
};
