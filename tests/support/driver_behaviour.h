// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ways a serial driver behaves that the program has to cope with, named once for every
// model of a driver the tests have: DriverPort (tests/support/driver_port.h, on the engine's
// own clock), the driver emulation beneath the real POSIX port (driver_emulation.h, given as
// its configuration text) and FakeComm beneath the real Win32 port (tests/win32/fake_comm.h).
// A new quirk is a field here, its rule here too where the models share it (a model's own
// mechanics in that model), and a row of DriverBehaviours, with the program's own rule in
// core/serial_driver.* and the drain (docs/hacking.md, "A new driver rule"); every layer's
// table test then runs the program over it.
//
// Standard library only: the Linux, sanitizer and Windows test programs all include it.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// How the driver answers for its output queue (TIOCOUTQ; ClearCommError's cbOutQue).
enum class QueueCount {
    Exact,     // the bytes not yet on the line
    Zero,      // always 0; its drain returns at once (usb-serial drivers without a count)
    NeverZero, // never below 1; its drain never returns
    Coarse,    // whole 1280-byte buffers: any byte waiting counts its whole buffer (cdc-acm)
    OverByOne, // one more than it holds, so never below 1; its drain is honest
    Negative,  // -1, the call succeeding; its drain returns at once (POSIX only)
};

// The unit of a coarse count: a byte waiting counts all of its buffer's bytes.
inline constexpr std::size_t CoarseCountUnit = 1280;

// When a Win32 driver reports EV_TXEMPTY (the other layers have no such event).
enum class TxEmpty {
    Reported, // when the queue runs empty (kept for the next wait, as serial.sys does)
    Early,    // as soon as a write is taken, while the bytes are still queued
    Never,    // takes the mask, never reports
};

// One driver: what it reports and what its drain, flush and close do.
struct DriverBehaviour {
    QueueCount count = QueueCount::Exact;
    std::size_t buffer = 4096; // bytes the driver holds before a write has to wait
    // The hardware's own buffer beyond the count (a UART's FIFO, a USB adapter's): the count,
    // the flush and (unless drainSeesHardware) the drain do not reach its bytes.
    std::size_t hardwareBuffer = 0;
    // The drain waits until the line has carried everything, the hardware's buffer too, and
    // whatever the count says (it asks the hardware whether its transmitter is empty).
    bool drainSeesHardware = false;
    bool hardwareClearedAtClose = false; // the close clears that buffer too (the 8250)
    bool flushDiscardsNothing = false;   // the bytes are in transfers already under way
    bool closeDrops = false;             // a close drops what is queued instead of waiting
    TxEmpty txEmpty = TxEmpty::Reported;
    // The name the system gives the driver; empty for one it does not name.
    std::string_view driverName = {};
    // A drain on a device that has gone ends as if everything was sent (ch341 and ftdi_sio
    // on removal); otherwise it fails.
    bool drainSentWhenGone = false;
};

// The rules below are each model's driver reading its own state: what the count says, when
// the drain ends, what a flush reaches. A model keeps the bytes its own way (on its clock,
// beneath a real port, behind Win32's calls) and asks these what its driver makes of them.

// The buffers `bytes` fill when they are packed into as few as hold them: a coarse count's
// busy buffers in a model that keeps the driver's bytes as one run (DriverPort, FakeComm).
// The emulation keeps each write in buffers of its own, as cdc-acm does, and counts those.
constexpr std::size_t PackedBuffers(std::size_t bytes) {
    return (bytes + CoarseCountUnit - 1) / CoarseCountUnit;
}

// What a driver's count (TIOCOUTQ, cbOutQue) reads while it holds `held` bytes (beyond the
// hardware's buffer, which no count reaches), `busyBuffers` of its buffers in use for them.
constexpr int ReportedCount(QueueCount count, std::size_t held, std::size_t busyBuffers) {
    switch (count) {
    case QueueCount::Exact:
        return static_cast<int>(held);
    case QueueCount::Zero:
        return 0;
    case QueueCount::NeverZero:
        return static_cast<int>(held > 0 ? held : 1);
    case QueueCount::Coarse:
        return static_cast<int>(busyBuffers * CoarseCountUnit);
    case QueueCount::OverByOne:
        return static_cast<int>(held + 1);
    case QueueCount::Negative:
        return -1;
    }
    return 0;
}
constexpr int ReportedCount(QueueCount count, std::size_t held) {
    return ReportedCount(count, held, PackedBuffers(held));
}

// Whether the driver's drain (tcdrain) has ended while it holds `held` bytes and its
// hardware `hardwareHeld` more: one that asks the hardware waits until the line has carried
// them all; otherwise it waits for its own count to read empty, so a count of 0 or -1 ends
// it at once, one that never reads 0 never, and one a byte too high once the queue is empty
// (its drain is honest).
constexpr bool DrainEnded(const DriverBehaviour& driver, std::size_t held,
                          std::size_t hardwareHeld) {
    if (driver.drainSeesHardware) {
        return held == 0 && hardwareHeld == 0;
    }
    switch (driver.count) {
    case QueueCount::Zero:
    case QueueCount::Negative:
        return true;
    case QueueCount::NeverZero:
        return false;
    case QueueCount::Exact:
    case QueueCount::Coarse:
    case QueueCount::OverByOne:
        return held == 0;
    }
    return held == 0;
}

