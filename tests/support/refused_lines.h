// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lines no port sets (RefuseUnsupportedLine), for the platforms' tests of the open: each
// must be refused with Action::Configure before the device is set.

#include "core/line_settings.h"

#include <vector>

inline std::vector<LineSettings> RefusedLines() {
    LineSettings nineBits = CoderLine;
    nineBits.dataBits = 9;
    LineSettings threeStops = CoderLine;
    threeStops.stopBits = 3;
    LineSettings bothFlows = CoderLine;
    bothFlows.hardwareFlowControl = bothFlows.softwareFlowControl = true;
    return {nineBits, threeStops, bothFlows};
}
