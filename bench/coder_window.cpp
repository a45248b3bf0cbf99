// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up as ctcss-coder does it (application object, both windows, the
// port list filled from the system, the main window shown), ended at its first shown window.

#include "first_expose.h"

#include "controls/application.h"
#include "ct1.h"
#include "info.h"
#include "qt/serial/serial_port.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    TApplication Application;
    Application.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));
    QuitOnFirstExpose quit;
    try {
        TComPort comPort1;
        TForm1 form1(Application, comPort1);
        TForm2 form2(Application);
        form1.SetInfoWindow(&form2);
        form1.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "coder_window: %s\n", e.what());
        return 1;
    }
}
