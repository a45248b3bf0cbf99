// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt controls the windows are built of: their look, their events, the error display.

#include "controls/application.h"
#include "controls/button.h"
#include "controls/com_combo_box.h"
#include "controls/com_led.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/look.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "controls/timer.h"
#include "core/com_port.h"
#include "core/port_light.h"
#include "qt/serial/port_list.h"
#include "qt/serial/serial_port.h"
#include "resources.h"
#include "sim/simulated_coder.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Emits a signal on demand, to drive handlers connected through the application's guard.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int value);
};

// Records what it was asked to do, and throws what it is told to.
class Handler : public QObject {
    Q_OBJECT
public:
    std::function<void()> action;
    QList<int> values;
    void Run(int value) {
        values << value;
        if (action) {
            action();
        }
    }
};

class NamedPort : public IComPort {
public:
    explicit NamedPort(std::string name) : m_name(std::move(name)) {}
    std::string Port() const override { return m_name; }
    void SetPort(const std::string& name) override { m_name = name; }
    bool Connected() const override { return false; }
    void SetConnected(bool) override {}
    int WriteStr(std::string_view) override { return 0; }
    int OutputQueued() override { return 0; }
    void PurgeOutput() override {}
    bool WaitUntilSent(std::chrono::milliseconds) override { return true; }

private:
    std::string m_name;
};

// Pixels are compared as 8-bit RGB: palette colours may carry finer, derived channels.
QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void errorDisplayText_data();
    void errorDisplayText();
    void standardErrorDisplay();
    void messageBoxHasNoIcon();

    void nameFilter_data();
    void nameFilter();
    void openDialogScripted();

    void fonts_data();
    void fonts();
    void colours();

    void panelLook();
    void panelClicks();
    void panelDoubleClickPairsOnlyWithItsOwnPress_data();
    void panelDoubleClickPairsOnlyWithItsOwnPress();
    void heldKeyPressesButtonOnce();

    void imageStretchesPicture();

    void comboBoxSelection();
    void ledFollowsPort();
};

void TestControls::errorDisplayText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain sentence")
        << QByteArray("Port not found") << QByteArray("Port not found.");
    QTest::newRow("full stop kept") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("space") << QByteArray("ends in space ") << QByteArray("ends in space ");
    QTest::newRow("exclamation") << QByteArray("Stop!") << QByteArray("Stop!");
    QTest::newRow("parenthesis") << QByteArray("(errno 5)") << QByteArray("(errno 5)");
    QTest::newRow("comma") << QByteArray("a,") << QByteArray("a,");
    QTest::newRow("hyphen") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("slash sorts after") << QByteArray("/dev/ttyS0/") << QByteArray("/dev/ttyS0/.");
    QTest::newRow("digit") << QByteArray("error 5") << QByteArray("error 5.");
    QTest::newRow("colon") << QByteArray("reason:") << QByteArray("reason:.");
    QTest::newRow("accented letter")
        << QByteArray("Megnyit\xc3\xa1") << QByteArray("Megnyit\xc3\xa1.");
}

void TestControls::errorDisplayText() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(ErrorDisplayText(message.toStdString())), shown);
}

void TestControls::standardErrorDisplay() {
    TApplication app;
    app.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));
    QList<ShownMessage> shown;
    app.SetMessageSink([&](const ShownMessage& m) { shown << m; });

    Emitter emitter;
    Handler handler;
    Connect(app, &emitter, &Emitter::fired, &handler, &Handler::Run);

    handler.action = [] {
        throw EComPort(EComPort::Kind::NotFound, "ttyS9", EComPort::Action::Open,
                       "ttyS9 does not exist");
    };
    emit emitter.fired(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, QMessageBox::Critical);
    QCOMPARE(shown[0].caption, QStringLiteral(" CTCSS - DTMF coder"));
    QVERIFY2(shown[0].text.endsWith(QLatin1Char('.')), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QLatin1String("ttyS9")), qPrintable(shown[0].text));

    handler.action = [] { throw 42; };
    emit emitter.fired(2);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, QMessageBox::Critical);
    QVERIFY(!shown[1].text.isEmpty());

    // The program goes on: the next event reaches its handler as usual.
    handler.action = nullptr;
    emit emitter.fired(3);
    QCOMPARE(handler.values, (QList<int>{1, 2, 3}));
    QCOMPARE(shown.size(), 2);
}

