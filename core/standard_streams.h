// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error that are really there before a program opens anything.
#pragma once

// A program started with a standard stream closed (">&- 2>&-", as a script or a service may
// start it) would otherwise hand that descriptor to the next file it opens: a lock file, or
// the port itself, and its messages would go into the coder. Each of descriptors 0, 1 and 2
// that is closed is opened on the null device. Called first thing in main, before any other
// file or thread. false when a closed one could not be opened: the program must then open
// nothing and end.
bool OpenStandardStreams();
