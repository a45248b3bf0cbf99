// SPDX-License-Identifier: GPL-3.0-or-later
// --demo: where the simulated coder's window goes, the load dialog that starts in the
// folder of the sample data files, and what the window lists when the port closes.

#include "controls/application.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "core/loader.h"
#include "ct1.h"
#include "demo_window.h"
#include "qt/serial/serial_port.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void samplesFolder();
    void dialogStartsInSamplesFolder();
    void closedPortIsSaidToBeClosed();
};

void TestDemo::placement_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");

    const QSize demo(448, 290);
    const QRect wide(0, 0, 1920, 1040);
    const QRect small(0, 0, 1024, 740);
    QTest::newRow("right, level with the main window")
        << wide << QRect(100, 100, 505, 340) << demo << QRect(613, 100, 448, 290);
    QTest::newRow("right, lifted to stay above the screen's bottom")
        << wide << QRect(100, 900, 505, 340) << demo << QRect(613, 750, 448, 290);
    // The case that used to hang half off a 1024-pixel screen.
    QTest::newRow("left when the right has no room")
        << small << QRect(500, 200, 505, 340) << demo << QRect(44, 200, 448, 290);
    QTest::newRow("right edge exactly")
        << small << QRect(68, 0, 500, 340) << demo << QRect(576, 0, 448, 290);
    QTest::newRow("below when neither side has room")
        << small << QRect(300, 20, 505, 340) << demo << QRect(300, 368, 448, 290);
    QTest::newRow("below, kept off the right edge")
        << small << QRect(300, 20, 505, 340) << QSize(800, 290) << QRect(224, 368, 800, 290);
    QTest::newRow("above when below has no room")
        << small << QRect(300, 390, 505, 340) << demo << QRect(300, 92, 448, 290);
    // No side has room: the corner that covers the least of the main window.
    QTest::newRow("corner: top right")
        << QRect(0, 0, 800, 600) << QRect(40, 200, 505, 340) << demo << QRect(352, 0, 448, 290);
    QTest::newRow("corner: bottom right")
        << QRect(0, 0, 800, 600) << QRect(100, 50, 505, 340) << demo << QRect(352, 310, 448, 290);
    QTest::newRow("corner: top left, a centred window on 1024 x 768")
        << QRect(0, 0, 1024, 768) << QRect(263, 227, 505, 340) << demo << QRect(0, 0, 448, 290);
    QTest::newRow("second screen with a panel on top")
        << QRect(1920, 32, 1280, 992) << QRect(1920, 32, 505, 340) << demo
        << QRect(2433, 32, 448, 290);
    QTest::newRow("larger than the screen: cut down to it")
        << QRect(0, 0, 640, 480) << QRect(0, 0, 505, 340) << QSize(900, 700)
        << QRect(0, 0, 640, 480);
}

void TestDemo::placement() {
    QFETCH(QRect, available);
    QFETCH(QRect, main);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);

    const QRect place = PlaceBeside(available, main, size);
    QCOMPARE(place, expected);
    QVERIFY(available.contains(place));
}

void TestDemo::samplesFolder() {
    // Installed: beside bin/, in share/ctcss-coder/samples.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/ctcss-coder/samples")));
    QCOMPARE(SamplesFolder(prefix.filePath(QStringLiteral("bin"))),
             QDir(prefix.filePath(QStringLiteral("share/ctcss-coder/samples"))).canonicalPath());

    // The program in its build tree: the source tree's samples. Elsewhere, at any depth
    // (wherever the build tree is): none.
    const QString source = QDir(QStringLiteral(CTCSS_SOURCE_SAMPLES)).canonicalPath();
    QVERIFY(!source.isEmpty());
    QCOMPARE(SamplesFolder(QStringLiteral(CTCSS_PROGRAM_DIR)), source);
    QCOMPARE(SamplesFolder(prefix.path()), QString());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QString deep = elsewhere.path();
    for (int depth = 0; depth < 12; ++depth) {
        deep += QStringLiteral("/d");
        QVERIFY(QDir().mkpath(deep));
        QVERIFY2(SamplesFolder(deep).isEmpty(), qPrintable(deep));
    }
}

void TestDemo::dialogStartsInSamplesFolder() {
    std::unique_ptr<TDemoWindow> demo;
    try {
        demo = std::make_unique<TDemoWindow>();
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    TApplication app;
    QList<ShownMessage> shown;
    app.SetMessageSink([&shown](const ShownMessage& m) { shown << m; });
    TComPort comPort1;
    TForm1 form1(app, comPort1);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));

    demo->Attach(form1, form1.OpenDialog1(), QStringLiteral(CTCSS_PROGRAM_DIR));
    QVERIFY(demo->isVisible());
    QVERIFY(form1.screen()->availableGeometry().contains(demo->frameGeometry()));

    // The real file dialog, as the first click on the VHF panel opens it: it is asked for a
    // sample by its bare name, which only its starting folder can resolve.
    QString startedIn;
    bool timedOut = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        startedIn = dialog->directory().absolutePath();
        // Typed into the name box (selectFile leaves a box that has the focus alone).
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            dialog->reject();
            return;
        }
        name->setText(QStringLiteral("sample-repeaters.vhf"));
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
    });
    poll.start(20);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        timedOut = true;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    watchdog.start(30000);
    QTest::mouseClick(form1.findChild<TPanel*>(QStringLiteral("Panel3")), Qt::LeftButton);
    watchdog.stop();

    QVERIFY(!timedOut);
    QCOMPARE(startedIn, QDir(QStringLiteral(CTCSS_SOURCE_SAMPLES)).canonicalPath());
    QVERIFY(shown.isEmpty());
    // The sample is loaded: its count shows under the panel.
    LoadState state;
    QVERIFY(ReadDataFile(ToPath(startedIn + QStringLiteral("/sample-repeaters.vhf")), state).ok());
    QTRY_COMPARE_WITH_TIMEOUT(form1.findChild<TLabel*>(QStringLiteral("Label1"))->text(),
                              QString::number(state.DataCount - 1), 10000);
}

void TestDemo::closedPortIsSaidToBeClosed() {
    std::unique_ptr<TDemoWindow> demo;
    try {
        demo = std::make_unique<TDemoWindow>();
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    TApplication app;
    TComPort port;
    TForm1 form1(app, port);
    demo->FollowPort(port);
    port.SetPort(demo->PortPath());
    for (int round = 0; round < 2; ++round) {
        port.Open();
        port.WriteStr("#");
        QTRY_VERIFY_WITH_TIMEOUT(
            demo->Lines().filter(QString::fromUtf8(DemoCloseMarkText)).size() == round + 1, 5000);
        port.Close();
        QTRY_COMPARE_WITH_TIMEOUT(demo->Lines().last(), QString::fromUtf8(DemoPortClosedText),
                                  5000);
    }
    // The settings a close puts back are not listed as the coder's line: after each open,
    // the coder's line, and after each close nothing but that it is closed.
    QTest::qWait(300);
    const QStringList lines = demo->Lines();
    QCOMPARE(lines.filter(QString::fromUtf8(DemoPortClosedText)).size(), 2);
    const QStringList settings = lines.filter(QStringLiteral("vonal: "));
    QCOMPARE(settings.size(), 2);
    for (const QString& line : settings) {
        QVERIFY2(line.startsWith(QStringLiteral("vonal: 19200 8N1")), qPrintable(line));
    }
    QCOMPARE(lines.last(), QString::fromUtf8(DemoPortClosedText));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
