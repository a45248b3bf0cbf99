// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// --demo on Win32: the simulated coder inside the program behind a port of its own, and the
// small window that lists what it receives; the twin of qt/ui/demo_window.h.

#include "core/port_list.h"
#include "sim/demo_log.h"
#include "sim/in_process_coder.h"
#include "win32/serial/serial_port.h"

#include <windows.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The name the demo's port is listed and opened by. Windows names its serial ports COMn, so
// no real port can be taken for it.
inline constexpr const char* DemoPortName = "DEMO";

// The system's ports with the demo's port first, named in the drop-down as what it is.
std::vector<PortInfo> WithDemoPort(std::vector<PortInfo> ports);

// The program's port in the demo: the demo's name reaches the coder inside the program,
// every other name the system's port of that name.
class TDemoComPort : public TComPort {
public:
    explicit TDemoComPort(InProcessCoder& coder) : m_coder(coder) {}

protected:
    std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                             const LineSettings& line) override;

private:
    InProcessCoder& m_coder;
};

// The demo's window: a list of the coder's events (uploads, close marks, the line settings,
// the port's close), filled on the window's thread. The coder reports on a thread of its
// own; the window must be made before the coder's first event and outlive its last.
class TDemoWindow {
public:
    TDemoWindow(HINSTANCE instance, InProcessCoder& coder);
    ~TDemoWindow();
    TDemoWindow(const TDemoWindow&) = delete;
    TDemoWindow& operator=(const TDemoWindow&) = delete;

    HWND Handle() const { return m_window; }

    // Shows the window beside `mainWindow` where the screen has room.
    void ShowBeside(HWND mainWindow);

    // The program's port has opened (true) or closed (false). On the window's thread.
    void PortOpened(bool open) { m_log.PortOpened(open); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Append(const std::string& line);
    // Lists the events the coder has reported since the last call.
    void TakeEvents();
    void Layout();

    // What the coder's thread hands over; it outlives the window, so an event that comes
    // while the window goes finds no window rather than a dangling one.
    struct Inbox {
        std::mutex mutex;
        HWND window = nullptr;
        std::deque<SimEvent> pending; // reported by the coder, not yet listed
    };

    InProcessCoder& m_coder;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    HFONT m_font = nullptr;
    DemoLog m_log;
    std::shared_ptr<Inbox> m_inbox = std::make_shared<Inbox>();
};

// The folder the open dialog starts in during the demo: the program's own, where the
// installer puts the sample data files.
std::filesystem::path ProgramFolder();
