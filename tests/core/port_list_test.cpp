// SPDX-License-Identifier: GPL-3.0-or-later
// The port list's order and the wording of its entries.
#include "core/port_list.h"

#include <gtest/gtest.h>

TEST(PortList, SortsNamesAsTextWithoutRegardToCase) {
    std::vector<PortInfo> ports{{"COM2", "b"}, {"ttyUSB0", ""}, {"com10", "a"},
                                {"COM1", ""},  {"ttyS0", ""},   {"COM10", "c"}};
    SortPortsByName(ports);
    std::vector<std::string> names;
    for (const auto& port : ports) {
        names.push_back(port.name);
    }
    // Equal names keep their order; descriptions travel with their names.
    EXPECT_EQ(names,
              (std::vector<std::string>{"COM1", "com10", "COM10", "COM2", "ttyS0", "ttyUSB0"}));
    EXPECT_EQ(ports[1].description, "a");
    EXPECT_EQ(ports[2].description, "c");
    EXPECT_TRUE(PortNameLess("COM1", "com10"));
    EXPECT_FALSE(PortNameLess("com10", "COM10"));
}

TEST(PortList, EntryNamesThePortAndTheDevice) {
    const struct {
        PortInfo port;
        const char* shown;
        const char* expected;
    } cases[] = {
        // Nothing known of the device: the name alone.
        {{"COM3", ""}, "COM3", "COM3"},
        {{"/dev/pts/7", ""}, "pts/7", "pts/7"},
        // Windows' own names carry the port already, as the Device Manager shows them.
        {{"COM5", "USB Serial Port (COM5)"}, "COM5", "USB Serial Port (COM5)"},
        {{"COM12", "Prolific USB-to-Serial Comm Port (COM12)"},
         "COM12",
         "Prolific USB-to-Serial Comm Port (COM12)"},
        // A name that merely starts like the port's is not the port's.
        {{"COM1", "USB Serial Port (COM10)"}, "COM1", "COM1 \u2013 USB Serial Port (COM10)"},
        {{"ttyUSB0", "FTDI FT232R USB UART"}, "ttyUSB0", "ttyUSB0 \u2013 FTDI FT232R USB UART"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortListText(c.port, c.shown), c.expected) << c.port.name;
    }
}
