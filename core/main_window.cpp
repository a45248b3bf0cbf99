// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's shared logic: the wiring of the link, the runner, the panel cycle, the
// port toggle and the light; each handler's body, and the port shown as it is after it.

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

MainWindow::MainWindow(IComPort& line, ThreadedUploadRunner::PostFn post, const Controls& controls,
                       IMainView& view, IMessageBox& messages, IApplication& app)
    : m_ownLink(std::make_unique<CoderLink>(line)),
      m_ownRunner(std::make_unique<ThreadedUploadRunner>(*m_ownLink, std::move(post))),
      m_link(*m_ownLink), m_view(view), m_light(controls.light, controls.timer, m_link.Port()) {
    Wire(*m_ownRunner, controls, messages, app);
}

MainWindow::MainWindow(CoderLink& link, IUploadRunner& uploads, const Controls& controls,
                       IMainView& view, IMessageBox& messages, IApplication& app)
    : m_link(link), m_view(view), m_light(controls.light, controls.timer, m_link.Port()) {
    Wire(uploads, controls, messages, app);
}

MainWindow::~MainWindow() {
    // The worker must be done before the cycle that receives its calls goes.
    m_ownRunner.reset();
}

void MainWindow::Wire(IUploadRunner& uploads, const Controls& controls, IMessageBox& messages,
                      IApplication& app) {
    m_stop = std::make_shared<StopReason>();
    m_link.SetStopCheck([stop = m_stop] {
        const std::lock_guard lock(stop->mutex);
        return stop->reason;
    });
    m_cycle = std::make_unique<PanelCycle>(controls.categories, controls.dialog, m_link, uploads,
                                           messages, app);
    m_connection = std::make_unique<PortConnection>(m_link, controls.toggle, messages, app);
    m_cycle->SetPortLostHandler([this] {
        m_connection->PortLost();
        PortChanged();
    });
    m_cycle->SetUploadEndedHandler([this] { UploadEnded(); });
    m_connection->SetPortChangedHandler([this] { PortChanged(); });
    PortChanged();
}

void MainWindow::PanelClick(CategoryId category) {
    const PortShownAfterwards shown(*this);
    m_cycle->Click(category);
}

void MainWindow::Exit() {
    // A failing "#" leaves the program running with the port open.
    const PortShownAfterwards shown(*this);
    m_connection->Exit();
}

void MainWindow::Toggle(const std::string& chosenName) {
    const PortShownAfterwards shown(*this);
    m_connection->Toggle(chosenName);
}

void MainWindow::Toggle(const PortInfo& chosen) {
    if (chosen.fault && !m_link.Port().Connected()) {
        throw EUnusableAdapter(*chosen.fault);
    }
    Toggle(chosen.name);
}

bool MainWindow::CloseRequested() {
    if (m_cycle->Busy()) {
        // The upload ends within the line's time and its bounds; the window closes then,
        // without a close mark.
        m_closeAfterUpload = true;
        return false;
    }
    m_connection->WindowClosing();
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
    m_connection->PortClosed();
}

void MainWindow::UploadEnded() {
    PortChanged();
    if (m_closeAfterUpload) {
        m_closeAfterUpload = false;
        m_view.CloseWindow();
    }
}
