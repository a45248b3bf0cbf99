// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the two windows as they look at start into PNG files, for the documentation; and,
// with --missing-port, the error box shown when the chosen port does not exist, in the
// language of the environment (LANG), with the box's own buttons translated by Qt.
// Usage: ctcss-screenshots MAIN.png INFO.png
//        ctcss-screenshots --missing-port PORT BOX.png

#include "ct1.h"
#include "info.h"
#include "vcl/application.h"
#include "vcl/com_combo_box.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

// The box "Megnyitás" brings up for a port that is not there, grabbed as it would be shown.
int MissingPortBox(TApplication& application, const char* port, const char* file) {
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    TForm1 form1(application);
    form1.ComComboBox1().AppendPorts({port});
    form1.ComComboBox1().Select(port);
    form1.show();
    bool saved = false;
    application.SetMessageSink([&](const ShownMessage& message) {
        QMessageBox box(message.icon, message.caption, message.text, QMessageBox::Ok);
        box.show();
        QApplication::processEvents();
        saved = box.grab().save(QString::fromLocal8Bit(file));
    });
    application.Guard([&] { form1.Button6Click(); });
    if (!saved) {
        std::fprintf(stderr, "no box was shown, or %s cannot be written\n", file);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    TApplication application;
    application.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));
    if (argc == 4 && std::strcmp(argv[1], "--missing-port") == 0) {
        return MissingPortBox(application, argv[2], argv[3]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MAIN.png INFO.png\n       %s --missing-port PORT BOX.png\n",
                     argv[0], argv[0]);
        return 2;
    }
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
