// SPDX-License-Identifier: GPL-3.0-or-later
// The two windows as the user meets them, talking to a simulated coder on a pseudo-terminal.

#include "controls/application.h"
#include "controls/button.h"
#include "controls/com_combo_box.h"
#include "controls/com_led.h"
#include "controls/label.h"
#include "controls/look.h"
#include "controls/panel.h"
#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "ct1.h"
#include "ctcss_version.h"
#include "demo_window.h"
#include "info.h"
#include "qt/serial/serial_port.h"
#include "sim/simulated_coder.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The leading space is part of the text. init gives it to the application as its title, and the
// tests compare it exactly, both with the main window's title and with the caption of the error
// messages.
const char* const Title = " CTCSS - DTMF coder";

// A string_view need not end in a null byte, so the length is passed along instead of being
// searched for.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The main window's panel and count label of each category, in CategoryId order.
const char* PanelOf(CategoryId id) {
    // The index is the numeric value of the CategoryId, and the panels do not run in number order:
    // 0 gives Panel3, 1 gives Panel4, 2 gives Panel2 and 3 gives Panel1. The labels below do run
    // in order, so the two tables cannot be merged into one numbering rule. A change to the order
    // of the enum has to be repeated in both.
    static const char* const names[] = {"Panel3", "Panel4", "Panel2", "Panel1"};
    return names[static_cast<std::size_t>(id)];
}
const char* LabelOf(CategoryId id) {
    static const char* const names[] = {"Label1", "Label2", "Label3", "Label4"};
    return names[static_cast<std::size_t>(id)];
}

} // namespace

// Drives the real windows with synthetic clicks and keys and checks three outlets: the controls'
// look, the messages caught in m_shown and the bytes that reach the simulated coder. Qt Test calls
// init before and cleanup after each test function and each data row, so a test starts with a
// closed port, idle panels and an empty record. Uploads end through the event loop, so a test that
// starts one has to wait with the QTRY macros or qWait before it looks at the result.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startState();
    void geometry_data();
    void geometry();
    void stackingAndFonts();
    void focusAndTabOrder();
    void renderedLook();

    void wholeCycle_data();
    void wholeCycle();
    void cancelledLoadChangesNothing();
    void notOpenMessage();
    void failedUploadKeepsItsLook();
    void inputDuringUploadIsDropped();
    void doubleClickOnReadyPanelUploadsOnce();
    void closingDuringUploadWaitsForIt();
    void openFailureShowsError();
    void exitWithPortOpenSendsCloseMark();
    void enterAtStartExits();

    void infoWindow();
    void closingMainWindowEndsProgram();
    void demoWindowListsWhatCoderReceives();