void TestControls::messageBoxHasNoIcon() {
    TApplication app;
    QList<ShownMessage> shown;
    app.SetMessageSink([&](const ShownMessage& m) { shown << m; });
    app.MessageBox("   A ComPort nincs megnyitva  ", "ComPort hiba");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, QMessageBox::NoIcon);
    // Texts are shown exactly, spaces and all; no full stop is added here.
    QCOMPARE(shown[0].text, QStringLiteral("   A ComPort nincs megnyitva  "));
    QCOMPARE(shown[0].caption, QStringLiteral("ComPort hiba"));
}

void TestControls::nameFilter_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("qt");
    QTest::newRow("vhf") << "VHF files (*.vhf)|*.vhf"
                         << "VHF files (*.vhf)";
    QTest::newRow("dvs") << "DIGIT files (*.dvs)|*.dvs"
                         << "DIGIT files (*.dvs)";
    QTest::newRow("no patterns in description") << "Text|*.txt;*.log"
                                                << "Text (*.txt *.log)";
    QTest::newRow("two filters") << "A (*.a)|*.a|B|*.b"
                                 << "A (*.a);;B (*.b)";
}

void TestControls::nameFilter() {
    QFETCH(QString, design);
    QFETCH(QString, qt);
    QCOMPARE(QtNameFilter(design), qt);
}

void TestControls::openDialogScripted() {
    TOpenDialog dialog;
    QString seenFilter;
    QString seenName = QStringLiteral("unset");
    std::optional<QString> answer = QStringLiteral("/tmp/\u00e1tj\u00e1tsz\u00f3k.vhf");
    dialog.SetRunner([&](const QString& filter, const QString& name) {
        seenFilter = filter;
        seenName = name;
        return answer;
    });

    dialog.SetFilter("UHF files (*.uhf)|*.uhf");
    dialog.SetFileName({});
    QVERIFY(dialog.Execute());
    QCOMPARE(seenFilter, QStringLiteral("UHF files (*.uhf)"));
    QCOMPARE(seenName, QString());
    // The path keeps the name as the file system spells it (UTF-8 here).
    QCOMPARE(QByteArray::fromStdString(dialog.FileName().string()),
             QByteArray("/tmp/\xc3\xa1tj\xc3\xa1tsz\xc3\xb3k.vhf"));

    answer = std::nullopt;
    QVERIFY(!dialog.Execute());
    answer = QString();
    QVERIFY(!dialog.Execute());
}

void TestControls::fonts_data() {
    QTest::addColumn<QString>("designed");
    QTest::addColumn<QString>("installed");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                   << "Liberation Sans";
    QTest::newRow("MS Serif") << "MS Serif"
                              << "Liberation Serif";
    QTest::newRow("Verdana") << "Verdana"
                             << "DejaVu Sans";
}

void TestControls::fonts() {
    QFETCH(QString, designed);
    QFETCH(QString, installed);
    const QFont font = VclFont(designed, 19, true, true);
    QCOMPARE(font.pixelSize(), 19);
    QVERIFY(font.bold());
    QVERIFY(font.italic());
    // The stand-in must really be installed, or the windows' texts would not fit.
    QCOMPARE(QFontInfo(font).family(), installed);
}

