// SPDX-License-Identifier: GPL-3.0-or-later
// Registration of the pictures and icons compiled into the Qt program.

#include "resources.h"

#include <QtGlobal>

// The resource file is compiled into a static library, whose registration the linker would
// drop unless something refers to it.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

void InitResources() {
    static const bool registered = (RegisterResources(), true);
    (void)registered;
}
