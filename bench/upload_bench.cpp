// SPDX-License-Identifier: GPL-3.0-or-later
// Times one full upload (start mark, 1899 data bytes, "$") into a pseudo-terminal whose
// master is drained by a fast reader, for the command-line program and for the window, and
// sets the figures beside the line time at 19200 baud and beside `cat` of the same bytes.
//
// ctcss-bench-upload --upload PATH [--runs N]

#include "bench_data.h"
#include "bench_process.h"
#include "bench_pty.h"

#include "controls/application.h"
#include "controls/com_combo_box.h"
#include "core/panel_cycle.h"
#include "ct1.h"
#include "info.h"
#include "qt/serial/serial_port.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// 10 bits a byte (start, 8 data, stop) at 19200 baud.
constexpr double LineSeconds = BenchUploadBytes * 10.0 / 19200.0;
constexpr double TargetShare = 0.05;
constexpr std::chrono::milliseconds ReaderWait{5000};

struct Options {
    std::string upload;
    int runs = 21;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--upload" && i + 1 < argc) {
            options.upload = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
        } else {
            throw std::runtime_error("usage: ctcss-bench-upload --upload PATH [--runs N]");
        }
    }
    if (options.upload.empty() || options.runs < 1) {
        throw std::runtime_error("usage: ctcss-bench-upload --upload PATH [--runs N]");
    }
    return options;
}

// CPU seconds (user and system) this thread has used: less disturbed than wall time by
// other work on a shared machine.
double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double CpuSeconds(const ProcessRun& run) {
    return run.userSeconds + run.systemSeconds;
}

// A wall time and the CPU time of the same run.
struct Sampled {
    std::vector<double> wall;
    std::vector<double> cpu;
    void Add(double wallSeconds, double cpuSeconds) {
        wall.push_back(wallSeconds);
        cpu.push_back(cpuSeconds);
    }
};

// Every byte has to reach the reader, or the run measured something other than an upload.
void ExpectBytes(const DrainThread& reader, std::size_t total, const char* what) {
    if (!reader.WaitFor(total, ReaderWait)) {
        throw std::runtime_error(std::string(what) + ": the reader got " +
                                 std::to_string(reader.Count()) + " bytes in all, expected " +
                                 std::to_string(total));
    }
}

