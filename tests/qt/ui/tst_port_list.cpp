// SPDX-License-Identifier: GPL-3.0-or-later
// The port list reads the system's ports again when it is opened.

#include "vcl/com_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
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

QTEST_MAIN(TestPortList)
#include "tst_port_list.moc"
