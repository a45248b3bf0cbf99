// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the two windows as they look at start into PNG files, for the documentation; and,
// with --missing-port, the error box shown when the chosen port does not exist, in the
// language of the environment (LANG), with the box's own buttons translated by Qt.
// With --demo, both windows of --demo after the four samples have been uploaded to the
// simulated coder and the port closed, side by side in one picture.
// Usage: ctcss-screenshots MAIN.png INFO.png
//        ctcss-screenshots --missing-port PORT BOX.png
//        ctcss-screenshots --demo DEMO.png

#include "controls/application.h"
#include "controls/com_combo_box.h"
#include "core/categories.h"
#include "core/texts_hu.h"
#include "ct1.h"
#include "demo_window.h"
#include "info.h"
#include "qt/serial/serial_port.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The box "Megnyitás" brings up for a port that is not there, grabbed as it would be shown.
int MissingPortBox(TApplication& application, const char* port, const char* file) {
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    TComPort comPort1;
    TForm1 form1(application, comPort1);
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

bool RunUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The session the user's guide describes: open, each sample loaded and uploaded, close.
int DemoPicture(TApplication& application, const char* file) {
    auto demo = std::make_unique<TDemoWindow>();
    TComPort comPort1;
    TForm1 form1(application, comPort1);
    demo->FollowPort(comPort1);
    form1.ComComboBox1().AppendPorts({demo->PortPath()});
    form1.ComComboBox1().Select(demo->PortPath());
    form1.show();
    demo->Attach(form1, form1.OpenDialog1());
    const QString samples = form1.OpenDialog1().InitialDir();
    QString next;
    form1.OpenDialog1().SetRunner(
        [&next](const QString&, const QString&) { return std::optional<QString>(next); });
    bool failed = false;
    application.SetMessageSink([&failed](const ShownMessage& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
        failed = true;
    });

    application.Guard([&] { form1.Button6Click(); });
    // Every category's sample, in panel order.
    for (const DataCategory& row : Categories) {
        next = QDir(samples).filePath(
            QStringLiteral("sample-repeaters.") +
            QString::fromLatin1(row.extension.data(),
                                static_cast<qsizetype>(row.extension.size())));
        application.Guard([&] { form1.PanelClick(row.id); });
        application.Guard([&] { form1.PanelClick(row.id); });
        if (!RunUntil([&] { return !form1.Cycle().Busy(); })) {
            failed = true;
        }
    }
    application.Guard([&] { form1.Button6Click(); });
    if (failed || !RunUntil([&] {
            const QStringList lines = demo->Lines();
            return lines.size() > 2 && lines.last() == QString::fromUtf8(DemoPortClosedText);
        })) {
        std::fprintf(stderr, "the demo session did not end as the guide says: %s\n",
                     qPrintable(demo->Lines().join(QStringLiteral(" | "))));
        return 1;
    }
    // The LED goes dark a moment after the close.
    RunUntil([] { return false; }, 500);
    const QPixmap main = form1.grab();
    const QPixmap side = demo->grab();
    constexpr int gap = 8;
    QPixmap both(main.width() + gap + side.width(), std::max(main.height(), side.height()));
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width() + gap, 0, side);
    painter.end();
    if (!both.save(QString::fromLocal8Bit(file))) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    TApplication application;
    application.SetTitle(QString::fromUtf8(ProgramTitle));
    if (argc == 4 && std::strcmp(argv[1], "--missing-port") == 0) {
        return MissingPortBox(application, argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--demo") == 0) {
        return DemoPicture(application, argv[2]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MAIN.png INFO.png\n       %s --missing-port PORT BOX.png\n",
                     argv[0], argv[0]);
        return 2;
    }
    TComPort comPort1;
    TForm1 form1(application, comPort1);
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