private:
    // Looks the control up by type and object name. A missing control aborts the whole run through
    // qFatal, so callers can use the result at once without a null check.
    template <typename T> T* Child(QWidget* form, const char* name) {
        T* widget = form->findChild<T*>(QLatin1String(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    TPanel* Panel(const char* name) { return Child<TPanel>(m_form1.get(), name); }
    TLabel* Label(const char* name) { return Child<TLabel>(m_form1.get(), name); }
    TButton* Button(const char* name) { return Child<TButton>(m_form1.get(), name); }
    TComLed* Led() { return Child<TComLed>(m_form1.get(), "ComLed1"); }

    // The next open dialog answers with a file holding `bytes`, named after the category.
    QString ScriptDialog(const QByteArray& bytes, const QString& extension);
    // The press and release are delivered during the call, so whatever the click handler does
    // directly is done when this returns; what it leaves to the event loop is not.
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    std::string ReceivedWithin(std::size_t count);

    // The windows hold the application and the port by reference, so those are declared before
    // them. Members are destroyed in reverse order, which gives the same sequence as cleanup:
    // windows, port, application, coder.
    std::unique_ptr<SimulatedCoder> m_coder;
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<TComPort> m_port;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Messages the application hands to its sink, oldest first. An empty list is how the tests
    // prove that nothing was reported to the user.
    QList<ShownMessage> m_shown;
    // One entry per run of the load dialog, so its size tells how many dialogs have been opened.
    // Tests use that to show that a click on a locked or busy panel opened none.
    QStringList m_dialogFilters;
};

void TestForms::init() {
    m_coder = std::make_unique<SimulatedCoder>();
    try {
        // A coder that cannot start, for instance because the system gives no pseudo-terminal,
        // skips the test with the reason instead of failing it.
        m_coder->Start();
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_shown.clear();
    m_dialogFilters.clear();

    m_app = std::make_unique<TApplication>();
    m_app->SetTitle(QString::fromUtf8(Title));
    // The sink keeps the messages for the tests to inspect, so no test has to answer a message
    // box.
    m_app->SetMessageSink([this](const ShownMessage& m) { m_shown << m; });
    m_port = std::make_unique<TComPort>();
    m_form1 = std::make_unique<TForm1>(*m_app, *m_port);
    m_form2 = std::make_unique<TForm2>(*m_app);
    m_form1->SetInfoWindow(m_form2.get());
    // The pseudo-terminal's path is added to the list by hand so that the tests can Select it.
    // Nothing is selected here, and the port stays closed until a test clicks Button6.
    m_form1->ComComboBox1().AppendPorts({m_coder->PortPath()});
    // Until ScriptDialog puts another runner in place, each load dialog is answered as if the user
    // had cancelled it: the filter is noted and no path comes back. This also keeps a real modal
    // dialog from blocking the run.
    m_form1->OpenDialog1().SetRunner([this](const QString& filter, const QString&) {
        m_dialogFilters << filter;
        return std::optional<QString>();
    });
}

// The windows go first because they refer to the port and the application. The coder is stopped
// and freed last, so the other end of the line still exists while the port is being torn down.
void TestForms::cleanup() {
    m_form2.reset();
    m_form1.reset();
    m_port.reset();
    m_app.reset();
    if (m_coder) {
        m_coder->Stop();
    }
    m_coder.reset();
}

// Writes the file into the test's own temporary folder and installs a runner that returns its
// path. The runner stays for later dialogs too, until the next call replaces it, and answers with
// the same file whichever panel asks.
QString TestForms::ScriptDialog(const QByteArray& bytes, const QString& extension) {
    const QString path = m_dir->filePath(QStringLiteral("data.") + extension);
    QFile file(path);
    // The bytes may still sit in QFile's buffer after write. The file closes when this function
    // returns, before the caller can click a panel and have it read.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // The path is captured by value because the runner is called long after this function has
    // returned.
    m_form1->OpenDialog1().SetRunner([this, path](const QString& filter, const QString& name) {
        m_dialogFilters << filter;
        if (!name.isEmpty()) {
            qWarning("the dialog should start without a file name, got %s", qPrintable(name));
        }
        return std::optional<QString>(path);
    });
    return path;
}

// Waits up to five seconds for at least `count` bytes, then returns all that has arrived, which
// may be shorter after a timeout or longer than asked. Callers compare the whole text, so
// unexpected extra bytes show up as well. The wait runs the event loop, so the end of an upload
// can be handled meanwhile.
std::string TestForms::ReceivedWithin(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (m_coder->Received().size() < count && std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(10);
    }
    return m_coder->Received();
}

void TestForms::startState() {
    QCOMPARE(m_form1->windowTitle(), QString::fromUtf8(Title));
    // The look, the hidden count label and the state held by the cycle are checked separately,
    // since the window and its model could disagree.
    for (const DataCategory& category : Categories) {
        TPanel* panel = Panel(PanelOf(category.id));
        QCOMPARE(panel->text(), Utf8(category.idleCaption));
        QCOMPARE(panel->color(), clGray);
        QVERIFY(panel->isEnabled());
        QVERIFY(Label(LabelOf(category.id))->isHidden());
        QCOMPARE(m_form1->Cycle().StateOf(category.id), PanelCycle::State::Idle);
    }
    QVERIFY(!Led()->Lit());
    QVERIFY(!m_form1->ComPort1().Connected());
    QCOMPARE(Button("Button6")->text(), Utf8(OpenCaption));
    QCOMPARE(Button("Button5")->text(), QStringLiteral("Kil\u00e9p\u00e9s"));
    QCOMPARE(Button("Button7")->text(), QStringLiteral("i"));

    // The list offers the default port when the system has it, else nothing is chosen.
    const bool listed = m_form1->ComComboBox1().findText(QString::fromStdString(DefaultPortName()),
                                                         Qt::MatchFixedString) >= 0;
    QCOMPARE(m_form1->ComComboBox1().currentIndex() >= 0, listed);
    QCOMPARE(m_form1->ComPort1().Port(), DefaultPortName());

    // Fixed size, no maximise button, the program icon.
    QCOMPARE(m_form1->minimumSize(), QSize(497, 313));
    QCOMPARE(m_form1->maximumSize(), QSize(497, 313));
    QVERIFY(!(m_form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!m_form1->windowIcon().isNull());

    QVERIFY(m_form2->isHidden());
    QCOMPARE(m_form2->windowTitle(), QStringLiteral(" Info"));
    QCOMPARE(m_form2->minimumSize(), QSize(368, 481));
    QCOMPARE(m_form2->maximumSize(), QSize(368, 481));
    QVERIFY(!(m_form2->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(Child<TLabel>(m_form2.get(), "Label4")->text(),
             QStringLiteral(CTCSS_DOWNLOAD_HOST "/ctcssdata"));
}

void TestForms::geometry_data() {
    QTest::addColumn<bool>("info");
    QTest::addColumn<QRect>("rect");
    // The row's name is the control's object name. The pictures are placed like other controls:
    // Image1 of the main window fills its 497 x 313 exactly, while the one in the info window is a
    // pixel wider than that window's 368.
    const struct {
        bool info;
        const char* name;
        QRect rect;
    } table[] = {
        {false, "Image1", {0, 0, 497, 313}},        {false, "ComLed1", {408, 64, 25, 25}},
        {false, "Label1", {272, 64, 49, 17}},       {false, "Label2", {272, 136, 49, 17}},
        {false, "Label3", {272, 208, 49, 17}},      {false, "Label4", {272, 280, 49, 17}},
        {false, "Panel1", {56, 248, 265, 33}},      {false, "Panel2", {56, 176, 265, 33}},
        {false, "Panel4", {56, 104, 265, 33}},      {false, "Button5", {384, 240, 81, 33}},
        {false, "ComComboBox1", {392, 96, 65, 21}}, {false, "Button6", {384, 128, 81, 33}},
        {false, "Button7", {472, 8, 17, 22}},       {false, "Panel3", {56, 32, 265, 33}},
        {true, "Image1", {0, 0, 369, 481}},         {true, "Bevel1", {16, 32, 337, 369}},
        {true, "Label1", {64, 88, 240, 23}},        {true, "Label2", {64, 112, 240, 23}},
        {true, "Label3", {64, 224, 240, 23}},       {true, "Label8", {24, 344, 321, 23}},
        {true, "Label9", {240, 376, 105, 23}},      {true, "Label5", {303, 464, 56, 14}},
        {true, "Button1", {168, 416, 49, 25}},
    };
    for (const auto& row : table) {
        // The tag does more than label the row: geometry takes the control's name from the part
        // after the space, so the format "TForm1 Panel3" must be kept.
        QTest::addRow("%s %s", row.info ? "TForm2" : "TForm1", row.name) << row.info << row.rect;
    }
}

void TestForms::geometry() {
    QFETCH(bool, info);
    QFETCH(QRect, rect);
    // Everything after the first space is the name, so "TForm2 Bevel1" gives "Bevel1".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 1);
    // The two arms have unrelated pointer types, so one is cast to the common base for the
    // conditional expression to compile.
    QWidget* form = info ? static_cast<QWidget*>(m_form2.get()) : m_form1.get();
    QWidget* control = form->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), rect);
}

void TestForms::stackingAndFonts() {
    // Creation order is stacking order: the picture lowest, the panels and buttons on top.
    QStringList order;
    // Qt keeps child widgets in stacking order in children(), the lowest first, and raising or
    // lowering one moves it in that list. Children that are not widgets are passed over.
    for (QObject* child : m_form1->children()) {
        if (child->isWidgetType()) {
            order << child->objectName();
        }
    }
    QCOMPARE(order, (QStringList{"Image1", "ComLed1", "Label1", "Label2", "Label3", "Label4",
                                 "Panel1", "Panel2", "Panel4", "Button5", "ComComboBox1", "Button6",
                                 "Button7", "Panel3"}));

    // The family is read through QFontInfo, which reports the font actually found, so a machine
    // without these fonts fails here. The size and style come from the font as requested. A failed
    // QCOMPARE leaves just this lambda, so the checks after it still run.
    auto check = [](QWidget* w, const char* family, int pixels, bool bold, bool italic) {
        const QFont font = w->font();
        QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(family));
        QCOMPARE(font.pixelSize(), pixels);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
    };
    check(Panel("Panel3"), "DejaVu Sans", 16, true, false);
    check(Label("Label2"), "Liberation Mono", 12, false, false);
    check(Button("Button5"), "Liberation Sans", 13, false, false);
    check(Button("Button6"), "Liberation Sans", 11, false, false);
    check(Button("Button7"), "Liberation Serif", 16, true, false);
    check(&m_form1->ComComboBox1(), "Liberation Sans", 11, false, false);
    QCOMPARE(Label("Label3")->palette().color(QPalette::WindowText), ToQColor(clMaroon));
    QCOMPARE(Label("Label3")->alignment(), Qt::AlignCenter);

    QWidget* f2 = m_form2.get();
    check(Child<TLabel>(f2, "Label1"), "Liberation Sans", 19, true, true);
    check(Child<TLabel>(f2, "Label2"), "Liberation Sans", 19, false, false);
    check(Child<TLabel>(f2, "Label4"), "Liberation Sans", 16, true, false);
    check(Child<TLabel>(f2, "Label9"), "Liberation Mono", 19, true, true);
    check(Child<TLabel>(f2, "Label5"), "Liberation Mono", 11, false, false);
    check(Child<TButton>(f2, "Button1"), "Liberation Sans", 11, false, false);
    QCOMPARE(Child<TLabel>(f2, "Label4")->palette().color(QPalette::WindowText), ToQColor(clNavy));
    QVERIFY(Child<TLabel>(f2, "Label4")->autoFillBackground());
    QVERIFY(!Child<TLabel>(f2, "Label8")->autoFillBackground());
}

void TestForms::focusAndTabOrder() {
    m_form1->show();
    // Without an active window QApplication::focusWidget() is null, so the test has to wait for
    // activation before asking for it.
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
    QCOMPARE(QApplication::focusWidget(), Button("Button5"));

    // The focus starts on Button5, the last in the tab order, so the first Tab wraps round to the
    // port list and the fourth comes back to the start. The panels take no focus, so Tab passes
    // them by.
    const QStringList expected{"ComComboBox1", "Button6", "Button7", "Button5"};
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    for (const DataCategory& category : Categories) {
        QCOMPARE(Panel(PanelOf(category.id))->focusPolicy(), Qt::NoFocus);
    }
}

void TestForms::renderedLook() {
    // Compared as 8-bit RGB: palette colours may carry finer, derived channels.
    const QRgb light = m_form1->palette().color(QPalette::Active, QPalette::Light).rgb();
    const QRgb dark = m_form1->palette().color(QPalette::Active, QPalette::Dark).rgb();
    // QColor::rgb() gives an opaque value, so the alpha byte is set here as well; otherwise equal
    // colours could compare as different.
    auto pixel = [](const QImage& image, QPoint p) { return image.pixel(p) | 0xFF000000u; };
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    QImage image = m_form1->grab().toImage();
    // This also holds the test to a device pixel ratio of 1. On a scaled display the image would
    // be larger and the fixed coordinates below would hit other places.
    QCOMPARE(image.size(), QSize(497, 313));
    // A panel is 265 x 33, so its last column is 264 and its last row 32. For Panel3 at (56, 32)
    // the samples are (186, 32) and (56, 48) on the light edges, (186, 64) and (320, 48) on the
    // dark ones, and (61, 37) on the face, clear of the centred caption.
    for (const QPoint origin :
         {QPoint(56, 32), QPoint(56, 104), QPoint(56, 176), QPoint(56, 248)}) {
        QCOMPARE(pixel(image, origin + QPoint(130, 0)), light);
        QCOMPARE(pixel(image, origin + QPoint(0, 16)), light);
        QCOMPARE(pixel(image, origin + QPoint(130, 32)), dark);
        QCOMPARE(pixel(image, origin + QPoint(264, 16)), dark);
        QCOMPARE(pixel(image, origin + QPoint(5, 5)), ToQColor(clGray).rgb());
    }
    // Beside the panels lies the background picture, not the form colour.
    QVERIFY(pixel(image, {20, 150}) != ToQColor(clGray).rgb());

    ScriptDialog("123$", QStringLiteral("vhf"));
    Click(Panel("Panel3"));
    image = m_form1->grab().toImage();
    QCOMPARE(pixel(image, {56 + 5, 32 + 5}), ToQColor(ReadyColor).rgb());
    QCOMPARE(pixel(image, {56 + 5, 104 + 5}), ToQColor(clGray).rgb()); // disabled, drawn alike
    // Label1 now shows "3" in dark red over the light grey picture (smoothed, so reddish).
    int red = 0;
    // Scans the columns of Label1 from 272 to 320 and its rows from 66 to 80. A pixel counts when
    // its red is more than 40 above both green and blue: (180, 100, 100) counts, the neutral grey
    // (200, 200, 200) does not. More than five such pixels are taken as a drawn digit, which
    // leaves room for font smoothing.
    for (int x = 272; x < 272 + 49; ++x) {
        for (int y = 66; y < 64 + 17; ++y) {
            const QRgb p = pixel(image, {x, y});
            red += qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40 ? 1 : 0;
        }
    }
    QVERIFY2(red > 5, qPrintable(QString::number(red)));
}

void TestForms::wholeCycle_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("category");
    for (const DataCategory& category : Categories) {
        // The category travels as an int and wholeCycle turns it back into a row by indexing
        // Categories. That works because the table is in CategoryId order.
        QTest::newRow(category.name.data())
            << QString::fromLatin1(PanelOf(category.id))
            << QString::fromLatin1(LabelOf(category.id)) << static_cast<int>(category.id);
    }
}

// Takes one category through open, load, upload and close. The expected byte stream grows with
// each step and is compared from its beginning, so a stray byte sent at any stage before the last
// comparison breaks the test.
void TestForms::wholeCycle() {
    QFETCH(QString, panel);
    QFETCH(QString, label);
    QFETCH(int, category);
    const DataCategory& row = Categories[static_cast<std::size_t>(category)];
    TPanel* own = Panel(panel.toLatin1().constData());
    TLabel* count = Label(label.toLatin1().constData());

    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    QVERIFY(m_shown.isEmpty());
    QVERIFY(m_form1->ComPort1().Connected());
    QCOMPARE(Button("Button6")->text(), Utf8(CloseCaption));
    QVERIFY(Led()->Lit());

    // First click: load. Line ends vanish, nothing after the first "$" is read.
    ScriptDialog("AB\r\nCD$XYZ", Utf8(row.extension));
    Click(own);
    QCOMPARE(m_dialogFilters, QStringList{QtNameFilter(Utf8(row.filter))});
    QCOMPARE(own->color(), ReadyColor);
    QCOMPARE(own->text(), Utf8(ReadyCaption));
    QVERIFY(!count->isHidden());
    // Of "AB\r\nCD$XYZ" the four bytes A, B, C and D count. The line ends are dropped, the "$" is
    // the terminator and not data, and XYZ comes after it.
    QCOMPARE(count->text(), QStringLiteral("4"));
    for (const DataCategory& other : Categories) {
        QCOMPARE(Panel(PanelOf(other.id))->isEnabled(), other.id == row.id);
    }
    // A locked panel ignores clicks: no dialog for it.
    const DataCategory& other = Categories[(static_cast<std::size_t>(category) + 1) % 4];
    // The neighbour is chosen modulo 4, so the last category, 3, is tested against category 0. The
    // number of dialogs staying at 1 shows that the click did nothing.
    Click(Panel(PanelOf(other.id)));
    QCOMPARE(m_dialogFilters.size(), 1);

    // Second click: the upload, on its worker; the port list stays locked meanwhile.
    QVERIFY(!m_form1->ComComboBox1().isEnabled());
    Click(own);
    // This can be checked at once because the end of the upload is handled in the event loop,
    // which has not run since the click.
    QCOMPARE(own->text(), Utf8(UploadingCaption));
    // The category's start mark goes before the data and the "$" closes it. For VHF, whose mark is
    // "<", the coder must receive "<ABCD$".
    const std::string upload = std::string(1, row.startMark) + "ABCD$";
    QCOMPARE(ReceivedWithin(upload.size()), upload);
    QVERIFY(m_coder->WaitForEvents(1, 5s, SimEvent::Kind::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 5000);
    QCOMPARE(own->color(), clGray);
    // After an upload the panel takes the category's resetCaption, a field of its own beside the
    // idleCaption that startState expects.
    QCOMPARE(own->text(), Utf8(row.resetCaption));
    QVERIFY(count->isHidden());
    for (const DataCategory& any : Categories) {
        QVERIFY(Panel(PanelOf(any.id))->isEnabled());
    }
    QCOMPARE(m_form1->Cycle().StateOf(row.id), PanelCycle::State::Idle);

    // Closing the port says "#" to the coder; the light goes out a moment later.
    Click(Button("Button6"));
    // One byte more than the upload is awaited: the "#" that closing the port sends.
    QCOMPARE(ReceivedWithin(upload.size() + 1), upload + "#");
    QCOMPARE(Button("Button6")->text(), Utf8(OpenCaption));
    QVERIFY(!m_form1->ComPort1().Connected());
    QVERIFY(m_form1->ComComboBox1().isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!Led()->Lit(), 5000);
    QVERIFY(m_shown.isEmpty());

    // The coder heard the upload and the "#" on the coder's line, never on the settings the
    // close puts back (or, when the close came too close, could not tell).
    QVERIFY(m_coder->WaitForEvents(1, 5s, SimEvent::Kind::CloseMark));
    int heard = 0;
    // An upload must have ended with its terminator, while a close mark is accepted without one.
    // The baud rate is checked just where the simulator could tell the line settings. The total of
    // 2 stands for one upload and one close mark, so a repeated event fails as well.
    for (const SimEvent& event : m_coder->Events()) {
        if (event.kind == SimEvent::Kind::Upload || event.kind == SimEvent::Kind::CloseMark) {
            ++heard;
            QVERIFY2(event.endedWithTerminator || event.kind == SimEvent::Kind::CloseMark,
                     event.text.c_str());
            QVERIFY2(!event.lineKnown || event.line.baudRate == 19200, event.text.c_str());
        }
    }
    QCOMPARE(heard, 2);
}

void TestForms::cancelledLoadChangesNothing() {
    // The runner installed by init answers this dialog with a cancel. Panel4 and Label2 belong to
    // UHF, which is Categories[1].
    Click(Panel("Panel4"));
    QCOMPARE(m_dialogFilters, QStringList{QStringLiteral("UHF files (*.uhf)")});
    QCOMPARE(Panel("Panel4")->text(), Utf8(Categories[1].idleCaption));
    QCOMPARE(Panel("Panel4")->color(), clGray);
    QVERIFY(Label("Label2")->isHidden());
    for (const DataCategory& category : Categories) {
        QVERIFY(Panel(PanelOf(category.id))->isEnabled());
    }
    QVERIFY(m_shown.isEmpty());
}

void TestForms::notOpenMessage() {
    ScriptDialog("$", QStringLiteral("dvs"));
    Click(Panel("Panel1")); // loads while the port is closed
    // A file that holds nothing but "$" is a valid load with no data bytes, so the panel becomes
    // ready and shows a count of 0.
    QCOMPARE(Label("Label4")->text(), QStringLiteral("0"));
    // The refused upload must not lose the loaded data: the panel stays ready, the other panels
    // stay locked and nothing reaches the coder.
    Click(Panel("Panel1"));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, Utf8(NotOpenText));
    QCOMPARE(m_shown[0].caption, Utf8(NotOpenCaption));
    QCOMPARE(m_shown[0].icon, QMessageBox::NoIcon);
    QCOMPARE(Panel("Panel1")->color(), ReadyColor);
    QCOMPARE(Panel("Panel1")->text(), Utf8(ReadyCaption));
    QVERIFY(!Panel("Panel3")->isEnabled());
    QCOMPARE(m_coder->Received(), std::string());
}

void TestForms::failedUploadKeepsItsLook() {
    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    ScriptDialog("0123456789$", QStringLiteral("rhx"));
    Click(Panel("Panel2"));
    // The device goes away after the port was opened and the data loaded, so the failure can come
    // up no earlier than the upload itself.
    m_coder->CloseMaster(); // the device vanishes
    Click(Panel("Panel2"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 10000);

    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].icon, QMessageBox::Critical);
    QCOMPARE(m_shown[0].caption, QString::fromUtf8(Title));
    QVERIFY2(m_shown[0].text.startsWith(QStringLiteral("A ") +
                                        QString::fromStdString(m_coder->PortPath()) +
                                        QStringLiteral(" port eszköze már nem érhető el")),
             qPrintable(m_shown[0].text));
    QCOMPARE(Panel("Panel2")->color(), UploadingColor);
    QCOMPARE(Panel("Panel2")->text(), Utf8(UploadingCaption));
    QVERIFY(!Panel("Panel3")->isEnabled());
    // Busy() and the panel's state are separate. The worker has finished, so Busy() is false, but
    // the category stays in Uploading and the other panels stay locked after a failure.
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::RH), PanelCycle::State::Uploading);
    // The port closed with its device; the toggle offers to open it again, the list is free.
    QVERIFY(!m_form1->ComPort1().Connected());
    QCOMPARE(Button("Button6")->text(), Utf8(OpenCaption));
    QVERIFY(m_form1->ComComboBox1().isEnabled());
}

