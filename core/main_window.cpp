// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's shared logic: the panel cycle, the port toggle and the light wired
// together; each handler's body, and the port shown as it is after it.

#include "main_window.h"

#include <utility>

namespace {

// Shows the port as it is when the handler leaves, also by an exception.
class PortShownAfterwards {
public:
    explicit PortShownAfterwards(MainWindow& window) : m_window(window) {}
    ~PortShownAfterwards() { m_window.PortChanged(); }
    PortShownAfterwards(const PortShownAfterwards&) = delete;
    PortShownAfterwards& operator=(const PortShownAfterwards&) = delete;

private:
    MainWindow& m_window;
};

} // namespace

// The reason uploads stop for, read by the upload's worker before each byte.
struct MainWindow::StopReason {
    std::mutex mutex;
    std::string reason;
};

std::optional<CategoryId> CategoryOfPanel(std::string_view panel) {
    for (const CategoryControlNames& names : CategoryControls) {
        if (names.panel == panel) {
            return names.category;
        }
    }
    return std::nullopt;
}

// The cycle tells the window of a lost port and of an upload's end; the toggle and the exit
// tell it of the port opened or closed before they ask or tell the user anything.
MainWindow::MainWindow(CoderLink& link, IUploadRunner& uploads, const Controls& controls,
                       IMainView& view, IMessageBox& messages, IApplication& app)
    : m_link(link), m_view(view), m_light(controls.light, controls.timer, link.Port()),
      m_cycle(controls.categories, controls.dialog, link, uploads, messages, app,
              {.portLost = [this] { PortLost(); }, .uploadEnded = [this] { UploadEnded(); }}),
      m_connection(link, controls.toggle, messages, app, [this] { PortChanged(); }),
      m_stop(std::make_shared<StopReason>()) {
    m_link.SetStopCheck([stop = m_stop] {
        const std::lock_guard lock(stop->mutex);
        return stop->reason;
    });
    PortChanged();
}

void MainWindow::PanelClick(CategoryId category) {
    const PortShownAfterwards shown(*this);
    m_cycle.Click(category);
}

void MainWindow::Exit() {
    // A failing "#" leaves the program running with the port open.
    const PortShownAfterwards shown(*this);
    m_connection.Exit();
}

void MainWindow::Toggle(const std::string& chosenName) {
    const PortShownAfterwards shown(*this);
    m_connection.Toggle(chosenName);
}

void MainWindow::Toggle(const PortInfo& chosen) {
    if (chosen.fault && !m_link.Port().Connected()) {
        throw EUnusableAdapter(*chosen.fault);
    }
    Toggle(chosen.name);
}

bool MainWindow::CloseRequested() {
    if (m_cycle.Busy()) {
        // The upload ends within the line's time and its bounds; the window closes then,
        // without a close mark.
        m_closeAfterUpload = true;
        return false;
    }
    m_connection.WindowClosing();
    return true;
}

void MainWindow::StopUploads(std::string reason) {
    const std::lock_guard lock(m_stop->mutex);
    m_stop->reason = std::move(reason);
}

void MainWindow::PortChanged() {
    const bool connected = m_link.Port().Connected();
    // The toggle always closes the port it opened: the list cannot change under an open port.
    m_view.EnablePortList(!connected);
    m_light.Follow(connected);
    m_connection.PortClosed();
}

void MainWindow::PortLost() {
    m_connection.PortLost();
    PortChanged();
}

void MainWindow::UploadEnded() {
    PortChanged();
    if (m_closeAfterUpload) {
        m_closeAfterUpload = false;
        m_view.CloseWindow();
    }
}