// The bytes an output flush (tcflush, PurgeComm's PURGE_TXCLEAR) throws away of the `held`
// the driver holds: all of them, or none where they are in transfers already under way. The
// hardware's buffer is beyond its reach.
constexpr std::size_t FlushedBytes(const DriverBehaviour& driver, std::size_t held) {
    return driver.flushDiscardsNothing ? 0 : held;
}

// Which models can show a behaviour.
enum Models : unsigned {
    OnDriverPort = 1u << 0,
    OnEmulation = 1u << 1,
    OnFakeComm = 1u << 2,
    OnEvery = OnDriverPort | OnEmulation | OnFakeComm,
};

// A named driver and what the program can make of it on a line that never stops.
struct NamedBehaviour {
    std::string_view name;
    DriverBehaviour driver;
    unsigned models = OnEvery;
    // An upload over it is confirmed whole (the count or the drain can say so).
    bool confirms = true;
    // The count is evidence of what left: the bytes reported sent are exact, not "at most".
    bool counts = true;

    // A stalled line shows in the count or in the drain; otherwise only the clock speaks,
    // and it cannot see one.
    constexpr bool ShowsAStall() const { return counts || driver.drainSeesHardware; }
    // After an upload failed on a line that goes on, a record may be ended twice: no count
    // says whether its start mark or its "$" has left, or the flush does not reach every
    // byte, so the program ends a record it cannot prove unopened (a "$" outside a record is
    // the safe side).
    constexpr bool RecordEndInDoubt() const {
        return !confirms || driver.flushDiscardsNothing || driver.hardwareBuffer > 0;
    }
};

inline constexpr DriverBehaviour ExactDriver{};

// Every behaviour met so far: the real drivers as the virtual machine showed them
// (docs/kernel-drivers.md), and the ones known from documentation only.
inline constexpr std::array DriverBehaviours{
    NamedBehaviour{"exact count", ExactDriver},
    NamedBehaviour{"count always 0", {.count = QueueCount::Zero}, OnEvery, true, false},
    NamedBehaviour{"count always 0, close drops",
                   {.count = QueueCount::Zero, .closeDrops = true},
                   OnEvery,
                   true,
                   false},
    NamedBehaviour{"count never reaches 0", {.count = QueueCount::NeverZero}, OnEvery, false},
    NamedBehaviour{"count in whole buffers", {.count = QueueCount::Coarse}},
    NamedBehaviour{"count one too high", {.count = QueueCount::OverByOne}},
    NamedBehaviour{"count -1",
                   {.count = QueueCount::Negative, .closeDrops = true},
                   OnDriverPort | OnEmulation,
                   true,
                   false},
    NamedBehaviour{"count always 0, drain waits for the line",
                   {.count = QueueCount::Zero, .drainSeesHardware = true},
                   OnDriverPort | OnEmulation,
                   true,
                   false},
    NamedBehaviour{"256-byte driver buffer", {.buffer = 256}},
    NamedBehaviour{"1-byte driver buffer", {.buffer = 1}, OnDriverPort | OnFakeComm},
    NamedBehaviour{"close drops", {.closeDrops = true}},
    NamedBehaviour{"EV_TXEMPTY early", {.txEmpty = TxEmpty::Early}, OnFakeComm},
    NamedBehaviour{"EV_TXEMPTY never", {.txEmpty = TxEmpty::Never}, OnFakeComm},
    NamedBehaviour{"count always 0, EV_TXEMPTY early",
                   {.count = QueueCount::Zero, .txEmpty = TxEmpty::Early},
                   OnFakeComm,
                   true,
                   false},
    NamedBehaviour{"count always 0, EV_TXEMPTY never",
                   {.count = QueueCount::Zero, .txEmpty = TxEmpty::Never},
                   OnFakeComm,
                   true,
                   false},
    NamedBehaviour{"serial8250",
                   {.hardwareBuffer = 16,
                    .drainSeesHardware = true,
                    .hardwareClearedAtClose = true,
                    .driverName = "serial8250"},
                   OnDriverPort | OnEmulation},
    NamedBehaviour{"ch341",
                   {.hardwareBuffer = 64,
                    .flushDiscardsNothing = true,
                    .driverName = "ch341-uart",
                    .drainSentWhenGone = true},
                   OnDriverPort | OnEmulation},
    NamedBehaviour{"ftdi_sio",
                   {.hardwareBuffer = 128,
                    .drainSeesHardware = true,
                    .flushDiscardsNothing = true,
                    .driverName = "ftdi_sio",
                    .drainSentWhenGone = true},
                   OnDriverPort | OnEmulation},
    NamedBehaviour{
        "cdc_acm",
        {.count = QueueCount::Coarse, .flushDiscardsNothing = true, .driverName = "cdc_acm"},
        OnEvery},
};

// The row named `name`; std::out_of_range for a name the table does not have.
inline const NamedBehaviour& Behaviour(std::string_view name) {
    for (const NamedBehaviour& row : DriverBehaviours) {
        if (row.name == name) {
            return row;
        }
    }
    throw std::out_of_range("no driver behaviour is named \"" + std::string(name) + "\"");
}