void TestControls::colours() {
    // 0x00BBGGRR: red in the lowest byte.
    QCOMPARE(ToQColor(0xA06F41), QColor(0x41, 0x6F, 0xA0));
    QCOMPARE(ToQColor(0x1152D2), QColor(0xD2, 0x52, 0x11));
    QCOMPARE(NamedColor(QStringLiteral("clMaroon")), std::optional<QColor>(QColor(0x80, 0, 0)));
    QCOMPARE(NamedColor(QStringLiteral("clNavy")), std::optional<QColor>(QColor(0, 0, 0x80)));
    QVERIFY(NamedColor(QStringLiteral("clBtnFace")).has_value());
    QVERIFY(!NamedColor(QStringLiteral("clNoSuchColour")).has_value());
}

void TestControls::panelLook() {
    TPanel panel;
    panel.resize(265, 33);
    panel.setText(QStringLiteral("VHF  \u00e1tj\u00e1tsz\u00f3k"));
    QCOMPARE(panel.focusPolicy(), Qt::NoFocus);

    const QRgb light = panel.palette().color(QPalette::Active, QPalette::Light).rgb();
    const QRgb dark = panel.palette().color(QPalette::Active, QPalette::Dark).rgb();
    QVERIFY(light != dark);

    const QImage enabled = panel.grab().toImage();
    // Two raised 2-pixel bevels: highlight on the top and left, shadow on the bottom and right.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(Pixel(enabled, 100, i), light);
        QCOMPARE(Pixel(enabled, i, 16), light);
        QCOMPARE(Pixel(enabled, 100, 32 - i), dark);
        QCOMPARE(Pixel(enabled, 264 - i, 16), dark);
    }
    QCOMPARE(Pixel(enabled, 264, 0), dark); // the corners belong to the shadow
    QCOMPARE(Pixel(enabled, 0, 32), dark);
    QCOMPARE(Pixel(enabled, 5, 5), ToQColor(clGray).rgb());
    QCOMPARE(Pixel(enabled, 4, 4), ToQColor(clGray).rgb());

    // The caption is white and centred: white in the middle, none near the ends.
    auto whiteIn = [](const QImage& image, int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x) {
            for (int y = 4; y < 29; ++y) {
                count += Pixel(image, x, y) == qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        return count;
    };
    QVERIFY(whiteIn(enabled, 100, 165) > 20);
    QCOMPARE(whiteIn(enabled, 4, 30), 0);
    QCOMPARE(whiteIn(enabled, 235, 261), 0);

    // Disabled, it is drawn exactly as before.
    panel.SetEnabled(false);
    QCOMPARE(panel.grab().toImage(), enabled);

    panel.SetEnabled(true);
    panel.SetColor(ReadyColor);
    QCOMPARE(Pixel(panel.grab().toImage(), 5, 5), QColor(0x41, 0x6F, 0xA0).rgb());
    QCOMPARE(Pixel(panel.grab().toImage(), 0, 0), light);
}

void TestControls::panelClicks() {
    TPanel panel;
    panel.resize(265, 33);
    panel.show();
    QSignalSpy clicks(&panel, &TPanel::clicked);

    QTest::mouseClick(&panel, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);

    QTest::mouseClick(&panel, Qt::RightButton);
    QCOMPARE(clicks.size(), 1);

    // Released outside: no click.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(300, 10));
    QCOMPARE(clicks.size(), 1);

    // A double click as the system delivers it: press, release, double-click press, release.
    // Its second press is no click.
    const QPointF at(10, 10);
    QTest::mousePress(&panel, Qt::LeftButton, {}, at.toPoint());
    const auto pressedAt = static_cast<quint64>(QTest::lastMouseTimestamp);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, at.toPoint());
    QMouseEvent doublePress(QEvent::MouseButtonDblClick, at, panel.mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    doublePress.setTimestamp(pressedAt + 100);
    QApplication::sendEvent(&panel, &doublePress);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(clicks.size(), 2);

    panel.SetEnabled(false);
    QTest::ignoreMessage(QtWarningMsg,
                         "Mouse event \"MousePress\" not accepted by receiving widget");
    QTest::ignoreMessage(QtWarningMsg,
                         "Mouse event \"MouseRelease\" not accepted by receiving widget");
    QTest::mouseClick(&panel, Qt::LeftButton);
    QCOMPARE(clicks.size(), 2);
}

