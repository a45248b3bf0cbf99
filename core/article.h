// SPDX-License-Identifier: GPL-3.0-or-later
// The Hungarian article of a name, for every text that puts one before a port or a device.
#pragma once

#include <string>

// "a" or "az", the Hungarian article that goes before `name` as it is read out: as a word
// where it starts like one ("a COM5", "a serial", "az uucp"), else letter by letter ("az LPT1",
// "az rfcomm0"); capitalised for the start of a sentence.
std::string Article(const std::string& name, bool capital = false);