void TestForms::inputDuringUploadIsDropped() {
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    ScriptDialog(QByteArray(1899, 'U') + "$", QStringLiteral("uhf"));
    Click(Panel("Panel4"));
    QCOMPARE(m_dialogFilters.size(), 1);

    // The upload's end comes through the event loop, so these all arrive while it runs.
    Click(Panel("Panel4"));
    QVERIFY(m_form1->Cycle().Busy());
    Click(Panel("Panel3"));   // a locked panel
    Click(Panel("Panel4"));   // the uploading one
    Click(Button("Button6")); // the toggle
    Click(Button("Button5")); // exit
    Click(Button("Button7")); // info
    QTest::keyClick(Button("Button5"), Qt::Key_Return);
    // Still busy after all the input above, which proves that each click and key arrived while the
    // upload was running.
    QVERIFY(m_form1->Cycle().Busy());

    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 10000);
    QTest::qWait(50); // anything queued would act now
    // Each check stands for one kind of dropped input: no second dialog for the panels, the port
    // still open for the toggle, the program not terminated for the exit button and its key, the
    // second window hidden for "i".
    QCOMPARE(m_dialogFilters.size(), 1);
    QVERIFY(m_form1->ComPort1().Connected());
    QVERIFY(!m_app->Terminated());
    QVERIFY(m_form2->isHidden());
    QVERIFY(m_shown.isEmpty());
    const std::string upload = ">" + std::string(1899, 'U') + "$";
    QCOMPARE(ReceivedWithin(upload.size()), upload);
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::UHF), PanelCycle::State::Idle);

    // Afterwards the controls act again.
    Click(Panel("Panel3"));
    // The runner still answers with the .uhf file here. What counts is that a second dialog was
    // opened at all.
    QCOMPARE(m_dialogFilters.size(), 2);
}