void TestControls::panelDoubleClickPairsOnlyWithItsOwnPress_data() {
    // Qt pairs presses before any event filter sees them: the first press of the pair may
    // have been dropped while an upload ran, so the panel never took it; or its click may have
    // brought up a box the user answered before pressing again.
    QTest::addColumn<bool>("tookFirstPress");
    QTest::addColumn<bool>("boxBetween");    // the first click brings up a modal box, answered
    QTest::addColumn<int>("gapInIntervals"); // from the press the panel took to the pair's second
    QTest::addColumn<int>("clicks");
    QTest::newRow("a double click of its own") << true << false << 0 << 1;
    QTest::newRow("the first press never reached it") << false << false << 0 << 1;
    QTest::newRow("its own press was too long before") << true << false << 2 << 2;
    QTest::newRow("its click's box was answered") << true << true << 0 << 2;
}

void TestControls::panelDoubleClickPairsOnlyWithItsOwnPress() {
    QFETCH(bool, tookFirstPress);
    QFETCH(bool, boxBetween);
    QFETCH(int, gapInIntervals);
    QFETCH(int, clicks);
    // In a window, as in the program: a box blocks the window, not the panel itself.
    QWidget window;
    window.resize(300, 60);
    TPanel panel(&window);
    panel.setGeometry(10, 10, 265, 33);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(&panel, &TPanel::clicked);
    int boxes = 0;
    if (boxBetween) {
        connect(&panel, &TPanel::clicked, &window, [&] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ComPort hiba"),
                            QStringLiteral("box"), QMessageBox::Ok, &window);
            // Answered as soon as it is up, as with Enter.
            QTimer::singleShot(0, &box, [&] {
                ++boxes;
                box.accept();
            });
            box.exec();
        });
    }
    const quint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const QPointF at(10, 10);
    const auto send = [&](QEvent::Type type, quint64 time) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, panel.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(&panel, &event);
    };
    quint64 time = 100000;
    if (tookFirstPress) {
        send(QEvent::MouseButtonPress, time);
        send(QEvent::MouseButtonRelease, time + 10);
    }
    QCOMPARE(boxes, boxBetween ? 1 : 0);
    // What the panel sees of the pair's second press: a double click, then its release.
    time += gapInIntervals * interval + interval / 2;
    send(QEvent::MouseButtonDblClick, time);
    send(QEvent::MouseButtonRelease, time + 10);
    QCOMPARE(clicked.size(), clicks);
}

void TestControls::heldKeyPressesButtonOnce() {
    TButton button;
    button.show();
    QSignalSpy clicks(&button, &TButton::clicked);
    const auto send = [&button](QEvent::Type type, int key, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&button, &event);
    };
    // Enter held down: one press, then the keyboard's repeats, then the release.
    send(QEvent::KeyPress, Qt::Key_Return, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyPress, Qt::Key_Return, true);
    }
    send(QEvent::KeyRelease, Qt::Key_Return, false);
    QCOMPARE(clicks.size(), 1);

    // Space held down: the repeats come as press and release pairs.
    send(QEvent::KeyPress, Qt::Key_Space, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, Qt::Key_Space, true);
        send(QEvent::KeyPress, Qt::Key_Space, true);
    }
    send(QEvent::KeyRelease, Qt::Key_Space, false);
    QCOMPARE(clicks.size(), 2);
}

