// SPDX-License-Identifier: GPL-3.0-or-later
// The port list: the device named in the drop-down, and the system's ports read again when
// the list is opened.

#include "controls/com_combo_box.h"

#include "core/texts_hu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>
#include <vector>

class TestPortList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingListsPortsPluggedInSince();
    void chosenPortThatVanishedStaysChosen();
    void nothingChosenStaysSo();
    void dropDownNamesTheDeviceAndTheBoxThePort();
    void adapterWithoutAPortIsListedByItsState();

private:
    QStringList Paths() const {
        QStringList paths;
        for (int i = 0; i < m_combo->count(); ++i) {
            paths << m_combo->itemData(i).toString();
        }
        return paths;
    }
    void Open() {
        m_combo->showPopup();
        QVERIFY(m_combo->view()->isVisible());
        m_combo->hidePopup();
    }

    std::vector<PortInfo> m_ports;
    std::unique_ptr<QWidget> m_window;
    TComComboBox* m_combo = nullptr;
};

void TestPortList::init() {
    m_ports = {{"ttyUSB1", "FT232R USB UART"}, {"ttyS0", ""}};
    m_window = std::make_unique<QWidget>();
    m_combo = new TComComboBox(m_window.get());
    m_combo->SetPortSource([this] { return m_ports; });
    m_combo->AppendPorts({"/tmp/coder", "/dev/pts/7"});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(Paths(), (QStringList{"ttyS0", "ttyUSB1", "/tmp/coder", "/dev/pts/7"}));
}

void TestPortList::cleanup() {
    m_window.reset();
}

