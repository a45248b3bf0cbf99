// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the two windows as they look at start into PNG files, for the documentation.
// Usage: ctcss-screenshots MAIN.png INFO.png

#include "ct1.h"
#include "info.h"
#include "vcl/application.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MAIN.png INFO.png\n", argv[0]);
        return 2;
    }
    TApplication application;
    application.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));
    TForm1 form1(application);
    TForm2 form2(application);
    form1.show();
    form2.show();

    bool ok = true;
    for (const auto& [window, file] : {std::pair<QWidget*, const char*>{&form1, argv[1]},
                                       std::pair<QWidget*, const char*>{&form2, argv[2]}}) {
        if (!window->grab().save(QString::fromLocal8Bit(file))) {
            std::fprintf(stderr, "cannot write %s\n", file);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
