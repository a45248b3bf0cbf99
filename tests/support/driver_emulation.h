// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The control side of the serial driver emulation (tests/support/driver_emulation.cpp): a
// library that, loaded ahead of the C library, gives a pseudo-terminal the output side of a
// real serial driver. The code under test keeps calling write, ioctl, tcflush, tcdrain, poll
// and close on its descriptor; the emulation holds what it writes in a driver queue that
// drains to the pseudo-terminal at the line's rate, reports that queue the way the chosen
// kind of driver does, keeps DTR and RTS, and records what reached the device.
//
// Configuration: a list of key=value pairs separated by ';', given to ctcss_emu_configure()
// or, for a program that cannot call it (a Windows program under Wine), in the environment
// variable CTCSS_DRIVER_EMULATION when the library is loaded:
//
//   device=PATH       the pseudo-terminal's slave (or a link to it); required
//   count=exact       TIOCOUTQ reports the bytes still queued in the driver (the default); as
//                     the 8250, ch341 and ftdi_sio drivers did in the virtual machine (the
//                     last two count their 4 KB buffer and the packets in flight)
//   count=zero        TIOCOUTQ always reports 0, as some USB serial drivers do; tcdrain then
//                     returns at once and a close drops what is queued (from documentation
//                     only)
//   count=never_zero  TIOCOUTQ never reports less than 1; tcdrain never returns (from
//                     documentation only)
//   count=over_by_one TIOCOUTQ reports a byte more than is queued; tcdrain still returns once
//                     the queue is empty (from documentation only)
//   count=coarse      every write takes whole buffers of 1280 bytes, 16 of them; TIOCOUTQ
//                     reports the busy buffers times 1280 (cdc-acm counts whole buffers the
//                     same way, 10240 bytes each in the virtual machine)
//   count=negative    TIOCOUTQ succeeds and reports -1; tcdrain returns at once (from
//                     documentation only)
//   buffer=N          the driver's output buffer in bytes (default 4096)
//   baud=N            the line's rate, 10 bits a byte (default 19200)
//   stall_after=N     the line stops once N bytes have gone out (until told to move again)
//   trickle_ms=N      the line carries one byte every N ms
//   fifo=N            the hardware's own buffer beyond the driver's count: it takes N bytes
//                     from the driver at once and the line sends them from there; TIOCOUTQ,
//                     tcflush and tcdrain (unless drain=line) do not see them (the 8250's
//                     16-byte FIFO; the CH340's 64 and the FT232R's 128 bytes as the chips
//                     were played in the virtual machine; default 0)
//   fifo_at_close=drop  the driver's close clears that buffer too, as the 8250's shutdown
//                     clears its FIFO (in the virtual machine QEMU's UART had handed those
//                     bytes on already); by default (send) it still goes out, as an adapter's
//                     does (ch341, ftdi_sio)
//   drain=line        tcdrain waits until the line has carried every byte, the hardware's
//                     buffer included (8250 and ftdi_sio, which ask for the transmitter to
//                     be empty); default (count): until the count reads 0, as the kernel's
//                     tcdrain does where the driver cannot ask the chip (ch341)
//   flush=none        tcflush(TCOFLUSH) discards nothing, the bytes being in transfers
//                     already under way (cdc-acm, ch341, ftdi_sio); default: it discards the
//                     driver's queue (the 8250)
//   drain_when_gone=sent  a device that has gone ends a tcdrain with 0, as if all was sent
//                     (ch341, ftdi_sio on removal); default: EIO
//   close=drop        a close drops what is still queued at once (from documentation only;
//                     default: it waits until its drain would end, for at most
//                     closing_wait_ms, a signal cutting that short, then drops the rest, as
//                     cdc-acm, ch341, ftdi_sio and the 8250 did)
//   closing_wait_ms=N the close's wait, as the kernel's closing_wait (default 30000, as on
//                     every one of those drivers)
//   driver=NAME       the name the system's device tree gives the device's driver: a
//                     readlink of /sys/dev/char/MAJOR:MINOR/device/driver answers
//                     .../drivers/NAME
//   log=PATH          also appends each recorded event to this file, one a line, after the
//                     process id and the milliseconds since the emulation was configured
//   control=PATH      a file whose number, when it changes, is taken as stall_after (for a
//                     program that cannot call ctcss_emu_stall_after(), one under Wine)
//
// EmulationSettings below writes these for a driver of tests/support/driver_behaviour.h.
//
// A device removed is one whose pseudo-terminal master has gone: the line's next write
// fails, and the emulation answers as a driver of a vanished device.
//
// The line's settings (tcsetattr) are kept by the emulation and read back from it
// (tcgetattr); the line accepts every setting, parity included, which a pseudo-terminal
// alone would drop.
//
// Descriptors on the device that are open when it is configured (a test's own end) are left
// alone. Opening the device raises DTR and RTS, as the kernel does on the first open.
//
// The events, one a line: "open", "settings <baud> <bits><parity><stop> rtscts=0|1
// xonxoff=0|1", "modem SET|BIS|BIC <lines>" with the lines then raised,
// "write <taken> queued=<bytes>", "flush <bytes>", "drain begin", "drain end",
// "drain end (gone)", "drain interrupted", "close interrupted", "close dropped=<bytes>",
// "control stall_after=<n>", "gone".

