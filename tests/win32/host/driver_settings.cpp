// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-driver-settings ROW: prints the driver emulation's settings for the row of the shared
// driver table named ROW, so that the end-to-end script under Wine plays the table's drivers
// by name rather than by settings written again by hand.

#include "tests/support/driver_behaviour.h"
#include "tests/support/driver_emulation.h"

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: ctcss-driver-settings ROW\n", stderr);
        return 2;
    }
    try {
        std::puts(EmulationSettings(Behaviour(argv[1]).driver).c_str());
    } catch (const std::out_of_range& error) {
        std::fprintf(stderr, "ctcss-driver-settings: %s\n", error.what());
        return 1;
    }
    return 0;
}
