// SPDX-License-Identifier: GPL-3.0-or-later
// The --demo window on Win32: the coder's events, reported on its thread, listed on the
// window's thread.

#include "demo_window.h"

#include "controls/look.h"
#include "controls/window_class.h"
#include "win32/common/text.h"
#include "win32/res/resource_ids.h"

#include "core/texts_hu.h"
#include "core/window_messages.h"

#include <algorithm>
#include <utility>

namespace {

// Lists the simulated coder's events in a window and gives the coder a port of its own. A callback
// queues each event in a mutex-guarded inbox and posts a message; the window procedure then
// empties the queue, has the log turn events into text and appends the lines. The inbox is shared
// by the callback and the window, so neither depends on the other's lifetime.
constexpr wchar_t ClassName[] = L"CtcssDemoWindow";
// Posted by the coder's thread: events wait in the window's queue.
constexpr UINT EventsWaiting = WM_APP + 1;
constexpr int DesignedWidth = 440;
constexpr int DesignedHeight = 260;
constexpr int Gap = 8;

} // namespace

std::vector<PortInfo> WithDemoPort(std::vector<PortInfo> ports) {
    ports.insert(ports.begin(), PortInfo{DemoPortName, DemoPortDescription});
    return ports;
}

std::unique_ptr<SerialDevice> TDemoComPort::OpenDevice(const std::string& name,
                                                       const LineSettings& line) {
    if (name == DemoPortName) {
        return m_coder.Open(name, line);
    }
    return TComPort::OpenDevice(name, line);
}

TDemoWindow::TDemoWindow(HINSTANCE instance, InProcessCoder& coder) : m_coder(coder) {
    RegisterWindowClass(instance, ClassName, WindowProc, 0, "demo window");
    const std::wstring title = Utf8ToWide(DemoTitle);
    // Passing `this` lets WindowProc reach the object while the constructor still runs, so
    // messages can arrive before the list exists.
    m_window = CreateWindowExW(0, ClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, DesignedWidth, DesignedHeight, nullptr, nullptr,
                               instance, this);
    if (m_window == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Window, DemoTitle,
                            SystemErrorText(GetLastError()));
    }
    // The DPI is read from the window itself, so the size can be scaled only once it has been
    // made.
    const UINT dpi = DpiOf(m_window);
    SetWindowPos(m_window, nullptr, 0, 0, Scaled(DesignedWidth, dpi), Scaled(DesignedHeight, dpi),
                 SWP_NOMOVE | SWP_NOZORDER);
    m_list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                             0, 0, 0, 0, m_window, nullptr, instance, nullptr);
    if (m_list == nullptr) {
        throw EWindowSystem(EWindowSystem::Subject::Control, "DemoList",
                            SystemErrorText(GetLastError()));
    }
    m_font = DesignedFont("MS Sans Serif", 13, false, false, dpi);
    SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    for (int size : {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CXSMICON)}) {
        if (auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM),
                                                       IMAGE_ICON, size, size, LR_SHARED))) {
            SendMessageW(m_window, WM_SETICON,
                         size == GetSystemMetrics(SM_CXICON) ? ICON_BIG : ICON_SMALL,
                         reinterpret_cast<LPARAM>(icon));
        }
    }
    Layout();

    // Set before the callback is installed: until then no other thread has the inbox, so no lock
    // is needed.
    m_inbox->window = m_window;
    coder.SetEventCallback([inbox = m_inbox](const SimEvent& event) {
        std::lock_guard lock(inbox->mutex);
        if (inbox->window != nullptr) {
            inbox->pending.push_back(event);
            // Posted under the lock: the destructor clears the handle under the same mutex before
            // destroying the window, so the handle is still good here.
            PostMessageW(inbox->window, EventsWaiting, 0, 0);
        }
    });
    Append(DemoLog::PortLine(DemoPortName));
}

TDemoWindow::~TDemoWindow() {
    {
        // From here a late event is dropped, even if the callback is already waiting for the
        // mutex.
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->window = nullptr;
    }
    m_coder.SetEventCallback({});
    if (m_window != nullptr) {
        // With the pointer cleared, the messages sent during destruction get default handling
        // instead of reaching an object that is going.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    // The list only borrows the font, so it is deleted after the window and its child have gone.
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

void TDemoWindow::ShowBeside(HWND mainWindow) {
    RECT main{};
    RECT own{};
    GetWindowRect(mainWindow, &main);
    GetWindowRect(m_window, &own);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    // Limiting the size to the work area also keeps the upper bound of the clamp below from
    // falling under its lower bound, which std::clamp requires.
    const int width = std::min<int>(own.right - own.left, work.right - work.left);
    const int height = std::min<int>(own.bottom - own.top, work.bottom - work.top);
    const int top = std::clamp<int>(main.top, work.top, work.bottom - height);
    const int mainWidth = main.right - main.left;
    int left = main.right + Gap;
    if (left + width > work.right) {
        left = main.left - Gap - width;
        if (left < work.left) {
            // Neither side has room where the main window is: where the screen is wide
            // enough for both, the pair is centred on it, else this one goes to the right
            // edge, over the main window.
            const int pair = mainWidth + Gap + width;
            // With a work area from 0 to 1920, the main window at 600 to 1400 and this one 660
            // wide, the right side would end at 2068 and the left side start at -68. The pair
            // takes 1468, so the main window moves to 226 and this one starts at 1034.
            if (pair <= work.right - work.left) {
                const int mainLeft = work.left + (work.right - work.left - pair) / 2;
                SetWindowPos(mainWindow, nullptr, mainLeft, main.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                left = mainLeft + mainWidth + Gap;
            } else {
                left = work.right - width;
            }
        }
    }
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
}

void TDemoWindow::Append(const std::string& line) {
    const std::wstring wide = Utf8ToWide(line);
    const LRESULT index =
        SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // A negative result is a list box error; otherwise scrolling to the new line keeps the latest
    // event in view.
    if (index >= 0) {
        SendMessageW(m_list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    }
}

void TDemoWindow::TakeEvents() {
    std::deque<SimEvent> events;
    {
        std::lock_guard lock(m_inbox->mutex);
        // Swapping the queue out keeps the lock short, so the coder's thread doesn't wait while
        // the list is filled. One call may take several events; the messages left over then find
        // the queue empty.
        events.swap(m_inbox->pending);
    }
    for (const SimEvent& event : events) {
        if (const auto line = m_log.Event(event)) {
            Append(*line);
        }
    }
}

void TDemoWindow::Layout() {
    RECT client{};
    GetClientRect(m_window, &client);
    const int margin = Scaled(4, DpiOf(m_window));
    // A client area smaller than the two margins gives a size of zero, not a negative one.
    MoveWindow(m_list, margin, margin, std::max(0L, client.right - 2 * margin),
               std::max(0L, client.bottom - 2 * margin), TRUE);
}

LRESULT CALLBACK TDemoWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that come before this one find no pointer and fall through to the default
    // procedure.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TDemoWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
        case EventsWaiting:
            self->TakeEvents();
            return 0;
        // The class has no background brush, so the margin around the list is filled here;
        // returning 1 reports it as erased.
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_SIZE:
            if (self->m_list != nullptr) {
                self->Layout();
            }
            return 0;
        case WM_CLOSE:
            // The coder goes on; its window only hides until the program ends.
            ShowWindow(window, SW_HIDE);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::filesystem::path ProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The returned length leaves out the terminator, so this cuts the buffer to the path alone; on
    // failure it is 0 and the folder comes out empty.
    path.resize(length);
    return std::filesystem::path(path).parent_path();
}