void TestForms::doubleClickOnReadyPanelUploadsOnce() {
    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    ScriptDialog("XY$", QStringLiteral("vhf"));
    Click(Panel("Panel3"));
    QCOMPARE(m_dialogFilters.size(), 1);

    // As the system delivers a double click: a click, then a double-click press and release.
    Click(Panel("Panel3"));
    QTest::mouseDClick(Panel("Panel3"), Qt::LeftButton);
    QTest::mouseRelease(Panel("Panel3"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 5000);
    // Lets queued events act. A leftover click would now meet an idle panel and open a load
    // dialog, which the count of dialogs below would reveal.
    QTest::qWait(50);

    QCOMPARE(ReceivedWithin(4), std::string("<XY$"));
    QCOMPARE(m_dialogFilters.size(), 1); // no load dialog after the upload
    QCOMPARE(m_form1->Cycle().StateOf(CategoryId::VHF), PanelCycle::State::Idle);
}

void TestForms::closingDuringUploadWaitsForIt() {
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    ScriptDialog(QByteArray(1899, 'D') + "$", QStringLiteral("dvs"));
    Click(Panel("Panel1"));
    Click(Panel("Panel1"));
    QVERIFY(m_form1->Cycle().Busy());

    // close() returns false when the window refuses the close event. The request is not lost: the
    // window goes away by itself once the upload has ended, and the QTRY below waits for that.
    QVERIFY(!m_form1->close()); // from the title bar: refused while the bytes go out
    QVERIFY(m_form1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->isVisible(), 10000);

    // The whole upload went out, and no close mark: the title bar ends without it.
    const std::string upload = "]" + std::string(1899, 'D') + "$";
    QCOMPARE(ReceivedWithin(upload.size()), upload);
    // ReceivedWithin returns as soon as the upload is complete, so a late "#" could slip past it.
    // The extra wait gives one time to arrive before the exact comparison.
    QTest::qWait(100);
    QCOMPARE(m_coder->Received(), upload);
}

void TestForms::openFailureShowsError() {
    // A name inside the test's fresh temporary folder, so no such file can exist and the open
    // fails with ENOENT.
    const std::string missing = m_dir->filePath(QStringLiteral("no-such-port")).toStdString();
    m_form1->ComComboBox1().AppendPorts({missing});
    m_form1->ComComboBox1().Select(missing);
    Click(Button("Button6"));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].icon, QMessageBox::Critical);
    QCOMPARE(m_shown[0].caption, QString::fromUtf8(Title));
    // In Hungarian: the port, what happened and what to do; the system's reason last.
    QVERIFY2(m_shown[0].text.startsWith(QStringLiteral("A ") + QString::fromStdString(missing) +
                                        QStringLiteral(" port nem nyitható meg: nincs ilyen "
                                                       "eszköz a számítógépen.\nEllenőrizze")),
             qPrintable(m_shown[0].text));
    // The system's reason last, as the system gives it in its language; run by ctest once
    // more under LANG=hu_HU.UTF-8, where it must be Hungarian.
    const QString reason = m_shown[0].text.section(QLatin1Char('\n'), -1);
    // The reason is the last line of the message. It is compared with what strerror gives in the
    // current locale, so the check holds in any language; the fixed Hungarian text is demanded
    // only when the environment variable is set.
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(ENOENT)) + QLatin1Char('.'));
    if (qEnvironmentVariableIsSet("CTCSS_EXPECT_HUNGARIAN")) {
        QCOMPARE(reason, QStringLiteral("Nincs ilyen fájl vagy könyvtár."));
    }
    QCOMPARE(Button("Button6")->text(), Utf8(OpenCaption));
    QVERIFY(!Led()->Lit());
}

