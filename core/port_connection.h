#pragma once

#include "com_port.h"
#include "core/controls.h"

#include <string>

// The port toggle button and the exit button.
class PortConnection {
public:
    PortConnection(IComPort& port, ICaption& toggle, IMessageBox& messages, IApplication& app);

    // Opens a closed port under `chosenName`, or closes an open one and says "#" to the
    // coder on the way. Opening failures leave by EComPort.
    void Button6Click(const std::string& chosenName);

    // Sends "#" when the port is open, closes it and ends the program.
    void Button5Click();

    // The port has closed; when that happened outside the toggle (its device vanished), the
    // toggle must offer to open it again.
    void PortClosed();

private:
    IComPort& m_port;
    ICaption& m_toggle;
    IMessageBox& m_messages;
    IApplication& m_app;
};

inline constexpr const char* OpenCaption = "Megnyit\u00e1s";
inline constexpr const char* CloseCaption = "Bez\u00e1r\u00e1s";
inline constexpr const char* InvalidPortText = "   \u00c9rv\u00e9nytelen ComPort";
inline constexpr const char* InvalidPortCaption = "Megnyit\u00e1si hiba";
