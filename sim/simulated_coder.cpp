// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated coder's reader: opens the pseudo-terminal, reads the bytes and the far end's
// line settings on its own thread, places each change of the settings among the bytes, and
// hands the bytes to the parser.

#include "simulated_coder.h"

#include "pty.h"
#include "termios_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

SimulatedCoder::SimulatedCoder() : SimulatedCoder(Options{}) {}

SimulatedCoder::SimulatedCoder(Options options) : m_options(std::move(options)) {}

SimulatedCoder::~SimulatedCoder() {
    Stop();
}

void SimulatedCoder::SetEventCallback(EventCallback callback) {
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
}

void SimulatedCoder::Start() {
    if (m_master >= 0 || m_reader.joinable()) {
        throw std::logic_error("the simulated coder is already running");
    }
    try {
        PtyPair pair = OpenPtyPair({.nonBlockingMaster = true});
        m_slavePath = pair.slavePath;
        m_master = pair.master.Release();
        m_slaveKeeper = pair.slave.Release();
        termios t{};
        if (::tcgetattr(m_slaveKeeper, &t) != 0) {
            ThrowErrno("cannot read the line settings of " + m_slavePath);
        }
#if defined(EXTPROC) && defined(TIOCPKT_IOCTL)
        // With EXTPROC in the old or the new settings, every tcsetattr of the far end
        // leaves a notice on the master in packet mode. Programs that change the line keep
        // the flags they do not know about, and a close restores them.
        t.c_lflag |= EXTPROC;
        if (::tcsetattr(m_slaveKeeper, TCSANOW, &t) != 0) {
            ThrowErrno("cannot set raw mode on " + m_slavePath);
        }
#endif
        m_line = LineOfTermios(t);
#if defined(EXTPROC) && defined(TIOCPKT_IOCTL)
        int on = 1;
        if (::ioctl(m_master, TIOCPKT, &on) != 0) {
            ThrowErrno("cannot put the pseudo-terminal " + m_slavePath + " in packet mode");
        }
        m_packetMode = true;
#endif

        if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
            ThrowErrno("cannot create the wake-up pipe of the simulated coder");
        }

        if (!m_options.link.empty()) {
            std::error_code ec;
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_options.link))) {
                std::filesystem::remove(m_options.link, ec);
            }
            if (::symlink(m_slavePath.c_str(), m_options.link.c_str()) != 0) {
                ThrowErrno("cannot create the link " + m_options.link.string() + " to " +
                           m_slavePath);
            }
            m_linkMade = true;
        }
    } catch (...) {
        CloseFd(m_slaveKeeper);
        CloseFd(m_master);
        CloseFd(m_wakePipe[0]);
        CloseFd(m_wakePipe[1]);
        m_slavePath.clear();
        throw;
    }
    m_reader = std::thread([this] { ReadLoop(); });
}

std::string SimulatedCoder::PortPath() const {
    return m_slavePath;
}

SimLine SimulatedCoder::Line() const {
    std::lock_guard lock(m_mutex);
    return m_line;
}

std::vector<SimEvent> SimulatedCoder::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool SimulatedCoder::WaitForEvents(std::size_t count, std::chrono::milliseconds timeout,
                                   std::optional<SimEvent::Kind> kind) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        if (!kind) {
            return m_events.size() >= count;
        }
        std::size_t n = 0;
        for (const auto& ev : m_events) {
            n += ev.kind == *kind ? 1 : 0;
        }
        return n >= count;
    });
}

std::string SimulatedCoder::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool SimulatedCoder::WaitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= bytes; });
}

bool SimulatedCoder::UploadInProgress() const {
    std::lock_guard lock(m_mutex);
    return m_inUpload;
}

void SimulatedCoder::ReadLoop() {
    m_lastByte = std::chrono::steady_clock::now();
    for (;;) {
        auto timeout = m_options.linePollInterval;
        const bool watchSilence = m_parser.InUpload() && m_options.recordSilence.count() > 0;
        if (watchSilence) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                m_lastByte + m_options.recordSilence - std::chrono::steady_clock::now());
            timeout = std::clamp(left, std::chrono::milliseconds{0}, timeout);
        }
        std::array<pollfd, 2> fds{{{m_master, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}}};
        const int rc = ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
        if (rc < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents) {
            return;
        }
        // Also when poll() saw nothing: the settings are compared, and a read that finds
        // nothing waits for bytes still on their way from the far end's write.
        if (!Drain()) {
            return;
        }
        if (m_parser.InUpload() && m_options.recordSilence.count() > 0 &&
            std::chrono::steady_clock::now() - m_lastByte > m_options.recordSilence) {
            if (auto ev = m_parser.CutShort(SimEvent::Cut::Silence, m_options.recordSilence)) {
                Deliver({std::move(*ev)}, {}, false);
            }
        }
    }
}

bool SimulatedCoder::Drain() {
    // Settings before the bytes, notices among them, settings after them.
    termios before{};
    const bool haveBefore = ::tcgetattr(m_master, &before) == 0;
    const bool changedBefore = m_span.open || (haveBefore && LineOfTermios(before) != m_line);

    const Reads reads = ReadWaiting();
    // Where the first change may fall among the bytes: at their start for a change seen
    // before the reads (or one left unsettled by the last round), else at the first notice.
    std::optional<std::size_t> changeFrom =
        changedBefore ? std::optional<std::size_t>(0) : reads.noticeFrom;

    // Every change noticed so far lies within the bytes read, unless the settings changed
    // again after the last read.
    bool settled = reads.complete;
    termios after{};
    SimLine now = m_line;
    if (::tcgetattr(m_master, &after) == 0) {
        now = LineOfTermios(after);
        if (!haveBefore ? now != m_line : LineOfTermios(before) != now) {
            // Changed while reading, and no notice says where: possibly even after the
            // last read, so before bytes still to come.
            changeFrom = 0;
            settled = false;
        }
    }
    // A change without notice between the two looks may have come anywhere.
#if defined(EXTPROC)
    const bool noticed = m_packetMode && haveBefore && (before.c_lflag & EXTPROC);
#else
    const bool noticed = false;
#endif
    if (!noticed && changeFrom) {
        changeFrom = 0;
    }

    std::vector<SimEvent> events = Parse(reads.bytes, changeFrom, now, settled);
    if (!reads.bytes.empty()) {
        m_lastByte = std::chrono::steady_clock::now();
    }
    Deliver(std::move(events), reads.bytes, m_parser.InUpload());
    return !reads.gone;
}

