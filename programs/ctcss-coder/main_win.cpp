// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-coder: the data-update program of the CTCSS - DTMF coder, on Win32.

#include "forms_table.h"
#include "sim/in_process_coder.h"
#include "win32/common/system_file.h"
#include "win32/common/system_reason.h"
#include "win32/serial/port_list.h"
#include "win32/serial/serial_port.h"
#include "win32/ui/controls/application.h"
#include "win32/ui/ct1.h"
#include "win32/ui/demo_window.h"
#include "win32/ui/info.h"

#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <memory>
#include <string_view>

namespace {

// --demo: the simulated coder inside the program, its port chosen, its window shown.
bool DemoAsked() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    bool demo = false;
    for (int i = 1; args != nullptr && i < count; ++i) {
        demo = demo || std::wstring_view(args[i]) == L"--demo";
    }
    LocalFree(args);
    return demo;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // A data file that cannot be read is refused with Windows' own words for why, and one
    // that is no file (a folder, a device) before it is opened.
    UseWindowsSystemReasons();
    UseWindowsFileKinds();
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    TApplication Application(forms::Form1.title);
    try {
        const bool demo = DemoAsked();
        // Made before the port and its window, so that the coder is still there when the
        // port closes and its window when the coder reports the close.
        InProcessCoder coder;
        std::unique_ptr<TDemoWindow> demoWindow;
        if (demo) {
            demoWindow = std::make_unique<TDemoWindow>(instance, coder);
        }
        // The port outlives the windows: closing the main window closes it only here.
        const std::unique_ptr<TComPort> port =
            demo ? std::make_unique<TDemoComPort>(coder) : std::make_unique<TComPort>();
        TComPort& comPort1 = *port;
        TForm1 form1(Application, instance, comPort1,
                     [demo] { return demo ? WithDemoPort(SystemPorts()) : SystemPorts(); });
        TForm2 form2(Application, instance);
        form1.SetInfoWindow(&form2);
        Application.SetMainWindow(form1.Handle());
        if (demoWindow) {
            TDemoWindow* window = demoWindow.get();
            comPort1.SetConnectionListener([window](bool open) { window->PortOpened(open); });
            form1.ComComboBox1().Select(DemoPortName);
            form1.OpenDialog1().SetInitialDir(ProgramFolder());
        }
        form1.Show();
        if (demoWindow) {
            demoWindow->ShowBeside(form1.Handle());
        }

        MSG message;
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (form1.PreTranslate(message) || form2.PreTranslate(message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // -1: the message queue itself failed, which is no normal end.
        return got == 0 ? static_cast<int>(message.wParam) : 1;
    } catch (const std::exception& e) {
        Application.ShowException(e);
    }
    // A window that could not be made (or a failure before the loop) is no success, even
    // when the box that says so could not be shown either.
    return 1;
}
