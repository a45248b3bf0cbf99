// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the line settings out of a termios structure.

#include "termios_line.h"

#include <array>
#include <utility>

// Unpacks the bit-coded words of a termios into plain numbers, letters and flags. The speed goes
// through a table since a speed code need not equal its baud rate (on Linux B9600 is 13); framing
// and hardware flow control come from c_cflag, software flow control from c_iflag.
int BaudOfSpeed(speed_t speed) {
    static constexpr std::array<std::pair<speed_t, int>, 24> Speeds{{
        {B0, 0},           {B50, 50},         {B75, 75},         {B110, 110},
        {B134, 134},       {B150, 150},       {B200, 200},       {B300, 300},
        {B600, 600},       {B1200, 1200},     {B1800, 1800},     {B2400, 2400},
        {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
        {B500000, 500000}, {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000},
    }};
    for (const auto& [code, baud] : Speeds) {
        if (code == speed) {
            return baud;
        }
    }
    return 0;
}

SimLine LineOfTermios(const termios& settings) {
    const tcflag_t c = settings.c_cflag;
    SimLine line;
    line.baudRate = BaudOfSpeed(::cfgetospeed(&settings));
    // CSIZE covers several bits, so the masked value is compared whole; CS8 lands in the default.
    switch (c & CSIZE) {
    case CS5:
        line.dataBits = 5;
        break;
    case CS6:
        line.dataBits = 6;
        break;
    case CS7:
        line.dataBits = 7;
        break;
    default:
        line.dataBits = 8;
        break;
    }
    if (c & PARENB) {
        const bool odd = c & PARODD;
        // Under CMSPAR the parity bit is constant, and PARODD picks mark over space.
        if (c & CMSPAR) {
            line.parity = odd ? 'M' : 'S';
        } else {
            line.parity = odd ? 'O' : 'E';
        }
    } else {
        line.parity = 'N';
    }
    line.stopBits = (c & CSTOPB) ? 2 : 1;
    line.rtsCts = c & CRTSCTS;
    // One direction alone, IXON or IXOFF, is enough.
    line.xonXoff = settings.c_iflag & (IXON | IXOFF);
    return line;
}