void TestControls::imageStretchesPicture() {
    InitResources();
    const QString picture = QStringLiteral(":/main-background.bmp");
    TImage image;
    image.setGeometry(0, 0, 497, 313);
    image.setPicture(picture);
    image.setStretch(true);
    // A picture without transparency covers what lies beneath: Qt skips painting that.
    QVERIFY(image.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage expected =
        QImage(picture).scaled(497, 313, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(image.grab().toImage().convertToFormat(expected.format()), expected);

    // Resized, the picture is scaled anew from the file.
    image.resize(200, 100);
    QCOMPARE(image.Shown().size(), QSize(200, 100));

    // A picture that cannot be read draws nothing and covers nothing.
    TImage missing;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read the picture :/none.bmp"));
    missing.setPicture(QStringLiteral(":/none.bmp"));
    missing.setStretch(true);
    QVERIFY(!missing.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(missing.Shown().isNull());
}

void TestControls::comboBoxSelection() {
    TComComboBox combo;
    combo.SetPortSource(SystemPorts);
    const int systemCount = combo.count();
    QCOMPARE(combo.isEditable(), false);
    for (int i = 1; i < systemCount; ++i) {
        QVERIFY(combo.itemText(i - 1).compare(combo.itemText(i), Qt::CaseInsensitive) <= 0);
    }

    combo.AppendPorts({"/tmp/coder-a", "/tmp/coder-B", "/tmp/coder-a"});
    QCOMPARE(combo.count(), systemCount + 2);
    QCOMPARE(combo.itemText(systemCount), QStringLiteral("/tmp/coder-a"));
    QCOMPARE(combo.itemText(systemCount + 1), QStringLiteral("/tmp/coder-B"));

    // The port's name is found without regard to case.
    combo.SetComPort(NamedPort("/TMP/CODER-b"));
    QCOMPARE(combo.Text(), std::string("/tmp/coder-B"));

    combo.SetComPort(NamedPort("no-such-port"));
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.Text(), std::string());

    QVERIFY(combo.Select("/tmp/coder-a"));
    QCOMPARE(combo.Text(), std::string("/tmp/coder-a"));
    QVERIFY(!combo.Select("/tmp/CODER-A"));

    // A device path is shown without its folder, so it fits the narrow list, and opened whole.
    combo.AppendPorts({"/dev/pts/7"});
    QVERIFY(combo.Select("/dev/pts/7"));
    QCOMPARE(combo.currentText(), QStringLiteral("pts/7"));
    QCOMPARE(combo.Text(), std::string("/dev/pts/7"));
}

void TestControls::ledFollowsPort() {
    SimulatedCoder coder;
    try {
        coder.Start();
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    TComPort port;
    port.SetPort(coder.PortPath());
    // The light and its darkening as the main window wires them.
    TComLed led;
    TTimer darken;
    PortLight light(led, darken, port);
    port.SetConnectionListener([&light](bool connected) { light.Follow(connected); });
    QSignalSpy changes(&led, &TComLed::OnChange);
    QVERIFY(!led.Lit());

    port.Open();
    QVERIFY(led.Lit()); // at once, from within the opening
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.last().at(0).toBool(), true);

    // Closed: dark a moment later, by the light's own timer.
    port.Close();
    QVERIFY(led.Lit());
    QVERIFY(changes.wait(5000));
    QVERIFY(!led.Lit());
    QCOMPARE(changes.size(), 2);

    // A close with a short reopen and a close again (the close mark): no flicker, dark after.
    port.Open();
    changes.clear();
    port.Close();
    port.Open();
    port.Close();
    QVERIFY(led.Lit());
    QVERIFY(changes.wait(5000));
    QVERIFY(!led.Lit());
    QCOMPARE(changes.size(), 1);

    // Closed and reopened before the delay is over: the light shows what the port is, lit.
    port.Open();
    changes.clear();
    port.Close();
    port.Open();
    QTest::qWait(4 * static_cast<int>(PortLight::DarkenDelay.count()));
    QVERIFY(led.Lit());
    QCOMPARE(changes.size(), 0);
    port.Close();
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
