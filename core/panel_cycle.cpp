#include "panel_cycle.h"

#include "core/com_port.h"
#include "core/wire.h"

#include <string>

PanelCycle::PanelCycle(std::array<Controls, CategoryCount> controls, IOpenDialog& dialog,
                       IComPort& port, IMessageBox& messages)
    : m_controls(controls), m_dialog(dialog), m_port(port), m_messages(messages) {}

void PanelCycle::Click(CategoryId category) {
    if (m_state.LoadedFlag(category) == 0) {
        Load(category);
    } else if (!m_port.Connected()) {
        m_messages.MessageBox(NotOpenText, NotOpenCaption);
    } else {
        Upload(category);
    }
}

PanelCycle::State PanelCycle::StateOf(CategoryId category) const {
    if (m_state.LoadedFlag(category) == 0) {
        return State::Idle;
    }
    return m_uploading[static_cast<std::size_t>(category)] ? State::Uploading : State::Ready;
}

void PanelCycle::Load(CategoryId category) {
    const LoadResult result = LoadCategory(category, m_dialog, m_state);
    if (result.status == LoadStatus::Cancelled) {
        return;
    }
    if (!result.ok()) {
        m_messages.MessageBox(LoadErrorText(result), LoadErrorCaption);
        return;
    }

    const Controls& c = m_controls[static_cast<std::size_t>(category)];
    m_state.LoadedFlag(category) = 1;
    c.panel->SetColor(ReadyColor);
    c.panel->SetCaption(ReadyCaption);
    c.label->SetCaption(std::to_string(m_state.DataCount - 1));
    c.label->SetVisible(true);
    c.label->Repaint();
    SetOthersEnabled(category, false);
}

void PanelCycle::Upload(CategoryId category) {
    const std::size_t index = static_cast<std::size_t>(category);
    const Controls& c = m_controls[index];

    m_uploading[index] = true;
    c.panel->SetColor(UploadingColor);
    c.panel->SetCaption(UploadingCaption);
    c.panel->Repaint();

    // A failing write leaves from here with the upload look kept; the flag stays set, so
    // the next click starts over from the start mark.
    m_state.DataCount = 0;
    SendByte(m_port, StartMark(category));
    char sent = 0;
    do {
        sent = m_state.DataBuffer[static_cast<std::size_t>(m_state.DataCount)];
        SendByte(m_port, sent);
        ++m_state.DataCount;
        c.label->SetCaption(std::to_string(m_state.DataCount - 1));
        c.label->Repaint();
    } while (sent != DataTerminator && m_state.DataCount < DataBufferSize);

    m_uploading[index] = false;
    m_state.LoadedFlag(category) = 0;
    c.panel->SetColor(clGray);
    c.panel->SetCaption(std::string(CategoryOf(category).resetCaption));
    c.label->SetVisible(false);
    SetOthersEnabled(category, true);
}

void PanelCycle::SetOthersEnabled(CategoryId category, bool enabled) {
    for (const DataCategory& other : Categories) {
        if (other.id != category) {
            m_controls[static_cast<std::size_t>(other.id)].panel->SetEnabled(enabled);
        }
    }
}
