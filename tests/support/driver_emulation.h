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
//   count=exact       TIOCOUTQ reports the bytes still queued (the default)
//   count=zero        TIOCOUTQ always reports 0, as some USB serial drivers do; tcdrain then
//                     returns at once and a close drops what is queued
//   count=coarse      every write takes whole buffers of 1280 bytes, 16 of them (cdc-acm);
//                     TIOCOUTQ reports the busy buffers times 1280
//   count=negative    TIOCOUTQ succeeds and reports -1; tcdrain returns at once
//   buffer=N          the driver's output buffer in bytes (default 4096)
//   baud=N            the line's rate, 10 bits a byte (default 19200)
//   stall_after=N     the line stops once N bytes have gone out (until told to move again)
//   trickle_ms=N      the line carries one byte every N ms
//   drain=line        tcdrain waits until the line has carried every byte, whatever the count
//                     says (default: until the count reads 0, as the kernel's tcdrain does)
//   close=drop        a close drops what is still queued at once (default: it waits while the
//                     reported count is above 0, for at most closing_wait_ms, then drops)
//   closing_wait_ms=N the close's wait, as the kernel's closing_wait (default 30000)
//   log=PATH          also appends each recorded event to this file, one a line, after the
//                     process id and the milliseconds since the emulation was configured
//   control=PATH      a file whose number, when it changes, is taken as stall_after (for a
//                     program that cannot call ctcss_emu_stall_after(), one under Wine)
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
// "drain interrupted", "close dropped=<bytes>", "control stall_after=<n>", "gone".

#include <cstddef>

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
