#pragma once

#include "categories.h"
#include "controls.h"
#include "load_state.h"
#include "loader.h"

#include <array>

class IComPort;

// The two-click cycle of the four category panels: the first click loads a data file
// into the single buffer, the second sends it to the coder. While one category holds the
// buffer, the other three panels are disabled.
class PanelCycle {
public:
    enum class State { Idle, Ready, Uploading };

    struct Controls {
        IPanel* panel;
        ILabel* label;
    };

    PanelCycle(std::array<Controls, CategoryCount> controls, IOpenDialog& dialog, IComPort& port,
               IMessageBox& messages);

    // A click on the panel of `category`. A failing write leaves by EComPort, with the
    // panel still showing the upload; the next click sends everything again.
    void Click(CategoryId category);

    State StateOf(CategoryId category) const;
    const LoadState& Data() const { return m_state; }

private:
    void Load(CategoryId category);
    void Upload(CategoryId category);
    void SetOthersEnabled(CategoryId category, bool enabled);

    std::array<Controls, CategoryCount> m_controls;
    IOpenDialog& m_dialog;
    IComPort& m_port;
    IMessageBox& m_messages;
    LoadState m_state;
    std::array<bool, CategoryCount> m_uploading{};
};

// The "not open" message of a second click while the port is closed.
inline constexpr const char* NotOpenText = "   A ComPort nincs megnyitva  ";
inline constexpr const char* NotOpenCaption = "ComPort hiba";
inline constexpr const char* ReadyCaption = " START ";
inline constexpr const char* UploadingCaption = " FELT\u00d6LT\u00c9S ";
