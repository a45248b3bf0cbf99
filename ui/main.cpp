// ctcss-coder: the data-update program of the CTCSS - DTMF coder.

#include "ct1.h"
#include "ctcss_version.h"
#include "info.h"
#include "vcl/application.h"
#include "vcl/com_combo_box.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>
#include <string>
#include <vector>

#ifdef CTCSS_WITH_DEMO
#include "demo_window.h"
#endif

int main(int argc, char* argv[]) {
    // Qt needs the application object before any widget is made, and as the first local it is also
    // destroyed last.
    QApplication qtApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ctcss-coder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CTCSS_VERSION));

    TApplication Application;
    Application.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Data-update program of the CTCSS - DTMF coder. Without options it "
                       "offers the system's serial ports."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Adds PATH to the port list, after the system's ports, and selects the "
                       "first one given. May be repeated."),
        QStringLiteral("PATH"));
    parser.addOption(portOption);
#ifdef CTCSS_WITH_DEMO
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Starts a simulated coder on a pseudo-terminal, selects its port and "
                       "shows what it receives in a window of its own."));
    parser.addOption(demoOption);
#endif
    // For --help, --version or an unknown option, process() ends the program itself and nothing
    // below runs. Options must therefore be added before this call.
    parser.process(qtApplication);

    try {
        std::vector<std::string> extraPorts;
#ifdef CTCSS_WITH_DEMO
        // Made before the main window, so the coder is still there when the port closes.
        std::unique_ptr<DemoWindow> demo;
        if (parser.isSet(demoOption)) {
            demo = std::make_unique<DemoWindow>();
            extraPorts.push_back(demo->PortPath());
        }
#endif
        // The demo's port is already in the list, so it stays first and is the one selected:
        // --demo with --port A and --port B gives demo, A, B.
        for (const QString& port : parser.values(portOption)) {
            extraPorts.push_back(port.toStdString());
        }

        TForm1 form1(Application);
        // Locals are destroyed in reverse order, form2 before form1, so form1's destructor must
        // not use the info window it is given next.
        TForm2 form2(Application);
        form1.SetInfoWindow(&form2);
        if (!extraPorts.empty()) {
            // Appending comes before selecting, because Select finds only names already in the
            // list.
            form1.ComComboBox1().AppendPorts(extraPorts);
            form1.ComComboBox1().Select(extraPorts.front());
        }

        form1.show();
#ifdef CTCSS_WITH_DEMO
        if (demo) {
            // The frame is known only once the main window is shown, so this follows show(). A
            // frame whose right edge is at x = 900 puts the demo window at 908, level with its
            // top.
            demo->move(form1.frameGeometry().topRight() + QPoint(8, 0));
            demo->show();
            // Showing the demo window can take the focus, so the main window asks for it back.
            form1.activateWindow();
        }
#endif
        QApplication::exec();
    } catch (const std::exception& e) {
        Application.ShowException(e);
    }
    return 0;
}
