// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The category panels' load-and-upload cycle (PanelCycle), written once for both windows
// against the controls' interfaces, with the texts the panels and its message show.

#include "categories.h"
#include "coder_link.h"
#include "control_interfaces.h"
#include "load_state.h"
#include "loader.h"
#include "texts_hu.h"
#include "upload_runner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a category's count label says for `dataCount` (LoadState::DataCount): after a load,
// the number of data bytes before the "$"; while an upload runs, the index of the last data
// byte that has gone out.
std::string CountCaption(std::int32_t dataCount);

// What the panel cycle tells the window; either may be left empty.
struct PanelCycleHandlers {
    // An upload failed because the port's device has gone, after the failure has been shown;
    // the window closes the port there.
    std::function<void()> portLost{};
    // An upload has ended, successfully or not, once the panels show it.
    std::function<void()> uploadEnded{};
};

// The two-click cycle of the four category panels: the first click loads a data file
// into the single buffer, the second sends it to the coder. While one category holds the
// buffer, the other three panels are disabled.
//
// The upload itself runs on the runner's worker; the panel shows " FELTÖLTÉS " and the
// count follows the bytes that have left for the line. All calls come on the window's
// thread.
class PanelCycle {
public:
    enum class State { Idle, Ready, Uploading };

    struct Controls {
        IPanel* panel;
        ILabel* label;
    };

    PanelCycle(std::array<Controls, CategoryCount> controls, IOpenDialog& dialog, CoderLink& link,
               IUploadRunner& uploads, IMessageBox& messages, IApplication& app,
               PanelCycleHandlers handlers = {});

    // A click on the panel of `category`. Ignored while an upload runs. A failed upload is
    // shown on the standard error display, with the panel still showing the upload; the
    // next click sends everything again.
    void Click(CategoryId category);

    // An upload runs: the window takes no input on its controls.
    bool Busy() const { return m_uploading.has_value(); }

    State StateOf(CategoryId category) const;
    const LoadState& Data() const { return m_state; }

private:
    void Load(CategoryId category);
    void Upload(CategoryId category);
    void Progress(CategoryId category, std::size_t left);
    void Finished(CategoryId category, const UploadOutcome& outcome);
    void SetOthersEnabled(CategoryId category, bool enabled);
    const Controls& ControlsOf(CategoryId category) const {
        return m_controls[static_cast<std::size_t>(category)];
    }

    std::array<Controls, CategoryCount> m_controls;
    IOpenDialog& m_dialog;
    CoderLink& m_link;
    IUploadRunner& m_uploads;
    IMessageBox& m_messages;
    IApplication& m_app;
    LoadState m_state;
    // The category whose upload runs now.
    std::optional<CategoryId> m_uploading;
    // The category whose last upload failed; its panel keeps the upload look.
    std::optional<CategoryId> m_failed;
    PanelCycleHandlers m_handlers;
};
