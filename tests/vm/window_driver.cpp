// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the main window (ctcss-coder's own, on Qt's offscreen platform) over a real serial
// port inside the test machine, as a user would click it:
//
//   ctcss-vm-window PORT FILE.vhf
//
// opens the port, loads FILE into the VHF panel and clicks it to upload. When the upload
// has ended it prints "@ upload ok" or "@ upload failed", with the count shown under the
// panel and the messages the window showed, and waits for a word on standard input:
// "retry" clicks the panel again (the cut record is ended first), "close" clicks "Bezárás"
// (the close mark) and ends the program.

#include "controls/application.h"
#include "controls/com_combo_box.h"
#include "controls/label.h"
#include "core/panel_cycle.h"
#include "ct1.h"
#include "qt/serial/serial_port.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Runs the window's events until its upload has ended, 60 s at most.
bool WaitWhileBusy(TForm1& form) {
    QElapsedTimer timer;
    timer.start();
    while (form.Cycle().Busy() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return !form.Cycle().Busy();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT FILE.vhf\n", argv[0]);
        return 2;
    }
    QApplication qtApplication(argc, argv);
    const std::string port = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    TApplication application;
    int shown = 0;
    std::string lastMessage;
    application.SetMessageSink([&](const ShownMessage& m) {
        ++shown;
        lastMessage = m.text.simplified().toStdString();
    });
    TComPort comPort1;
    TForm1 form1(application, comPort1);
    form1.ComComboBox1().AppendPorts({port});
    form1.ComComboBox1().Select(port);
    form1.OpenDialog1().SetRunner(
        [file](const QString&, const QString&) { return std::optional<QString>(file); });
    form1.Button6Click();
    if (!comPort1.Connected()) {
        std::printf("@ open failed: %s\n", lastMessage.c_str());
        return 1;
    }
    form1.PanelClick(CategoryId::VHF);
    if (form1.Cycle().StateOf(CategoryId::VHF) != PanelCycle::State::Ready) {
        std::printf("@ load failed: %s\n", lastMessage.c_str());
        return 1;
    }
    const TLabel* count = form1.findChild<TLabel*>(QStringLiteral("Label1"));
    for (;;) {
        const int before = shown;
        form1.PanelClick(CategoryId::VHF);
        if (!WaitWhileBusy(form1)) {
            std::printf("@ upload did not end\n");
            return 1;
        }
        const bool ok =
            form1.Cycle().StateOf(CategoryId::VHF) == PanelCycle::State::Idle && shown == before;
        std::printf("@ upload %s count=%s messages=%d last=%s\n", ok ? "ok" : "failed",
                    count ? count->text().toStdString().c_str() : "?", shown - before,
                    shown > before ? lastMessage.c_str() : "-");
        std::fflush(stdout);
        std::string word;
        if (!std::getline(std::cin, word) || word != "retry") {
            break;
        }
    }
    form1.Button6Click();
    std::printf("@ closed messages=%d last=%s\n", shown, lastMessage.c_str());
    std::fflush(stdout);
    return 0;
}