SimulatedCoder::Reads SimulatedCoder::ReadWaiting() {
    Reads reads;
    // Bytes held back by the last call come first.
    std::string& bytes = reads.bytes;
    bytes = std::exchange(m_heldBack, {});
    // Where the bytes of the last read begin, while the last read brought bytes. A read
    // looks for a notice before it takes the bytes, so a change and bytes written after it
    // can slip in between: those bytes may be from after the change whose notice comes next.
    // (npos while it brought none; a plain index, as GCC takes an optional here for unset.)
    constexpr std::size_t NoRead = std::string::npos;
    std::size_t lastRead = bytes.empty() ? NoRead : 0;
    std::array<char, 4096> buffer{};
    // Bounded, so that a flood cannot keep Stop() waiting.
    for (int n = 0; n < 256; ++n) {
        const ssize_t got = ::read(m_master, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            reads.complete = true;
            break;
        }
        if (got <= 0) {
            reads.gone = true; // the pseudo-terminal is gone (EIO)
            break;
        }
        std::string_view packet(buffer.data(), static_cast<std::size_t>(got));
        if (m_packetMode) {
            // A packet is either one status byte or TIOCPKT_DATA followed by data.
            const auto status = static_cast<unsigned char>(packet[0]);
            packet.remove_prefix(1);
#if defined(TIOCPKT_IOCTL)
            if (status & (TIOCPKT_IOCTL | TIOCPKT_DOSTOP | TIOCPKT_NOSTOP)) {
                const std::size_t at = lastRead != NoRead ? lastRead : bytes.size();
                reads.noticeFrom = std::min(reads.noticeFrom.value_or(at), at);
            }
#endif
        }
        lastRead = packet.empty() ? NoRead : bytes.size();
        bytes.append(packet);
    }
    if (!reads.complete && !reads.gone && lastRead != NoRead) {
        // The next call may find a notice that belongs before some of these bytes.
        m_heldBack = bytes.substr(lastRead);
        bytes.resize(lastRead);
    }
    return reads;
}

std::vector<SimEvent> SimulatedCoder::Parse(std::string_view bytes,
                                            std::optional<std::size_t> changeFrom,
                                            const SimLine& now, bool settled) {
    const std::size_t split = changeFrom.value_or(bytes.size());
    std::vector<SimEvent> events = m_parser.Feed(bytes.substr(0, split), m_line);
    if (!changeFrom) {
        return events;
    }
    const bool openAtStart = m_span.open ? m_span.recordOpenAtStart : m_parser.InUpload();
    if (now != m_line) {
        events.push_back(LineEvent(now));
        std::lock_guard lock(m_mutex);
        m_line = now;
    }
    auto rest = m_parser.Feed(bytes.substr(split), std::nullopt);
    const bool recordEnded = std::any_of(rest.begin(), rest.end(), [](const SimEvent& ev) {
        return ev.kind == SimEvent::Kind::Upload;
    });
    events.insert(events.end(), std::make_move_iterator(rest.begin()),
                  std::make_move_iterator(rest.end()));
    // The change fell somewhere from the start of the span to the last byte written
    // before it; once a read has found nothing more, every such byte has been read.
    // Cut only when the same record was open all along.
    const bool sameRecordOpen = openAtStart && !recordEnded && m_parser.InUpload();
    if (settled) {
        if (sameRecordOpen) {
            events.push_back(*m_parser.CutShort(SimEvent::Cut::LineSetAgain));
        }
        m_span = {};
    } else {
        m_span = {true, sameRecordOpen};
    }
    return events;
}

void SimulatedCoder::Deliver(std::vector<SimEvent> events, std::string_view bytes,
                             std::optional<bool> inUpload) {
    if (events.empty() && bytes.empty()) {
        return;
    }
    EventCallback callback;
    {
        // Bytes and the events they complete appear together to the waiting threads.
        std::lock_guard lock(m_mutex);
        m_received.append(bytes);
        if (inUpload) {
            m_inUpload = *inUpload;
        }
        m_events.insert(m_events.end(), events.begin(), events.end());
        callback = m_callback;
    }
    m_changed.notify_all();
    if (callback) {
        for (const auto& ev : events) {
            callback(ev);
        }
    }
}

void SimulatedCoder::StopReader() {
    if (m_reader.joinable()) {
        const char wake = 1;
        while (::write(m_wakePipe[1], &wake, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
}

void SimulatedCoder::CloseMaster() {
    StopReader();
    CloseFd(m_master);
    CloseFd(m_slaveKeeper);
    CloseFd(m_wakePipe[0]);
    CloseFd(m_wakePipe[1]);
    if (auto ev = m_parser.Finish()) {
        Deliver({std::move(*ev)}, {}, false);
    }
}

void SimulatedCoder::Stop() {
    CloseMaster();
    if (m_linkMade) {
        std::error_code ec;
        std::filesystem::remove(m_options.link, ec);
        m_linkMade = false;
    }
}
