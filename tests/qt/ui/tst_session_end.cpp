// SPDX-License-Identifier: GPL-3.0-or-later
// The window program ended by a signal (a logout, a shutdown, a terminal's Ctrl-C), with a
// driver beneath the window that records what reached the coder: never a record cut without
// its "$", and what happened said on the way out.

#include "controls/application.h"
#include "controls/com_combo_box.h"
#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "ct1.h"
#include "session_end.h"
#include "tests/qt/ui/chosen_file.h"
#include "tests/support/driver_port.h"
#include "tests/support/letters.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const LinePort = "ttySESSION";

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void signalInsideAnUploadEndsItsRecordAndCloses_data();
    void signalInsideAnUploadEndsItsRecordAndCloses();
    void signalWithoutAnUploadClosesAsTheTitleBar();
    void aRecordThatCannotBeEndedIsSaid();

private:
    // The window over `mode`'s driver with the port open and a VHF file of 1899 data bytes
    // loaded, the signals caught.
    void Start(DriverBehaviour driver, DriverLine line = {});
    bool Said(const std::string& line) const {
        return std::find(m_said.begin(), m_said.end(), "ctcss-coder: " + line) != m_said.end();
    }
    QByteArray SaidText() const {
        std::string all;
        for (const std::string& line : m_said) {
            all += line + "\n";
        }
        return QByteArray::fromStdString(all);
    }

    std::unique_ptr<DriverPort> m_line;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<SessionEnd> m_end;
    QTemporaryDir m_dir;
    std::vector<std::string> m_said;
    bool m_ended = false;
    std::string m_data = Letters(1899);
};

void TestSessionEnd::cleanup() {
    m_end.reset();
    m_form1.reset();
    m_app.reset();
    m_line.reset();
    m_said.clear();
    m_ended = false;
}

void TestSessionEnd::Start(DriverBehaviour driver, DriverLine line) {
    m_line = std::make_unique<DriverPort>(SystemClock(), driver, line);
    m_app = std::make_unique<TApplication>();
    m_app->SetMessageSink(
        [](const ShownMessage& m) { QFAIL(qPrintable("a box before the signal: " + m.text)); });
    m_form1 = std::make_unique<TForm1>(*m_app, *m_line);
    m_form1->ComComboBox1().AppendPorts({LinePort});
    m_form1->ComComboBox1().Select(LinePort);
    m_form1->Button6Click();
    QVERIFY(m_line->Connected());

    QVERIFY(
        ChooseWrittenFile(m_form1->OpenDialog1(), m_dir, QByteArray::fromStdString(m_data + "$")));
    m_form1->PanelClick(CategoryId::VHF);
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::VHF), PanelCycle::State::Ready);
    m_form1->show();
    m_end = std::make_unique<SessionEnd>(
        *m_app, *m_form1, [this](int) { m_ended = true; },
        [this](const std::string& line) { m_said.push_back(line); });
}

void TestSessionEnd::signalInsideAnUploadEndsItsRecordAndCloses_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << SIGTERM << QStringLiteral("SIGTERM");
    QTest::newRow("SIGHUP") << SIGHUP << QStringLiteral("SIGHUP");
}

// The driver holds little, so the window is still writing when the signal comes: the upload
// stops, its record is ended with "$", no close mark follows, and the window closes.
void TestSessionEnd::signalInsideAnUploadEndsItsRecordAndCloses() {
    QFETCH(int, signal);
    QFETCH(QString, name);
    // A line a little slow (within the upload's bound) leaves more than a second to come.
    Start({.buffer = 64}, {.slowdown = 1.5});
    m_form1->PanelClick(CategoryId::VHF);
    QTRY_VERIFY_WITH_TIMEOUT(m_line->FarEnd().size() >= 100, 10000);
    QVERIFY(m_form1->Cycle().Busy());

    std::raise(signal);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);

    QVERIFY(!m_form1->isVisible());
    const std::string far = m_line->FarEnd();
    QVERIFY2(far.size() > 2 && far.size() < m_data.size() + 2, SaidText());
    QCOMPARE(far.front(), '<');
    QCOMPARE(far.back(), '$');
    QCOMPARE(far.substr(1, far.size() - 2), m_data.substr(0, far.size() - 2));
    QCOMPARE(m_said,
             (std::vector<std::string>{
                 "ctcss-coder: stopped by " + name.toStdString() +
                     "; the upload under way stops before its next byte",
                 "ctcss-coder: the vhf upload was cut short and ended with its \"$\" end mark; "
                 "send that file again"}));
}

// No upload runs: the window closes as by its title bar, without a close mark, and says why.
void TestSessionEnd::signalWithoutAnUploadClosesAsTheTitleBar() {
    Start({});
    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 5000);
    QVERIFY(!m_form1->isVisible());
    QCOMPARE(m_line->FarEnd(), std::string());
    QCOMPARE(m_said, std::vector<std::string>{"ctcss-coder: stopped by SIGTERM"});
}

// The line has stopped for good inside the upload: its "$" cannot leave. The window's message
// about the open record is said instead of shown, and nothing claims the record was ended.
void TestSessionEnd::aRecordThatCannotBeEndedIsSaid() {
    Start({.buffer = 16}, {.stallAfter = 100});
    m_form1->PanelClick(CategoryId::VHF);
    // The next write waits its time-out on the stopped line.
    QTRY_VERIFY_WITH_TIMEOUT(m_line->FarEnd().size() == 100, 10000);
    QVERIFY(m_form1->Cycle().Busy());

    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 15000);

    QCOMPARE(m_line->FarEnd(), "<" + m_data.substr(0, 99));
    QVERIFY2(Said(OpenRecordText({LinePort})), SaidText());
    for (const std::string& line : m_said) {
        QVERIFY2(line.find("ended with its") == std::string::npos, SaidText());
    }
}

QTEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
