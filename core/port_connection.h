// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port toggle and the exit button (PortConnection), written once for both windows, with
// the texts they show. The name is what both decide: whether the program is connected to
// the port, and what the coder is told ("#") before it lets go of it.

#include "coder_link.h"
#include "com_port.h"
#include "control_interfaces.h"
#include "texts_hu.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The port toggle button and the exit button.
class PortConnection {
public:
    // `portChanged` (may be empty) is called as soon as the toggle or the exit has opened or
    // closed the port, before the user is asked or told anything: the window shows the port
    // as it is while the question or the message is up.
    PortConnection(CoderLink& link, ICaption& toggle, IMessageBox& messages, IApplication& app,
                   std::function<void()> portChanged = {});

    // Opens a closed port under `chosenName`; when a record is open on another device, asks
    // the user whether the coder now on this port is that coder (see OpenRecordQuestion).
    // Closes an open port, whatever name is chosen now: the "#" goes out on it, the driver's
    // queue is given time to empty, and the port closes. A failed opening throws EComPort.
    void Toggle(const std::string& chosenName);

    // Sends "#" when the port is open, closes it and ends the program. A failing "#" throws
    // EComPort, with the port still open and the program running. When a record is still
    // open on a port that is closed now, the user is told before the program ends.
    void Exit();

    // The port has closed; when that happened outside the toggle (its device vanished), the
    // toggle must offer to open it again.
    void PortClosed();

    // The port's device has gone: closes the port without a word to the coder (nothing can
    // reach it) and shows the toggle closed.
    void PortLost();

    // The window is closing by its title bar: no close mark, but a record that a failed
    // upload left open is ended with "$" where the port still takes it, so that it cannot
    // swallow what the coder hears next. A record that stays open is told in a message box
    // before the window goes. Never throws: the program is ending.
    void WindowClosing();

private:
    // The program ends: says which ports' coders may still be inside a record.
    void TellOpenRecords();
    // The port has just opened: a record open on another device may be the coder's now on
    // this one, which only the user knows.
    void AskAboutOpenRecords();
    void PortChanged();

    CoderLink& m_link; // and through it the port
    ICaption& m_toggle;
    IMessageBox& m_messages;
    IApplication& m_app;
    std::function<void()> m_portChanged;
};
