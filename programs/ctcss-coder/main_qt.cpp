// SPDX-License-Identifier: GPL-3.0-or-later
// ctcss-coder: the data-update program of the CTCSS - DTMF coder.

#include "core/texts_en.h"
#include "core/texts_hu.h"
#include "ctcss_version.h"
#include "programs/standard_streams_posix.h"
#include "qt/serial/serial_port.h"
#include "qt/ui/controls/application.h"
#include "qt/ui/controls/com_combo_box.h"
#include "qt/ui/ct1.h"
#include "qt/ui/demo_window.h"
#include "qt/ui/info.h"
#include "qt/ui/session_end.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    QCommandLineOption port{QStringLiteral("port"), QString::fromUtf8(PortOptionHelpText),
                            QStringLiteral("PATH")};
    QCommandLineOption demo{QStringLiteral("demo"), QString::fromUtf8(DemoOptionHelpText)};

    void AddTo(QCommandLineParser& parser) const {
        parser.setApplicationDescription(QString::fromUtf8(ProgramDescriptionText));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(demo);
    }
};

void SetNames() {
    QCoreApplication::setApplicationName(QStringLiteral("ctcss-coder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CTCSS_VERSION));
}

// --help and --version need no window system; answering them before the GUI starts keeps
// them working on a machine without a display.
bool AsksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v" ||
            arg == "--version") {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything is opened: the port must not take the place of a closed standard
    // stream, or Qt's messages would go into the coder.
    if (!OpenStandardStreams()) {
        return 1;
    }
    const Options options;
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        SetNames();
        QCommandLineParser parser;
        options.AddTo(parser);
        parser.process(textOnly); // prints and exits
        return 0;
    }

    QApplication qtApplication(argc, argv);
    SetNames();
    // Qt's own texts (the file dialog, the buttons of message boxes) in the system's language,
    // where Qt has a translation for it.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }

    TApplication Application;
    Application.SetTitle(QString::fromUtf8(ProgramTitle));

    QCommandLineParser parser;
    options.AddTo(parser);
    parser.process(qtApplication);

    try {
        std::vector<std::string> extraPorts;
        // Made before the main window, so the coder is still there when the port closes.
        std::unique_ptr<TDemoWindow> demo;
        if (parser.isSet(options.demo)) {
            demo = std::make_unique<TDemoWindow>();
            extraPorts.push_back(demo->PortPath());
        }
        for (const QString& port : parser.values(options.port)) {
            extraPorts.push_back(port.toStdString());
        }

        // The port outlives the windows: closing the main window closes it only here.
        TComPort comPort1;
        TForm1 form1(Application, comPort1);
        TForm2 form2(Application);
        form1.SetInfoWindow(&form2);
        if (!extraPorts.empty()) {
            form1.ComComboBox1().AppendPorts(extraPorts);
            form1.ComComboBox1().Select(extraPorts.front());
        }

        form1.show();
        // A logout or a shutdown (SIGTERM, SIGHUP) ends the program as its title bar would,
        // never inside a record.
        const SessionEnd sessionEnd(Application, form1,
                                    [](int signal) { QCoreApplication::exit(128 + signal); });
        if (demo) {
            demo->Attach(form1, form1.OpenDialog1());
            demo->FollowPort(comPort1);
            form1.activateWindow();
        }
        return QApplication::exec();
    } catch (const std::exception& e) {
        // A start-up that failed has shown why; the caller learns it from the status too.
        Application.ShowException(e);
        return 1;
    }
}
