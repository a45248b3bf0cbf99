// SPDX-License-Identifier: GPL-3.0-or-later
// One upload of a full buffer through PanelCycle and TComPort into a pseudo-terminal, for
// counting instructions under callgrind: only the upload click is collected. `plain` shows
// the progress on controls that only keep their captions; `widgets` on the program's own
// panel and label, on screen (offscreen platform); `window` is the upload click of the
// program's main window itself. Each runs from the click until the upload has ended.
//
// ctcss-bench-loop plain|widgets|window

#include "bench_data.h"
#include "bench_process.h"
#include "bench_pty.h"

#include "controls/application.h"
#include "controls/com_combo_box.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "core/panel_cycle.h"
#include "ct1.h"
#include "qt/serial/serial_port.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

// Builds the objects one upload needs, drives it by clicks and times it. Run checks the mode,
// writes the file to send, opens a pseudo-terminal and starts a process that drains it; then it
// either hands over to RunWindow or puts a PanelCycle together itself. Both ways take the same
// steps: one click loads the file, the state is checked, a second click between the callgrind
// macros sends it, and WaitForUpload runs the event loop until it has ended. Anything unexpected
// is thrown as an exception, so no time is printed for a failed run.
extern char** environ;

namespace {

// Setters only store their value and Repaint does nothing, so `plain` leaves the cost of drawing
// out of the count.
class PlainPanel : public IPanel {
public:
    void SetColor(TColor color) override { m_color = color; }
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void Repaint() override {}

private:
    TColor m_color = clGray;
    std::string m_caption;
    bool m_enabled = true;
};

class PlainLabel : public ILabel {
public:
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetVisible(bool visible) override { m_visible = visible; }
    void Repaint() override {}

private:
    std::string m_caption;
    bool m_visible = false;
};

// Answers at once with the file it was built with, so the loading click needs no user. The filter
// and the suggested name are ignored.
class FixedDialog : public IOpenDialog {
public:
    explicit FixedDialog(std::filesystem::path file) : m_file(std::move(file)) {}
    void SetFilter(const std::string&) override {}
    void SetFileName(const std::filesystem::path&) override {}
    bool Execute() override { return true; }
    std::filesystem::path FileName() const override { return m_file; }

private:
    std::filesystem::path m_file;
};

// A message box would wait for a user who is not there, so each message ends the run as an
// exception carrying its caption and text.
class NoMessages : public IMessageBox {
public:
    void MessageBox(const std::string& text, const std::string& caption) override {
        throw std::runtime_error("unexpected message \"" + caption + ": " + text + "\"");
    }
    bool Ask(const std::string& text, const std::string& caption) override {
        MessageBox(text, caption);
        // Not reached, since MessageBox always throws; it only gives the function its return
        // value.
        return false;
    }
};

class NoApplication : public IApplication {
public:
    void Terminate() override {}
    void ShowException(const std::exception& e) override {
        throw std::runtime_error(std::string("the upload failed: ") + e.what());
    }
};

// The upload runs on its worker; this thread only runs the event loop for its reports, and
// sleeps between them (with a time limit, processEvents would poll without sleeping).
void WaitForUpload(const PanelCycle& cycle) {
    while (cycle.Busy()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// `cat` reading the master: a fast reader in a process of its own, which callgrind (without
// --trace-children) neither slows down nor counts.
class CatReader {
public:
    explicit CatReader(int master) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both actions take effect in the child only: the master becomes its standard input, and
        // its output goes to /dev/null. This process keeps its own descriptors as they are.
        posix_spawn_file_actions_adddup2(&actions, master, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char cat[] = "cat";
        char* argv[] = {cat, nullptr};
        // posix_spawnp returns the error number itself, so 0 means success and errno is not
        // consulted.
        const int failed = ::posix_spawnp(&m_pid, "cat", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // Throwing from the constructor means the destructor never runs for a reader without a
        // child, so kill() never sees an m_pid that was not filled in.
        if (failed != 0) {
            throw std::runtime_error("cannot start cat as the reader");
        }
    }
    ~CatReader() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // The object owns the child process; a copy would kill and wait for the same pid a second
    // time.
    CatReader(const CatReader&) = delete;
    CatReader& operator=(const CatReader&) = delete;

private:
    pid_t m_pid = -1;
};

void PrintTime(const char* mode, double seconds) {
    std::printf("%s: upload of %zu bytes in %.2f ms\n", mode, BenchUploadBytes, seconds * 1e3);
}

// Returns once the window is really on display, so that creating and first showing it stay outside
// the measured part. windowHandle() is null until the native window exists, hence the test before
// isExposed(). The time limit makes processEvents return even when no event comes, so the
// condition is read again; the last call handles what is still queued.
void WaitExposed(QWidget& window) {
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    QCoreApplication::processEvents();
}

int RunWindow(const std::string& portPath, const std::filesystem::path& file) {
    TApplication app;
    app.SetMessageSink([](const ShownMessage& message) {
        throw std::runtime_error("unexpected message \"" + message.text.toStdString() + "\"");
    });
    TComPort comPort1;
    TForm1 form1(app, comPort1);
    form1.ComComboBox1().AppendPorts({portPath});
    form1.ComComboBox1().Select(portPath);
    const QString chosen = QString::fromStdString(file.string());
    // The runner holds its own copy of the path and returns it in place of showing a dialog.
    form1.OpenDialog1().SetRunner(
        [chosen](const QString&, const QString&) { return std::optional<QString>(chosen); });
    WaitExposed(form1);
    form1.Button6Click();
    form1.PanelClick(CategoryId::VHF);
    // Checked before measuring: with the port closed or no file loaded, the next click would not
    // be the upload.
    if (!form1.ComPort1().Connected() ||
        form1.Cycle().StateOf(CategoryId::VHF) != PanelCycle::State::Ready) {
        throw std::runtime_error("the window did not open the port and load the file");
    }

    // The clock is read outside the instrumentation macros, so its own calls are not counted.
    // Callgrind has to be started with instrumentation off for the setup above to stay out as
    // well.
    const double start = MonotonicSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    form1.PanelClick(CategoryId::VHF);
    WaitForUpload(form1.Cycle());
    CALLGRIND_STOP_INSTRUMENTATION;
    const double seconds = MonotonicSeconds() - start;

    // The wait ends as soon as Busy() is false, however the upload went, so the state is checked
    // before a time is printed.
    if (form1.Cycle().StateOf(CategoryId::VHF) != PanelCycle::State::Idle) {
        throw std::runtime_error("the upload did not finish");
    }
    form1.Button6Click();
    PrintTime("window", seconds);
    return 0;
}

int Run(int argc, char** argv) {
    // A missing or surplus argument gives the empty mode, which matches none of the three and ends
    // in the usage text.
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "plain" && mode != "widgets" && mode != "window") {
        throw std::runtime_error("usage: ctcss-bench-loop plain|widgets|window");
    }
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // value already set by the caller is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Removes the directory and the bench file when Run returns, so it has to outlive everything
    // that reads the file.
    QTemporaryDir directory;
    if (!directory.isValid()) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    const std::filesystem::path file = WriteBenchFile(directory.path().toStdString());
    FixedDialog dialog(file);
    NoMessages messages;
    BenchPty pty;
    // Declared after the pty, so the child is ended before the pty goes. Without a reader the
    // pseudo-terminal's buffer would fill up and the upload's writes would block.
    CatReader reader(pty.Master());
    if (mode == "window") {
        return RunWindow(pty.SlavePath(), file);
    }

    std::array<PlainPanel, CategoryCount> plainPanels;
    std::array<PlainLabel, CategoryCount> plainLabels;
    QWidget window;
    // Holds plain pointers: the arrays and the window above own the controls and, being declared
    // earlier, outlive the cycle that uses them.
    std::array<PanelCycle::Controls, CategoryCount> controls{};
    if (mode == "plain") {
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            controls[i] = {&plainPanels[i], &plainLabels[i]};
        }
    } else {
        auto* layout = new QVBoxLayout(&window);
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            // The parent window deletes its panels and labels, so nothing here frees them.
            auto* panel = new TPanel(&window);
            auto* label = new TLabel(&window);
            panel->setMinimumSize(320, 40);
            // An explicit hide() keeps the label hidden when the window is shown, matching
            // PlainLabel, which starts invisible.
            label->hide();
            layout->addWidget(panel);
            layout->addWidget(label);
            controls[i] = {panel, label};
        }
        WaitExposed(window);
    }

    TComPort port;
    port.SetPort(pty.SlavePath());
    port.Open();
    CoderLink link(port);
    // Lives in this thread, so calls queued to it from the worker run here, inside WaitForUpload's
    // processEvents. Posting one also wakes that loop from its sleep; a direct call would touch
    // the widgets from the worker.
    QObject context;
    ThreadedUploadRunner uploads(link, [&context](std::function<void()> call) {
        QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
    });
    NoApplication app;
    PanelCycle cycle(controls, dialog, link, uploads, messages, app);
    // The first click only loads the file. A buffer that is not full would make the upload look
    // cheaper than it is, so the count is checked as well as the state.
    cycle.Click(CategoryId::VHF);
    if (cycle.StateOf(CategoryId::VHF) != PanelCycle::State::Ready ||
        cycle.Data().DataCount != static_cast<std::int32_t>(BenchUploadBytes - 1)) {
        throw std::runtime_error("the bench file did not load as a full buffer");
    }

    const double start = MonotonicSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    // The second click starts the upload, and the wait belongs to the measured part because the
    // reports are shown during it.
    cycle.Click(CategoryId::VHF);
    WaitForUpload(cycle);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double seconds = MonotonicSeconds() - start;

    if (cycle.StateOf(CategoryId::VHF) != PanelCycle::State::Idle) {
        throw std::runtime_error("the upload did not finish");
    }
    port.Close();
    PrintTime(mode.c_str(), seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return RunReportingFailure("ctcss-bench-loop", Run, argc, argv);
}
