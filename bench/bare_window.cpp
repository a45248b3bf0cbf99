// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt Widgets window, built like the program: the yardstick for its start-up time
// and memory. With --label it shows one line of text as well, which costs what any window
// with text pays once: loading the system's font configuration.

#include "first_expose.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QuitOnFirstExpose quit;
    QWidget window;
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        auto* label = new QLabel(QStringLiteral("CTCSS - DTMF coder"), &window);
        label->move(20, 20);
    }
    window.show();
    return QApplication::exec();
}