// The window as the program builds it, driven through its own handlers.
class WindowDriver {
public:
    WindowDriver(const std::string& portPath, const std::filesystem::path& file)
        : m_form1(m_app, m_port), m_form2(m_app) {
        m_app.SetTitle(QStringLiteral(" CTCSS - DTMF coder"));
        m_app.SetMessageSink([this](const ShownMessage& message) {
            m_messages.push_back(message.caption.toStdString() + ": " + message.text.toStdString());
        });
        m_form1.SetInfoWindow(&m_form2);
        m_form1.ComComboBox1().AppendPorts({portPath});
        m_form1.ComComboBox1().Select(portPath);
        const QString chosen = QString::fromStdString(file.string());
        m_form1.OpenDialog1().SetRunner(
            [chosen](const QString&, const QString&) { return std::optional<QString>(chosen); });
        m_form1.show();
        // Painting has to happen for real, so the window must be on screen before timing.
        while (m_form1.windowHandle() == nullptr || !m_form1.windowHandle()->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        QCoreApplication::processEvents();
    }

    // Seconds each handler took: the toggle opening the port, the load click, the upload
    // click, the toggle closing the port.
    struct Time {
        double wall = 0;
        double cpu = 0;
    };
    struct Times {
        Time open, load, upload, close;
    };

    Times Cycle() {
        Times times{};
        times.open = Timed([this] { m_form1.Button6Click(); });
        times.load = Timed([this] { m_form1.PanelClick(CategoryId::VHF); });
        if (m_form1.Cycle().StateOf(CategoryId::VHF) != PanelCycle::State::Ready) {
            Fail("the load click did not load the file");
        }
        times.upload = Timed([this] {
            m_form1.PanelClick(CategoryId::VHF);
            // Blocks until the worker posts: with a time limit, processEvents would poll
            // the event loop without sleeping for the whole line time.
            while (m_form1.Cycle().Busy()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        });
        if (m_form1.Cycle().StateOf(CategoryId::VHF) != PanelCycle::State::Idle) {
            Fail("the upload click did not finish the upload");
        }
        times.close = Timed([this] { m_form1.Button6Click(); });
        if (m_form1.ComPort1().Connected()) {
            Fail("the toggle did not close the port");
        }
        // Lets the window handle what the handlers posted (the LED, deferred paints), as
        // the message loop would between the user's clicks.
        QCoreApplication::processEvents();
        return times;
    }

private:
    Time Timed(const std::function<void()>& handler) {
        const double cpuStart = ThreadCpuSeconds();
        const double start = MonotonicSeconds();
        m_app.Guard(handler);
        const Time time{MonotonicSeconds() - start, ThreadCpuSeconds() - cpuStart};
        if (!m_messages.empty()) {
            Fail("the window showed \"" + m_messages.front() + "\"");
        }
        return time;
    }

    [[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("window: " + what); }

    TApplication m_app;
    TComPort m_port;
    TForm1 m_form1;
    TForm2 m_form2;
    std::vector<std::string> m_messages;
};

// One write call per byte from this process: the floor under any sender that writes a byte
// at a time, as the program does.
void RawWriteLoop(const std::string& path, const std::string& bytes, Sampled& into) {
    const double cpuStart = ThreadCpuSeconds();
    const double start = MonotonicSeconds();
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("raw write: cannot open " + path);
    }
    for (char byte : bytes) {
        if (::write(fd, &byte, 1) != 1) {
            ::close(fd);
            throw std::runtime_error("raw write: a write to " + path + " failed");
        }
    }
    ::close(fd);
    into.Add(MonotonicSeconds() - start, ThreadCpuSeconds() - cpuStart);
}

void PrintRow(const char* name, const Sampled& sampled, double catMedian) {
    const Figures f = Summarise(sampled.wall);
    const Figures cpu = Summarise(sampled.cpu);
    std::printf("%-46s %8.2f %8.2f %8.2f %8.4f %7.2f %8.2f\n", name, f.median * 1e3, f.min * 1e3,
                f.max * 1e3, f.median / LineSeconds, f.median / catMedian, cpu.median * 1e3);
}

void ExpectExit(const ProcessRun& run, const std::string& what) {
    if (run.exitCode != 0) {
        throw std::runtime_error(what + " exited with " + std::to_string(run.exitCode));
    }
}

int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qtApplication(argc, argv);

    QTemporaryDir directory;
    if (!directory.isValid()) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    const std::filesystem::path base = directory.path().toStdString();
    const std::filesystem::path file = WriteBenchFile(base);
    const std::string lineBytes = '<' + BenchStoredBytes();
    const std::filesystem::path lineFile = base / "line.bin";
    std::ofstream(lineFile, std::ios::binary) << lineBytes;

    // The command-line program must put exactly these bytes (and its close mark) on the line.
    const ProcessRun dry = RunTimed({options.upload, "--dry-run", file.string()});
    if (dry.exitCode != 0 || dry.output != lineBytes + '#') {
        throw std::runtime_error("ctcss-upload --dry-run does not give the expected bytes");
    }

    BenchPty pty;
    DrainThread reader(pty.Master());
    WindowDriver window(pty.SlavePath(), file);
    std::size_t expected = 0;

    Sampled cat, upload, dryRun, raw, open, load, click, close, sequence;
    constexpr int WarmUp = 2;
    for (int run = 0; run < options.runs + WarmUp; ++run) {
        const bool counted = run >= WarmUp;

        const ProcessRun catRun = RunTimed({"cat", lineFile.string()}, {pty.SlavePath()});
        ExpectExit(catRun, "cat into " + pty.SlavePath());
        ExpectBytes(reader, expected += lineBytes.size(), "cat");

        const ProcessRun cliRun =
            RunTimed({options.upload, "--port", pty.SlavePath(), file.string()});
        ExpectExit(cliRun, "ctcss-upload");
        ExpectBytes(reader, expected += lineBytes.size() + 1, "ctcss-upload");

        const ProcessRun dryRunRun =
            RunTimed({options.upload, "--dry-run", file.string()}, {"/dev/null"});
        ExpectExit(dryRunRun, "ctcss-upload --dry-run");

        Sampled rawRun;
        RawWriteLoop(pty.SlavePath(), lineBytes, rawRun);
        ExpectBytes(reader, expected += lineBytes.size(), "raw write loop");

        const WindowDriver::Times t = window.Cycle();
        ExpectBytes(reader, expected += lineBytes.size() + 1, "window");

        if (counted) {
            cat.Add(catRun.seconds, CpuSeconds(catRun));
            upload.Add(cliRun.seconds, CpuSeconds(cliRun));
            dryRun.Add(dryRunRun.seconds, CpuSeconds(dryRunRun));
            raw.Add(rawRun.wall.front(), rawRun.cpu.front());
            open.Add(t.open.wall, t.open.cpu);
            load.Add(t.load.wall, t.load.cpu);
            click.Add(t.upload.wall, t.upload.cpu);
            close.Add(t.close.wall, t.close.cpu);
            sequence.Add(t.open.wall + t.load.wall + t.upload.wall + t.close.wall,
                         t.open.cpu + t.load.cpu + t.upload.cpu + t.close.cpu);
        }
    }

    const double catMedian = Summarise(cat.wall).median;
    std::printf("Upload of %zu bytes (start mark, %zu data bytes, \"$\") into a pseudo-terminal, "
                "master drained by a reader thread; %d runs after %d warm-up runs.\n",
                BenchUploadBytes, BenchDataBytes, options.runs, WarmUp);
    std::printf("Line time at 19200 baud: %zu bytes x 10 bits / 19200 = %.1f ms; target: at "
                "most %.2f of it (%.1f ms) beyond it.\n\n",
                BenchUploadBytes, LineSeconds * 1e3, TargetShare, LineSeconds * TargetShare * 1e3);
    std::printf("%-46s %8s %8s %8s %8s %7s %8s\n", "wall time unless marked cpu", "median", "min",
                "max", "/line", "/cat", "cpu");
    std::printf("%-46s %8s %8s %8s %8s %7s %8s\n", "", "ms", "ms", "ms", "", "", "ms");
    PrintRow("cat line.bin > pty (process)", cat, catMedian);
    PrintRow("(a) ctcss-upload --port pty (process, +\"#\")", upload, catMedian);
    PrintRow("    ctcss-upload --dry-run (process, no port)", dryRun, catMedian);
    PrintRow("(b) window: upload click (Panel3Click)", click, catMedian);
    PrintRow("    window: open + load + upload + close", sequence, catMedian);
    PrintRow("    window: open toggle (Button6Click)", open, catMedian);
    PrintRow("    window: load click (Panel3Click)", load, catMedian);
    PrintRow("    window: close toggle (Button6Click, \"#\")", close, catMedian);
    PrintRow("write() per byte, in-process (floor)", raw, catMedian);

    // The line carries at most 1920 bytes a second, so an honest upload takes at least the
    // line time: the target is the time beyond it, at most TargetShare of it.
    const auto verdict = [](double share) {
        if (share < 1.0) {
            return "FASTER THAN THE LINE: the count cannot be honest";
        }
        return share - 1.0 <= TargetShare ? "within the target" : "MISSES the target";
    };
    const double a = Summarise(upload.wall).median / LineSeconds;
    const double b = Summarise(click.wall).median / LineSeconds;
    std::printf("\n(a) ctcss-upload: %.4f of the line time (%+.4f beyond it), %.2f x cat: %s\n", a,
                a - 1.0, Summarise(upload.wall).median / catMedian, verdict(a));
    std::printf("(b) window upload click: %.4f of the line time (%+.4f beyond it), %.2f x cat: "
                "%s\n",
                b, b - 1.0, Summarise(click.wall).median / catMedian, verdict(b));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return RunReportingFailure("ctcss-bench-upload", Run, argc, argv);
}