void TestForms::exitWithPortOpenSendsCloseMark() {
    m_form1->ComComboBox1().Select(m_coder->PortPath());
    Click(Button("Button6"));
    QVERIFY(m_form1->ComPort1().Connected());
    // Unlike closing by the title bar, the exit button sends the close mark and closes the port
    // before it ends the program.
    Click(Button("Button5"));
    QCOMPARE(ReceivedWithin(1), std::string("#"));
    QVERIFY(!m_form1->ComPort1().Connected());
    QVERIFY(m_app->Terminated());
}

void TestForms::enterAtStartExits() {
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
    // Button5, the exit button, has the focus when the window opens, so Enter presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(m_app->Terminated());
    QCOMPARE(m_coder->Received(), std::string()); // closed port: nothing said
}

void TestForms::infoWindow() {
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
    TButton* ok = Child<TButton>(m_form2.get(), "Button1");
    const QString toggle = Button("Button6")->text();

    Click(Button("Button7"));
    QVERIFY(m_form2->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(m_form2.get()));
    QCOMPARE(QApplication::focusWidget(), ok);

    // "i" again while shown: still shown, brought to the front and active again.
    m_form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
    Click(Button("Button7"));
    QVERIFY(QTest::qWaitForWindowActive(m_form2.get()));
    QVERIFY(m_form2->isVisible());

    // Escape does nothing; Enter closes.
    QTest::keyClick(ok, Qt::Key_Escape);
    QVERIFY(m_form2->isVisible());
    // The window is moved by an uneven offset so that being shown again at this place cannot be
    // mistaken for a default or centred position.
    const QPoint place = m_form2->pos() + QPoint(17, 11);
    m_form2->move(place);
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(m_form2->isHidden());

    // Shown again where it was left; Space on OK closes it too.
    Click(Button("Button7"));
    QVERIFY(m_form2->isVisible());
    QCOMPARE(m_form2->pos(), place);
    QTest::keyClick(ok, Qt::Key_Space);
    QVERIFY(m_form2->isHidden());

    Click(Button("Button7"));
    Click(ok);
    QVERIFY(m_form2->isHidden());

    // The main window is as it was.
    QVERIFY(m_form1->isVisible());
    QCOMPARE(Button("Button6")->text(), toggle);
    QVERIFY(!m_form1->ComPort1().Connected());
    QVERIFY(m_shown.isEmpty());
    QVERIFY(!m_app->Terminated());
}

