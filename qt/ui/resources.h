// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the pictures and icons compiled into the program. Safe to call more than once.
void InitResources();