void TestPortList::openingListsPortsPluggedInSince() {
    QVERIFY(m_combo->Select("ttyUSB1"));
    QSignalSpy changed(m_combo, &QComboBox::currentTextChanged);

    // Plugged in after start: sorted in by name without regard to case, before the ports
    // added by path.
    m_ports.push_back({"ttyACM0", "Arduino"});
    m_ports.push_back({"TTYusb0", ""});
    QCOMPARE(m_combo->count(), 4); // nothing is read until the list is opened
    Open();
    QCOMPARE(Paths(),
             (QStringList{"ttyACM0", "ttyS0", "TTYusb0", "ttyUSB1", "/tmp/coder", "/dev/pts/7"}));
    QCOMPARE(m_combo->Text(), std::string("ttyUSB1"));
    QCOMPARE(m_combo->currentText(), QStringLiteral("ttyUSB1"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_combo->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("ttyACM0: Arduino"));

    // A port added by path stays chosen too, and last.
    QVERIFY(m_combo->Select("/dev/pts/7"));
    m_ports.erase(m_ports.begin()); // ttyUSB1 pulled out
    Open();
    QCOMPARE(Paths(), (QStringList{"ttyACM0", "ttyS0", "TTYusb0", "/tmp/coder", "/dev/pts/7"}));
    QCOMPARE(m_combo->Text(), std::string("/dev/pts/7"));
    QCOMPARE(m_combo->currentText(), QStringLiteral("pts/7"));
}

void TestPortList::chosenPortThatVanishedStaysChosen() {
    QVERIFY(m_combo->Select("ttyUSB1"));
    m_ports = {{"ttyS1", ""}, {"ttyS0", ""}};
    Open();
    // The open port's name is kept, in its sorted place; the unchosen one that went is gone.
    QCOMPARE(Paths(), (QStringList{"ttyS0", "ttyS1", "ttyUSB1", "/tmp/coder", "/dev/pts/7"}));
    QCOMPARE(m_combo->Text(), std::string("ttyUSB1"));
    QCOMPARE(m_combo->itemData(2, Qt::ToolTipRole).toString(),
             QStringLiteral("ttyUSB1: FT232R USB UART"));

    // Once another is chosen, the next opening drops it.
    QVERIFY(m_combo->Select("ttyS1"));
    Open();
    QCOMPARE(Paths(), (QStringList{"ttyS0", "ttyS1", "/tmp/coder", "/dev/pts/7"}));
    QCOMPARE(m_combo->Text(), std::string("ttyS1"));
}

void TestPortList::nothingChosenStaysSo() {
    m_combo->setCurrentIndex(-1);
    m_ports.push_back({"ttyACM0", ""});
    Open();
    QCOMPARE(Paths(), (QStringList{"ttyACM0", "ttyS0", "ttyUSB1", "/tmp/coder", "/dev/pts/7"}));
    QCOMPARE(m_combo->currentIndex(), -1);
    QCOMPARE(m_combo->Text(), std::string());
}

void TestPortList::dropDownNamesTheDeviceAndTheBoxThePort() {
    m_combo->setFixedWidth(65); // the designed width
    m_ports.push_back({"COM5", "USB Serial Port (COM5)"});
    QVERIFY(m_combo->Select("ttyUSB1"));
    Open();
    QCOMPARE(Paths(), (QStringList{"COM5", "ttyS0", "ttyUSB1", "/tmp/coder", "/dev/pts/7"}));

    const QString usb = QStringLiteral("ttyUSB1 \u2013 FT232R USB UART");
    const QStringList expected{QStringLiteral("USB Serial Port (COM5)"), QStringLiteral("ttyS0"),
                               usb, QStringLiteral("/tmp/coder"), QStringLiteral("pts/7")};
    QAbstractItemView* view = m_combo->view();
    for (int i = 0; i < m_combo->count(); ++i) {
        QCOMPARE(m_combo->itemData(i, TComComboBox::ListTextRole).toString(), expected[i]);
    }
    // The drop-down lays its entries out by the list text, and is wide enough for it...
    QStyleOptionViewItem option;
    option.initFrom(view);
    const QModelIndex usbIndex = m_combo->model()->index(2, 0);
    const int usbWidth = view->fontMetrics().horizontalAdvance(usb);
    QVERIFY(view->itemDelegate()->sizeHint(option, usbIndex).width() >= usbWidth);
    m_combo->showPopup();
    QVERIFY(view->isVisible());
    QVERIFY2(view->width() >= usbWidth, qPrintable(QString::number(view->width())));
    m_combo->hidePopup();
    // ...while the box keeps its width and shows the port's name.
    QCOMPARE(m_combo->width(), 65);
    QCOMPARE(m_combo->currentText(), QStringLiteral("ttyUSB1"));
    QCOMPARE(m_combo->Text(), std::string("ttyUSB1"));
}

void TestPortList::adapterWithoutAPortIsListedByItsState() {
    DeviceRecord device;
    device.id = "1-1:1.0";
    device.vendor = 0x1A86;
    device.product = 0x7523;
    device.state = DeviceRecord::State::NoDriver;
    const AdapterFault fault{device, true};
    m_ports.push_back({device.id, "", fault});
    Open();
    // After the system's ports, before the ports added by path.
    QCOMPARE(Paths(), (QStringList{"ttyS0", "ttyUSB1", "1-1:1.0", "/tmp/coder", "/dev/pts/7"}));
    const QString label = QString::fromStdString(AdapterListText(fault));
    QCOMPARE(label, QStringLiteral("USB-soros \u00e1talak\u00edt\u00f3 (WCH CH340) \u2013 nincs "
                                   "portja (nincs illeszt\u0151program)"));
    QCOMPARE(m_combo->itemData(2, TComComboBox::ListTextRole).toString(), label);

    // Chosen, the box shows it as listed, and the choice carries what is wrong with it.
    QVERIFY(m_combo->Select("1-1:1.0"));
    QCOMPARE(m_combo->currentText(), label);
    QVERIFY(m_combo->Chosen().fault);
    QVERIFY(*m_combo->Chosen().fault == fault);
    // Read again unchanged, it stays chosen; a port chosen instead carries none.
    Open();
    QVERIFY(m_combo->Chosen().fault == std::optional<AdapterFault>(fault));
    QVERIFY(m_combo->Select("ttyS0"));
    QVERIFY(!m_combo->Chosen().fault);
    QCOMPARE(m_combo->Chosen().name, std::string("ttyS0"));
}

QTEST_MAIN(TestPortList)
#include "tst_port_list.moc"
