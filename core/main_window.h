// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's logic, written once for every front end: which panel shows which
// category, the panel cycle, the port toggle and exit button, the port's light, the input
// dropped and the close put off while an upload runs.
#pragma once

#include "categories.h"
#include "coder_link.h"
#include "com_port.h"
#include "control_interfaces.h"
#include "panel_cycle.h"
#include "port_connection.h"
#include "port_light.h"
#include "port_list.h"
#include "upload_runner.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Each category's panel and count label, by their names in the design, in CategoryId order.
struct CategoryControlNames {
    CategoryId category;
    std::string_view panel;
    std::string_view label;
};
inline constexpr auto CategoryControls = std::to_array<CategoryControlNames>({
    {CategoryId::VHF, "Panel3", "Label1"},
    {CategoryId::UHF, "Panel4", "Label2"},
    {CategoryId::RH, "Panel2", "Label3"},
    {CategoryId::DV, "Panel1", "Label4"},
});
static_assert(OneRowPerCategory(CategoryControls, &CategoryControlNames::category));

// The category whose panel is `panel` ("Panel1"), if any: for the window to bind each
// panel's click to its category as it is wired.
std::optional<CategoryId> CategoryOfPanel(std::string_view panel);

// What the logic asks of the window itself.
class IMainView {
public:
    virtual ~IMainView() = default;
    // The port list is offered only while the port is closed.
    virtual void EnablePortList(bool enabled) = 0;
    // Closes the window: a close that waited for an upload, which has ended now.
    virtual void CloseWindow() = 0;
};

class MainWindow {
public:
    struct Controls {
        // In CategoryId order (see CategoryControls).
        std::array<PanelCycle::Controls, CategoryCount> categories;
        ICaption& toggle;
        ILight& light;
        // The light's darkening.
        ITimer& timer;
        IOpenDialog& dialog;
    };

    // Talks to the coder through `link` and starts its uploads through `uploads` (a window's
    // WindowLine, or a test's own); everything given must outlive it.
    MainWindow(CoderLink& link, IUploadRunner& uploads, const Controls& controls, IMainView& view,
               IMessageBox& messages, IApplication& app);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // A click on the panel of `category`.
    void PanelClick(CategoryId category);
    // The exit button: the close mark, the port closed, the program ended.
    void Exit();
    // The port toggle: opens the port under `chosenName`, or closes an open one.
    void Toggle(const std::string& chosenName);
    // The same for the chosen entry of the port list; for an adapter that gives no port,
    // nothing is opened and EUnusableAdapter is thrown, saying what to do about it.
    void Toggle(const PortInfo& chosen);

    // While an upload runs, clicks and keys on the window's controls are dropped: not kept
    // for later, so nothing acts when it has ended either. The title bar still works.
    bool DropsInput() const { return m_cycle.Busy(); }

    // The window is asked to close (its title bar). true: it may go now. false while an
    // upload runs: the window stays until the upload has ended, then CloseWindow() closes
    // it.
    bool CloseRequested();

    // From now on an upload stops before its next byte, with `reason` (the signal that ends
    // the program) as its failure; its record is then ended like any cut record. Called from
    // the window's thread; the upload under way sees it at once.
    void StopUploads(std::string reason);

    // Whether a record is open on the port open now (see CoderLink::RecordOpenHere); asked
    // only while no upload runs.
    bool RecordOpenHere() const { return m_link.RecordOpenHere(); }

    // Shows the port as it is now: the list, the light and the toggle. Called whenever the
    // port may have opened or closed; showing the same state again changes nothing.
    void PortChanged();

    const PanelCycle& Cycle() const { return m_cycle; }
    const PortLight& Light() const { return m_light; }

private:
    void PortLost();
    void UploadEnded();

    CoderLink& m_link;
    IMainView& m_view;
    PortLight m_light;
    PanelCycle m_cycle;
    PortConnection m_connection;
    bool m_closeAfterUpload = false;
    struct StopReason;
    std::shared_ptr<StopReason> m_stop;
};