#include "tests/support/driver_behaviour.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

extern "C" {

struct ctcss_emu_counts {
    long long written;     // bytes the driver took from the program
    long long transmitted; // bytes that went out on the line to the device
    long long queued;      // bytes in the driver queue now
    long long flushed;     // bytes thrown away by output flushes
    long long dropped;     // bytes dropped by closes
    int flushes;           // output flushes asked for
    int drains;            // tcdrain calls begun
    int drainsEnded;       // tcdrain calls that came back (confirmed or interrupted)
    int closes;            // closes of the device
    int dtr;               // DTR raised now (1) or not (0)
    int rts;               // RTS raised now
    long long inFifo;      // bytes in the hardware's buffer now (fifo=N)
};

// The settings the code under test last gave the line; `set` is 0 when it gave none.
struct ctcss_emu_line {
    int set;
    long baud; // 0 when the speed has no standard number; negative when input and output differ
    int dataBits;
    char parity; // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
    int stopBits;
    int rtscts;  // hardware flow control
    int xonxoff; // software flow control, either way
};

// Starts emulating (or starts again, forgetting every record). 0, or -1 with errno set.
int ctcss_emu_configure(const char* config);
// Stops emulating: the device's descriptors are passed through to the system again.
void ctcss_emu_stop(void);
// Stops the line once `transmitted` bytes in all have gone out; -1 lets it move again.
void ctcss_emu_stall_after(long long transmitted);
void ctcss_emu_get_counts(struct ctcss_emu_counts* counts);
void ctcss_emu_get_line(struct ctcss_emu_line* line);
// Copies the event log (NUL-terminated, cut to `size`) and returns its whole length.
std::size_t ctcss_emu_log(char* buffer, std::size_t size);
}

// The words of count=, for each way of counting.
inline constexpr std::array<std::pair<QueueCount, std::string_view>, 6> CountSettings{{
    {QueueCount::Exact, "exact"},
    {QueueCount::Zero, "zero"},
    {QueueCount::NeverZero, "never_zero"},
    {QueueCount::Coarse, "coarse"},
    {QueueCount::OverByOne, "over_by_one"},
    {QueueCount::Negative, "negative"},
}};

constexpr std::string_view CountSetting(QueueCount count) {
    for (const auto& [kind, word] : CountSettings) {
        if (kind == count) {
            return word;
        }
    }
    return "exact";
}

// The settings that make the emulation play `driver` (without device=): its count, its
// buffers, its drain, flush and close, and the name the system gives it.
inline std::string EmulationSettings(const DriverBehaviour& driver) {
    std::string settings = "count=" + std::string(CountSetting(driver.count)) +
                           ";buffer=" + std::to_string(driver.buffer) +
                           ";fifo=" + std::to_string(driver.hardwareBuffer);
    const auto add = [&](bool on, std::string_view setting) {
        if (on) {
            settings += ";";
            settings += setting;
        }
    };
    add(driver.drainSeesHardware, "drain=line");
    add(driver.hardwareClearedAtClose, "fifo_at_close=drop");
    add(driver.flushDiscardsNothing, "flush=none");
    add(driver.closeDrops, "close=drop");
    add(driver.drainSentWhenGone, "drain_when_gone=sent");
    if (!driver.driverName.empty()) {
        settings += ";driver=" + std::string(driver.driverName);
    }
    return settings;
}
