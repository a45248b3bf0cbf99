// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-coder: the data-update program of the CTCSS - DTMF coder, on Win32.

#include "forms_table.h"
#include "win32/serial/port_list.h"
#include "win32/serial/serial_port.h"
#include "win32/ui/application.h"
#include "win32/ui/ct1.h"
#include "win32/ui/info.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    TApplication Application(forms::Form1.title);
    try {
        // The port outlives the windows: closing the main window closes it only here.
        TComPort comPort1;
        TForm1 form1(Application, instance, comPort1, [] { return SystemPorts(); });
        TForm2 form2(Application, instance);
        form1.SetInfoWindow(&form2);
        Application.SetMainWindow(form1.Handle());
        form1.Show();

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (form1.PreTranslate(message) || form2.PreTranslate(message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (const std::exception& e) {
        Application.ShowException(e);
    }
    return 0;
}
