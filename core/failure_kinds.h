// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of failure the program words for its user, as the compiler checks them: every
// text switches over these without a default, so a kind added here does not build until it
// is worded in both languages (core/texts_hu.*, core/texts_en.*).
#pragma once

// What went wrong with a serial port (EComPort::Kind).
enum class PortFailureKind {
    Other,
    NotFound,         // no such device
    PermissionDenied, // the user may not open it
    InUse,            // another program holds it
    NotASerialPort,   // a plain file, /dev/null, ...
    TimedOut,         // a write did not finish within the write time-out
    DeviceGone,       // the device vanished while open
    NotOpen,          // written to while closed
};

// What was attempted on the port when it failed (EComPort::Action).
enum class PortAction {
    Open,      // opening the device
    Configure, // setting the coder's line on the device just opened
    Write,     // handing bytes to the driver
    ReadQueue, // reading the driver's count of bytes not yet sent
    Purge,     // throwing away what waits in the driver's output queue
    Drain,     // waiting for the driver to send everything written
    Close,     // closing, with the drain before it
    List,      // reading the system's list of ports (the port names that list)
};

// What the window system could not make (EWindowSystem::Subject).
enum class WindowSystemSubject {
    WindowClass, // the class the windows are made of cannot be registered
    Window,      // a window
    Control,     // a control inside a window
    OpenDialog,  // the open dialog
};
