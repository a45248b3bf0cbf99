// SPDX-License-Identifier: GPL-3.0-or-later
// The category panels' cycle: a click loads or uploads, the panels and labels follow the
// upload on the window's thread, and a failed upload is shown with its panel still showing it.

#include "panel_cycle.h"

#include "wire.h"

#include <string>
#include <utility>

std::string CountCaption(std::int32_t dataCount) {
    return std::to_string(dataCount - 1);
}

PanelCycle::PanelCycle(std::array<Controls, CategoryCount> controls, IOpenDialog& dialog,
                       CoderLink& link, IUploadRunner& uploads, IMessageBox& messages,
                       IApplication& app, PanelCycleHandlers handlers)
    : m_controls(controls), m_dialog(dialog), m_link(link), m_uploads(uploads),
      m_messages(messages), m_app(app), m_handlers(std::move(handlers)) {}

void PanelCycle::Click(CategoryId category) {
    if (Busy()) {
        return;
    }
    if (m_state.LoadedFlag(category) == 0) {
        Load(category);
    } else if (!m_link.Port().Connected()) {
        m_messages.MessageBox(NotOpenText, NotOpenCaption);
    } else {
        Upload(category);
    }
}

PanelCycle::State PanelCycle::StateOf(CategoryId category) const {
    if (m_state.LoadedFlag(category) == 0) {
        return State::Idle;
    }
    return m_uploading == category || m_failed == category ? State::Uploading : State::Ready;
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

    const Controls& c = ControlsOf(category);
    m_state.LoadedFlag(category) = 1;
    c.panel->SetColor(ReadyColor);
    c.panel->SetCaption(ReadyCaption);
    c.label->SetCaption(CountCaption(m_state.DataCount));
    c.label->SetVisible(true);
    c.label->Repaint();
    SetOthersEnabled(category, false);
}

void PanelCycle::Upload(CategoryId category) {
    const Controls& c = ControlsOf(category);
    const bool retry = m_failed == category;
    m_uploading = category;
    m_failed.reset();
    c.panel->SetColor(UploadingColor);
    c.panel->SetCaption(UploadingCaption);
    c.panel->Repaint();

    std::string bytes = UploadBytes(category, m_state);
    if (retry) {
        // The count starts over with the file's own count, as at the first upload: the
        // last attempt's number says nothing about this one. The bytes are the start mark,
        // then the file's stored bytes.
        c.label->SetCaption(CountCaption(static_cast<std::int32_t>(bytes.size()) - 1));
        c.label->Repaint();
    }
    m_state.DataCount = 0;
    m_uploads.Start(
        std::move(bytes),
        [this, category](std::size_t left, std::size_t) { Progress(category, left); },
        [this, category](const UploadOutcome& outcome) { Finished(category, outcome); });
}

void PanelCycle::Progress(CategoryId category, std::size_t left) {
    // `left` counts the start mark too. The label shows the index of the last data byte
    // that went out, and keeps the loaded count until the first data byte has gone.
    if (left < 2 || static_cast<std::int32_t>(left - 1) == m_state.DataCount) {
        return;
    }
    m_state.DataCount = static_cast<std::int32_t>(left - 1);
    const Controls& c = ControlsOf(category);
    c.label->SetCaption(CountCaption(m_state.DataCount));
    c.label->Repaint();
}

void PanelCycle::Finished(CategoryId category, const UploadOutcome& outcome) {
    Progress(category, outcome.left.counted);
    m_uploading.reset();
    const Controls& c = ControlsOf(category);
    if (!outcome.ok && outcome.left.counted < 2) {
        // No data byte left: the label must not keep the loaded count, which is the figure
        // a finished upload ends on.
        m_state.DataCount = 0;
        c.label->SetCaption("0");
        c.label->Repaint();
    }
    if (outcome.ok) {
        m_state.LoadedFlag(category) = 0;
        c.panel->SetColor(clGray);
        c.panel->SetCaption(std::string(CategoryOf(category).resetCaption));
        c.label->SetVisible(false);
        SetOthersEnabled(category, true);
    } else {
        // The upload look stays, the file stays loaded and the other panels stay locked; the
        // next click starts over from the start mark.
        m_failed = category;
        // A stop was asked for by the program's end, which says so itself.
        if (outcome.error && !outcome.stopped) {
            // A vanished device: close the port first, so the window shows it closed while
            // the error is on screen.
            if (outcome.error->kind() == EComPort::Kind::DeviceGone && m_handlers.portLost) {
                m_handlers.portLost();
            }
            m_app.ShowException(*outcome.error);
        }
    }
    if (m_handlers.uploadEnded) {
        m_handlers.uploadEnded();
    }
}

void PanelCycle::SetOthersEnabled(CategoryId category, bool enabled) {
    for (const DataCategory& other : Categories) {
        if (other.id != category) {
            ControlsOf(other.id).panel->SetEnabled(enabled);
        }
    }
}