void TestForms::closingMainWindowEndsProgram() {
    bool timedOut = false;
    bool infoShown = false;
    // Queued before exec() and run as its first work, since closing the last window ends the
    // program only while the event loop is running. The locals captured by reference stay alive
    // because exec() returns before this function does.
    QTimer::singleShot(0, this, [&] {
        m_form1->show();
        // The info window is opened first, so the test shows that one still open does not keep the
        // program running after the main window has closed.
        m_form1->Button7Click();
        QTimer::singleShot(50, m_form1.get(), [&] {
            infoShown = m_form2->isVisible();
            m_form1->close();
        });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the loop does not end by itself within ten seconds, it is left with code 1, so the test
    // fails instead of hanging.
    connect(&watchdog, &QTimer::timeout, this, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(10000);
    const int code = QApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(code, 0);
    QVERIFY(infoShown);
}

void TestForms::demoWindowListsWhatCoderReceives() {
    // The demo window brings its own simulated coder and port, so m_coder takes no part in this
    // test. Being a local, the window is destroyed before cleanup frees m_port, which it follows.
    std::unique_ptr<TDemoWindow> demo;
    try {
        demo = std::make_unique<TDemoWindow>();
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    auto* list = demo->findChild<QListWidget*>();
    QVERIFY(list != nullptr);
    QCOMPARE(list->item(0)->text(),
             QStringLiteral("port: ") + QString::fromStdString(demo->PortPath()));

    // The line settings, the upload and the close mark, in the window's Hungarian.
    auto listed = [list](const QString& start) {
        // Compares the start of each row, so a text can be found without spelling out what follows
        // it.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().startsWith(start)) {
                return true;
            }
        }
        return false;
    };

    // Called before the port opens, so that the window can tell when it closes and list that as
    // its last line.
    demo->FollowPort(*m_port);
    m_form1->ComComboBox1().AppendPorts({demo->PortPath()});
    m_form1->ComComboBox1().Select(demo->PortPath());
    Click(Button("Button6"));
    // The simulator looks at the line now and then; while the port is open it sees it.
    QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("vonal: 19200 8N1, forgalomvezérlés nélkül")),
                             5000);
    ScriptDialog("AB$", QStringLiteral("vhf"));
    Click(Panel("Panel3"));
    Click(Panel("Panel3"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form1->Cycle().Busy(), 5000);
    Click(Button("Button6"));
    QVERIFY(m_shown.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(listed(QString::fromUtf8(DemoCloseMarkText)), 5000);
    // Needs no wait of its own: the upload reaches the coder before the close mark, which is
    // already listed. The "AB$" of the file makes two data bytes, with the "$" reported as the
    // terminator.
    QVERIFY(listed(QStringLiteral("feltöltés: VHF, 2 adatbájt, „$” jellel lezárva")));
    QTRY_COMPARE_WITH_TIMEOUT(demo->Lines().last(), QString::fromUtf8(DemoPortClosedText), 5000);
}

// Creates the QApplication the widgets need, then runs the test slots in the order of their
// declaration.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
