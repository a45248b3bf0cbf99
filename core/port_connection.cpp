#include "port_connection.h"

#include "wire.h"

PortConnection::PortConnection(IComPort& port, ICaption& toggle, IMessageBox& messages,
                               IApplication& app)
    : m_port(port), m_toggle(toggle), m_messages(messages), m_app(app) {}

void PortConnection::Button6Click(const std::string& chosenName) {
    // The name is taken on every click. Renaming an open port reopens it under the new
    // name; if that fails the port is closed, so the toggle must offer to open it again.
    try {
        m_port.SetPort(chosenName);
    } catch (...) {
        if (!m_port.Connected()) {
            m_toggle.SetCaption(OpenCaption);
        }
        throw;
    }

    try {
        m_port.SetConnected(!m_port.Connected());
    } catch (...) {
        // A close that fails may still have closed the port: show what it really is.
        m_toggle.SetCaption(m_port.Connected() ? CloseCaption : OpenCaption);
        throw;
    }

    try {
        if (m_port.Connected()) {
            m_port.Open();
            m_toggle.SetCaption(CloseCaption);
        } else {
            // Closing: a short reopen tells the coder we are done.
            m_toggle.SetCaption(OpenCaption);
            m_port.Open();
            SendCloseMark(m_port);
            m_port.Close();
        }
    } catch (const std::exception&) {
        m_messages.MessageBox(InvalidPortText, InvalidPortCaption);
        // The toggle already reads "Megnyitás": make the port agree with it, whatever failed.
        try {
            m_port.Close();
        } catch (const std::exception&) {
            if (m_port.Connected()) {
                m_toggle.SetCaption(CloseCaption);
            }
            throw;
        }
    }
}

void PortConnection::Button5Click() {
    // A data file is only ever open inside a load, which has always finished by now.
    if (m_port.Connected()) {
        SendCloseMark(m_port);
    }
    m_port.Close();
    m_app.Terminate();
}

void PortConnection::PortClosed() {
    if (!m_port.Connected()) {
        m_toggle.SetCaption(OpenCaption);
    }
}
