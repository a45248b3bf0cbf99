// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a line that stalls: a driver emulation beneath the window records
// what reached the coder, while the user retries, closes the port, opens it again and
// closes the window.

#include "controls/application.h"
#include "controls/button.h"
#include "controls/com_combo_box.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "ct1.h"
#include "tests/qt/ui/chosen_file.h"
#include "tests/support/driver_port.h"
#include "tests/support/letters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const char* const LinePort = "ttySTALL";

} // namespace

class TestStallingLine : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void retryWhileStalledThenClose();
    void closeWhileStalledThenReopenAndUpload();
    void titleBarCloseAfterAFailedUpload();

private:
    // The window over a driver whose line stops after `stallAfter` bytes, for `stallFor`
    // (for good when empty), with a VHF file of `dataBytes` data bytes loaded and the port
    // open.
    void Start(std::size_t stallAfter, std::optional<std::chrono::milliseconds> stallFor,
               std::size_t dataBytes);
    void UploadAndWait();
    // Waits until `d` after `since`.
    static void WaitUntil(std::chrono::steady_clock::time_point since,
                          std::chrono::milliseconds d) {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(
            since + d - std::chrono::steady_clock::now());
        if (rest.count() > 0) {
            QTest::qWait(static_cast<int>(rest.count()));
        }
    }

    template <typename T> T* Child(const char* name) {
        T* widget = m_form1->findChild<T*>(QLatin1String(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

    std::unique_ptr<DriverPort> m_line;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<TForm1> m_form1;
    QTemporaryDir m_dir;
    QList<ShownMessage> m_shown;
    std::string m_data;
};

void TestStallingLine::cleanup() {
    m_form1.reset();
    m_app.reset();
    m_line.reset();
    m_shown.clear();
}

void TestStallingLine::Start(std::size_t stallAfter,
                             std::optional<std::chrono::milliseconds> stallFor,
                             std::size_t dataBytes) {
    m_line =
        std::make_unique<DriverPort>(SystemClock(), DriverBehaviour{},
                                     DriverLine{.stallAfter = stallAfter, .stallFor = stallFor});
    m_app = std::make_unique<TApplication>();
    m_app->SetMessageSink([this](const ShownMessage& m) { m_shown << m; });
    m_form1 = std::make_unique<TForm1>(*m_app, *m_line);
    m_form1->ComComboBox1().AppendPorts({LinePort});
    m_form1->ComComboBox1().Select(LinePort);
    m_form1->Button6Click();
    QVERIFY(m_line->Connected());

    m_data = Letters(dataBytes);
    QVERIFY(
        ChooseWrittenFile(m_form1->OpenDialog1(), m_dir, QByteArray::fromStdString(m_data + "$")));
    m_form1->PanelClick(CategoryId::VHF);
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::VHF), PanelCycle::State::Ready);
}

void TestStallingLine::UploadAndWait() {
    m_form1->PanelClick(CategoryId::VHF);
    QVERIFY(m_form1->Cycle().Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 15000);
}

// The line stops inside the upload; a retry comes while it is still stopped; then it moves
// again and the user closes the port. The coder hears the cut record ended once, then the
// close mark: never "#" inside the record.
void TestStallingLine::retryWhileStalledThenClose() {
    const auto started = std::chrono::steady_clock::now();
    Start(100, 6s, 300);
    UploadAndWait();
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].icon, QMessageBox::Critical);
    const auto label = Child<TLabel>("Label1");
    QVERIFY2(label->text().toInt() <= 98, qPrintable(label->text()));

    UploadAndWait(); // the "$" of the cut record cannot leave: the upload does not start
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::VHF), PanelCycle::State::Uploading);
    // A retry that sent nothing shows that, not the file's count a finished upload ends on.
    QCOMPARE(label->text(), QStringLiteral("0"));

    WaitUntil(started, 6s + 200ms); // the line moves again
    m_form1->Button6Click();
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(Child<TButton>("Button6")->text(), Utf8(OpenCaption));
    QCOMPARE(m_line->FarEnd(), "<" + m_data.substr(0, 99) + "$#");
}

// "Bezárás" while the line stalls: the record cannot be ended and the close mark is not
// sent. The port is opened again under the same name once the line moves, and the retry
// ends the record before its start mark.
void TestStallingLine::closeWhileStalledThenReopenAndUpload() {
    const auto started = std::chrono::steady_clock::now();
    Start(100, 6s, 300);
    UploadAndWait();
    QCOMPARE(m_shown.size(), 1);

    m_form1->Button6Click();
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[1].text, Utf8(InvalidPortText));
    QVERIFY(!m_line->Connected());
    QCOMPARE(Child<TButton>("Button6")->text(), Utf8(OpenCaption));

    WaitUntil(started, 6s + 200ms); // the line moves again
    m_form1->Button6Click();
    QVERIFY(m_line->Connected());
    UploadAndWait();
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::VHF), PanelCycle::State::Idle);
    QCOMPARE(m_line->FarEnd(), "<" + m_data.substr(0, 99) + "$<" + m_data + "$");
}

// The window is closed by its title bar after an upload failed on a line that stays
// stopped: the record cannot be ended, and the user is told so before the window goes.
void TestStallingLine::titleBarCloseAfterAFailedUpload() {
    Start(50, std::nullopt, 200);
    m_form1->show();
    UploadAndWait();
    QCOMPARE(m_shown.size(), 1);

    bool visibleAtMessage = false;
    m_app->SetMessageSink([&](const ShownMessage& m) {
        m_shown << m;
        visibleAtMessage = m_form1->isVisible();
    });
    QVERIFY(m_form1->close());
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[1].caption, Utf8(OpenRecordCaption));
    QCOMPARE(m_shown[1].text, Utf8(OpenRecordText({LinePort})));
    QCOMPARE(m_shown[1].icon, QMessageBox::NoIcon);
    QVERIFY(visibleAtMessage);
    QVERIFY(!m_form1->isVisible());
    QCOMPARE(m_line->FarEnd(), "<" + m_data.substr(0, 49));
}

QTEST_MAIN(TestStallingLine)
#include "tst_stalling_line.moc"
