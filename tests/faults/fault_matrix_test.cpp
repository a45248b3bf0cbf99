// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does when the port fails, against real pseudo-terminals: the real serial
// port under the main window's logic (with recording stand-ins for the window's controls), and the
// built ctcss-upload run as a separate process. Every case checks the message, that the state shown
// matches the port's real state, that no byte counted as sent was lost or repeated, and that the
// program works again afterwards.

#include "core/main_window.h"
#include "core/window_messages.h"
#include "qt/serial/serial_port.h"
#include "sim/simulated_coder.h"
#include "tests/support/fakes.h"
#include "tests/support/letters.h"
#include "tests/support/pipe_rescue.h"
#include "tests/support/port_failure.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = EComPort::Kind;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string WithoutFiller(std::string bytes, char filler) {
    bytes.erase(std::remove(bytes.begin(), bytes.end(), filler), bytes.end());
    return bytes;
}

// The real serial port, with a hook that runs once right after a given number of writes
// (the start mark is the first): the moment the upload has handed the driver the data byte
// of that index. The count shown follows the line, so it cannot mark that moment.
class HookedPort : public IComPort {
public:
    explicit HookedPort(IComPort& port) : m_port(port) {}
    std::string Port() const override { return m_port.Port(); }
    void SetPort(const std::string& name) override { m_port.SetPort(name); }
    bool Connected() const override { return m_port.Connected(); }
    void SetConnected(bool connected) override { m_port.SetConnected(connected); }
    int WriteStr(std::string_view bytes) override {
        const int n = m_port.WriteStr(bytes);
        if (hook && ++m_writes == hookAfterWrites) {
            std::exchange(hook, nullptr)();
        }
        return n;
    }
    DeviceIdentity Identity() const override { return m_port.Identity(); }
    int OutputQueued() override {
        if (std::exchange(m_reportGone, false)) {
            throw EComPort(Kind::DeviceGone, Port(), EComPort::Action::ReadQueue,
                           "the device is no longer available");
        }
        return m_port.OutputQueued();
    }
    void PurgeOutput() override { m_port.PurgeOutput(); }
    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        return m_port.WaitUntilSent(bound);
    }

    // Runs `hook` after the write of data byte `index` of the next upload.
    void HookAfterDataByte(int index, std::function<void()> f) {
        m_writes = 0;
        hookAfterWrites = index + 2;
        hook = std::move(f);
    }

    // The next read of the queue's count says the device is gone, as a vanished one does,
    // while the device itself stays: a device that comes back under its own number.
    void ReportGoneOnce() { m_reportGone = true; }

    int hookAfterWrites = 0;
    std::function<void()> hook;

private:
    IComPort& m_port;
    int m_writes = 0;
    bool m_reportGone = false;
};

// The main window's logic, wired as the windows wire it, with stand-in controls on the real
// serial port.
class Program {
public:
    Program() {
        for (const DataCategory& c : Categories) {
            const std::string name(c.name);
            m_panels.push_back(std::make_unique<FakePanel>("panel-" + name, log));
            m_labels.push_back(std::make_unique<FakeLabel>("label-" + name, log));
        }
        std::array<PanelCycle::Controls, CategoryCount> controls{};
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            controls[i] = {m_panels[i].get(), m_labels[i].get()};
        }
        window = std::make_unique<MainWindow>(
            link, uploads, MainWindow::Controls{controls, toggle, light, timer, dialog}, view,
            messages, app);
    }

    // The second click on a ready panel; the upload's failure, if any, as the standard error
    // display got it.
    std::optional<EComPort> Upload(CategoryId id) {
        app.lastPortError.reset();
        window->PanelClick(id);
        return app.lastPortError;
    }

    FakePanel& Panel(CategoryId id) { return *m_panels[static_cast<std::size_t>(id)]; }
    FakeLabel& Label(CategoryId id) { return *m_labels[static_cast<std::size_t>(id)]; }

    // First click on an idle panel, with `content` chosen in the dialog.
    void Load(CategoryId id, const std::string& content) {
        dialog.answers.push_back(
            m_dir.Write("data." + std::string(CategoryOf(id).extension), content));
        window->PanelClick(id);
        ASSERT_EQ(window->Cycle().StateOf(id), PanelCycle::State::Ready);
    }

    // The panel still shows the upload that failed, and the others stay locked.
    // The count shows at most `lastCount` (the data bytes the line can have carried), or
    // still the file's own count when not one data byte is known to have left.
    void ExpectStoppedUpload(CategoryId id, int lastCount, int fileCount = -1) {
        EXPECT_EQ(window->Cycle().StateOf(id), PanelCycle::State::Uploading);
        EXPECT_EQ(window->Cycle().Data().LoadedFlag(id), 1);
        EXPECT_EQ(Panel(id).color, UploadingColor);
        EXPECT_EQ(Panel(id).caption, UploadingCaption);
        const int shown = std::stoi(Label(id).caption);
        EXPECT_TRUE(shown <= lastCount || shown == fileCount) << shown;
        EXPECT_TRUE(Label(id).visible);
        for (const DataCategory& c : Categories) {
            EXPECT_EQ(Panel(c.id).enabled, c.id == id) << c.name;
        }
    }

    void ExpectIdleAfterUpload(CategoryId id) {
        EXPECT_EQ(window->Cycle().StateOf(id), PanelCycle::State::Idle);
        EXPECT_EQ(Panel(id).caption, CategoryOf(id).resetCaption);
        EXPECT_FALSE(Label(id).visible);
        for (const DataCategory& c : Categories) {
            EXPECT_TRUE(Panel(c.id).enabled) << c.name;
        }
    }

    EventLog log;
    FakeOpenDialog dialog;
    FakeMessageBox messages;
    FakeCaption toggle;
    FakeApplication app;
    TComPort port;
    HookedPort hooked{port};
    CoderLink link{hooked};
    // The upload runs on the test's thread, so the label's hooks act in the middle of it.
    SyncUploadRunner uploads{link};
    FakeLight light;
    FakeTimer timer;
    FakeView view;
    std::unique_ptr<MainWindow> window;

private:
    TempDir m_dir;
    std::vector<std::unique_ptr<FakePanel>> m_panels;
    std::vector<std::unique_ptr<FakeLabel>> m_labels;
};

struct ProcessRun {
    int exitCode = -1; // -1 when it did not end normally
    std::string err;
};

// Runs `program` with `args` to its end.
ProcessRun RunToEnd(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    ProcessRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString()
                      << " did not run: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = process.readAllStandardError().toStdString();
    return run;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Where QSerialPort keeps the lock of `devicePath`: "LCK.." and the name under /dev with "/"
// made "_", in the first of its lock folders this user may write to.
std::string LockFileOf(const std::string& devicePath) {
    const QStringList folders{"/var/lock",         "/etc/locks", "/var/spool/locks",
                              "/var/spool/uucp",   "/tmp",       "/var/tmp",
                              "/var/lock/lockdev", "/run/lock",  QDir::tempPath()};
    QString name = Q(devicePath);
    name.remove(0, name.startsWith(QLatin1String("/dev/")) ? 5 : 0);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (info.isReadable() && info.isWritable()) {
            return (folder + QLatin1String("/LCK..") + name).toStdString();
        }
    }
    return {};
}

using Faults = PtyTest;

// ---------------------------------------------------------------------------------------
// Opening

TEST_F(Faults, PortsThatCannotOpenLeaveTheToggleClosedAndTheProgramUsable) {
    TempDir dir;
    const std::string plainFile = dir.Write("not-a-port", "data").string();
    struct Case {
        std::string name;
        Kind kind;
        std::string says;
    };
    const std::vector<Case> cases{
        {"/dev/ctcss-no-such-port", Kind::NotFound, "does not exist (No such file or directory)"},
        {"", Kind::NotFound, "(no port name): no port has been chosen"},
        {plainFile, Kind::NotASerialPort, "is not a serial device (it is a regular file)"},
        {"/dev/null", Kind::NotASerialPort, "is not a serial device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("port \"" + c.name + "\"");
        Program program;
        program.Load(CategoryId::UHF, "AB$");

        const auto error = Failure([&] { program.window->Toggle(c.name); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->what();
        EXPECT_TRUE(Contains(error->what(), "Cannot open serial port")) << error->what();
        EXPECT_TRUE(Contains(error->what(), c.says)) << error->what();
        EXPECT_FALSE(program.port.Connected());
        EXPECT_EQ(program.toggle.caption, OpenCaption);
        EXPECT_TRUE(program.messages.shown.empty()) << "the error display shows it, not a box";

        // An upload now gets the "not open" message and stays ready.
        program.window->PanelClick(CategoryId::UHF);
        ASSERT_EQ(program.messages.shown.size(), 1u);
        EXPECT_EQ(program.messages.shown[0].text, NotOpenText);
        EXPECT_EQ(program.window->Cycle().StateOf(CategoryId::UHF), PanelCycle::State::Ready);

        // Choosing a real port works as if nothing had happened.
        program.window->Toggle(pty->SlavePath());
        EXPECT_EQ(program.toggle.caption, CloseCaption);
        program.window->PanelClick(CategoryId::UHF);
        program.ExpectIdleAfterUpload(CategoryId::UHF);
        program.window->Toggle(pty->SlavePath());
        EXPECT_EQ(program.toggle.caption, OpenCaption);
        EXPECT_EQ(pty->ReadUntilQuiet(), ">AB$#");
    }
}

TEST_F(Faults, APortTheUserMayNotOpenNamesTheGroupToJoin) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run ctcss-upload as another user";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0) << std::strerror(errno);
    const auto file = dir.Write("a.vhf", "AB$");
    ASSERT_EQ(::chmod(pty->SlavePath().c_str(), 0600), 0) << std::strerror(errno);
    struct stat device {};
    ASSERT_EQ(::stat(pty->SlavePath().c_str(), &device), 0);
    ASSERT_EQ(device.st_uid, 0u);

    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                               QStringLiteral(CTCSS_UPLOAD_BINARY)};
    const QStringList upload{"--port", Q(pty->SlavePath()), Q(file.string())};
    const ProcessRun denied = RunToEnd(setpriv, asNobody + upload);
    EXPECT_EQ(denied.exitCode, 4) << denied.err;
    EXPECT_TRUE(Contains(denied.err, "\"" + pty->SlavePath() + "\": permission denied"))
        << denied.err;
    const group* owners = ::getgrgid(device.st_gid);
    ASSERT_NE(owners, nullptr);
    EXPECT_TRUE(Contains(denied.err, "sudo usermod -aG " + std::string(owners->gr_name) + " $USER"))
        << denied.err;
    EXPECT_TRUE(Contains(denied.err, "nothing was sent")) << denied.err;
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
    EXPECT_FALSE(std::filesystem::exists(LockFileOf(pty->SlavePath())));

    // The owner still can.
    const ProcessRun allowed = RunToEnd(QStringLiteral(CTCSS_UPLOAD_BINARY), upload);
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(pty->ReadUntilQuiet(), "<AB$#");
}

// A program holding the port keeps others out; once it is killed, its lock is stale and the
// next run goes through and sends everything.
TEST_F(Faults, KilledMidUploadTheHolderLeavesNothingThatBlocksTheNextRun) {
    TempDir dir;
    const std::string data = Letters(1899);
    QStringList args{"--port", Q(pty->SlavePath())};
    std::string line;
    for (int i = 0; i < 30; ++i) {
        args << Q(dir.Write("f" + std::to_string(i) + ".vhf", data + "$").string());
        line += "<" + data + "$";
    }
    line += "#";

    QProcess holder;
    holder.start(QStringLiteral(CTCSS_UPLOAD_BINARY), args);
    ASSERT_TRUE(holder.waitForStarted(10000));
    std::string received = pty->Read(4000, 10s);
    ASSERT_EQ(received.size(), 4000u) << "the upload did not start";
    // Stop the line under the running upload, and the program itself while its write waits,
    // so that its write time-out cannot end it first on a busy machine.
    ASSERT_EQ(::tcflow(pty->Slave(), TCOOFF), 0) << std::strerror(errno);
    ASSERT_EQ(::kill(static_cast<pid_t>(holder.processId()), SIGSTOP), 0) << std::strerror(errno);
    received += pty->ReadUntilQuiet(150ms);

    Program program;
    const auto busy = Failure([&] { program.window->Toggle(pty->SlavePath()); });
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->kind(), Kind::InUse) << busy->what();
    EXPECT_TRUE(Contains(busy->what(), pty->SlavePath())) << busy->what();
    EXPECT_TRUE(Contains(busy->what(), "another program holds the port")) << busy->what();
    EXPECT_TRUE(Contains(busy->what(), "ctcss-upload (PID " + std::to_string(holder.processId()) +
                                           ") holds its lock file"))
        << busy->what();
    EXPECT_FALSE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, OpenCaption);

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit)
        << "it ended on its own: " << holder.readAllStandardError().toStdString();
    ASSERT_EQ(::tcflow(pty->Slave(), TCOON), 0) << std::strerror(errno);
    received += pty->ReadUntilQuiet();
    // What came is the start of the upload, cut short, and nothing else.
    EXPECT_LT(received.size(), line.size() - 1);
    EXPECT_EQ(received, line.substr(0, received.size()));
    ASSERT_TRUE(std::filesystem::exists(LockFileOf(pty->SlavePath())))
        << "the killed program's lock is left behind";

    const auto again = dir.Write("again.dvs", "XY\r\n$");
    const ProcessRun run = RunToEnd(QStringLiteral(CTCSS_UPLOAD_BINARY),
                                    {"--port", Q(pty->SlavePath()), Q(again.string())});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(pty->ReadUntilQuiet(), "]XY$#");
    // The window gets the port too, and leaves no lock behind.
    program.window->Toggle(pty->SlavePath());
    EXPECT_EQ(program.toggle.caption, CloseCaption);
    program.window->Toggle(pty->SlavePath());
    EXPECT_EQ(pty->ReadUntilQuiet(), "#");
    EXPECT_FALSE(std::filesystem::exists(LockFileOf(pty->SlavePath())));
}

// A lock file of a process that is gone does not hold the port; a running one's does.
TEST_F(Faults, ALockFileBlocksOnlyWhileItsProcessRuns) {
    const std::string lockPath = LockFileOf(pty->SlavePath());
    ASSERT_FALSE(lockPath.empty()) << "no lock folder may be written to";
    const auto writeLock = [&](qint64 gonePid, const std::string& application) {
        std::ofstream(lockPath, std::ios::trunc)
            << gonePid << '\n'
            << application << '\n'
            << QSysInfo::machineHostName().toStdString() << '\n';
    };
    struct Removed {
        std::string path;
        ~Removed() { std::filesystem::remove(path); }
    } cleanup{lockPath};

    const pid_t gone = ::fork();
    ASSERT_NE(gone, -1) << std::strerror(errno);
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    writeLock(gone, "ctcss-upload");
    {
        Program program;
        program.window->Toggle(pty->SlavePath());
        EXPECT_TRUE(program.port.Connected());
        EXPECT_EQ(program.toggle.caption, CloseCaption);
        program.window->Toggle(pty->SlavePath());
        EXPECT_EQ(pty->ReadUntilQuiet(), "#");
    }

    // A running process's lock holds the port in each format of the convention, written by
    // a program that neither opens the port exclusively nor locks the device, and it stays.
    QProcess running;
    running.start(QStringLiteral("sleep"), {"30"});
    ASSERT_TRUE(running.waitForStarted(10000));
    const int pid = static_cast<int>(running.processId());
    char tenColumns[16];
    std::snprintf(tenColumns, sizeof tenColumns, "%10d\n", pid);
    std::string binary(sizeof(pid), '\0');
    std::memcpy(binary.data(), &pid, sizeof(pid));
    const std::string hostName = QSysInfo::machineHostName().toStdString();
    const struct {
        const char* format;
        std::string bytes;
    } formats[] = {
        {"ten columns", tenColumns},
        {"binary", binary},
        {"with a name", std::to_string(pid) + " sleep\n"},
        {"QLockFile", std::to_string(pid) + "\nsleep\n" + hostName + "\n"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        std::ofstream(lockPath, std::ios::binary | std::ios::trunc) << f.bytes;
        Program program;
        const auto busy = Failure([&] { program.window->Toggle(pty->SlavePath()); });
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->kind(), Kind::InUse) << busy->what();
        EXPECT_TRUE(Contains(busy->what(), "(PID " + std::to_string(pid) +
                                               ") holds its lock file (" + lockPath + ")"))
            << busy->what();
        ASSERT_TRUE(busy->holder());
        EXPECT_EQ(busy->holder()->pid, pid);
        EXPECT_EQ(busy->holder()->program, "sleep");
        EXPECT_FALSE(program.port.Connected());
        EXPECT_EQ(program.toggle.caption, OpenCaption);
        std::ifstream left(lockPath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), f.bytes)
            << "the lock of a running program was touched";
    }
    running.kill();
    running.waitForFinished();
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

// The lock folders are everyone's. What lies under the port's lock name and names no
// running program (a named pipe, a link, an empty or a garbled file) does not hang the open:
// the port stays closed, and the message names the file and how to clear it. Once it is
// gone, the port opens. (A link to /dev/zero, which a reader that follows links reads until
// memory runs out, is tried in lock folders of the tests' own only: lock_files_test.)
TEST_F(Faults, WhatIsNoLockUnderTheLockNameIsNamedWithoutWaiting) {
    const std::string lockPath = LockFileOf(pty->SlavePath());
    ASSERT_FALSE(lockPath.empty()) << "no lock folder may be written to";
    struct Removed {
        std::string path;
        ~Removed() { std::filesystem::remove(path); }
    } cleanup{lockPath};
    const struct {
        const char* what;
        std::function<void()> make;
        LockFileTrouble::What trouble;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0666), 0); },
         LockFileTrouble::What::NotAFile},
        {"a link", [&] { std::filesystem::create_symlink("/etc/hostname", lockPath); },
         LockFileTrouble::What::Link},
        {"an empty file", [&] { std::ofstream{lockPath}; }, LockFileTrouble::What::Empty},
        {"garbage", [&] { std::ofstream{lockPath} << "zzz\n"; },
         LockFileTrouble::What::NoProcessId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(lockPath);
        c.make();
        Program program;
        PipeRescue rescue({lockPath}, 10s);
        const auto busy = Failure([&] { program.window->Toggle(pty->SlavePath()); });
        EXPECT_FALSE(rescue.Stop()) << "the open waited on the lock file";
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->kind(), Kind::InUse) << busy->what();
        ASSERT_TRUE(busy->lockTrouble()) << busy->what();
        EXPECT_EQ(busy->lockTrouble()->what, c.trouble);
        EXPECT_TRUE(
            Contains(busy->what(), "the lock file " + lockPath + " names no running program"))
            << busy->what();
        EXPECT_TRUE(Contains(busy->what(), "(rm " + lockPath)) << busy->what();
        const std::string shown = WindowText(*busy);
        EXPECT_TRUE(Contains(shown, "sudo rm " + lockPath)) << shown;
        EXPECT_FALSE(Contains(shown, "egy m\u00e1sik program haszn\u00e1lja")) << shown;
        EXPECT_FALSE(program.port.Connected());
        EXPECT_EQ(program.toggle.caption, OpenCaption);
        EXPECT_TRUE(std::filesystem::is_symlink(lockPath) || std::filesystem::exists(lockPath))
            << "left for the user to clear";
    }

    // ctcss-upload says the same in its words.
    const TempDir dir;
    const auto file = dir.Write("a.dvs", "AB\r\n$");
    const ProcessRun refused = RunToEnd(QStringLiteral(CTCSS_UPLOAD_BINARY),
                                        {"--port", Q(pty->SlavePath()), Q(file.string())});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(Contains(refused.err, "names no running program: it holds no process id"))
        << refused.err;
    EXPECT_EQ(pty->ReadUntilQuiet(), "");

    std::filesystem::remove(lockPath);
    Program program;
    program.window->Toggle(pty->SlavePath());
    EXPECT_TRUE(program.port.Connected());
    program.window->Toggle(pty->SlavePath());
    EXPECT_EQ(pty->ReadUntilQuiet(), "#");
}

// ---------------------------------------------------------------------------------------
// Uploading

// The upload on `port` that the device's going stops after data byte 100 (`vanish` makes
// it go): reported once, the port closed, at most what was counted as sent on the line.
void ExpectTheUploadStoppedOnce(Program& program, const std::string& port, const std::string& data,
                                const std::function<void()>& vanish,
                                const std::function<std::string()>& received) {
    program.hooked.HookAfterDataByte(100, vanish);
    const auto gone = program.Upload(CategoryId::RH);
    ASSERT_TRUE(gone);
    EXPECT_EQ(program.app.errors.size(), 1u);
    EXPECT_EQ(gone->kind(), Kind::DeviceGone) << gone->what();
    // The queue's count, read after each byte, is the first to find it gone.
    EXPECT_TRUE(Contains(gone->what(), "Cannot read the output queue of serial port \"" + port +
                                           "\": the device is no longer available"))
        << gone->what();
    EXPECT_FALSE(program.port.Connected()) << "a vanished device is closed";
    // and shown closed: the toggle offers to open it, the list to choose another.
    EXPECT_EQ(program.toggle.caption, OpenCaption);
    EXPECT_TRUE(program.view.portListEnabled);
    program.ExpectStoppedUpload(CategoryId::RH, 100, 500);
    const std::string sent = "[" + data.substr(0, 101);
    const std::string got = received();
    EXPECT_LE(got.size(), sent.size());
    EXPECT_EQ(got, sent.substr(0, got.size()));

    // The failure is reported once: the next click finds the port closed.
    program.window->PanelClick(CategoryId::RH);
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, NotOpenText);
}

// Which device a record was cut on is known by the device's number, not the name that
// reached it: here one name (a link, as /dev/serial/by-id/... is) reaches first the device
// that vanishes, then another one. The other device was made while the first still existed,
// so their numbers differ whatever numbers the system hands out.
TEST(FaultsOnTheCoder, AVanishedDeviceStopsTheUploadOnceAndANewOneTakesAllOfIt) {
    SimulatedCoder first;
    first.Start();
    SimulatedCoder second;
    second.Start();
    ASSERT_NE(first.PortPath(), second.PortPath());
    TempDir dir;
    const std::string link = (dir.path() / "coder").string();
    std::filesystem::create_symlink(first.PortPath(), link);

    Program program;
    const std::string data = Letters(500);
    program.Load(CategoryId::RH, data + "$");
    program.window->Toggle(link);
    ASSERT_TRUE(program.port.Connected());
    ExpectTheUploadStoppedOnce(
        program, link, data, [&] { first.CloseMaster(); }, [&] { return first.Received(); });

    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.PortPath(), link);
    program.window->Toggle(link);
    ASSERT_TRUE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, CloseCaption);
    // The cut record is elsewhere: the user is asked whether this is the same coder, and
    // says no.
    ASSERT_EQ(program.messages.asked.size(), 1u);
    EXPECT_TRUE(Contains(program.messages.asked[0].text, link)) << program.messages.asked[0].text;
    program.window->PanelClick(CategoryId::RH);
    program.ExpectIdleAfterUpload(CategoryId::RH);
    ASSERT_TRUE(second.WaitForReceived(data.size() + 2, 5s));
    EXPECT_EQ(second.Received(), "[" + data + "$");
    const auto events = second.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().data, data);
    EXPECT_TRUE(events.back().endedWithTerminator);
}

// A device that goes and comes back with its old number (an adapter plugged in again gets
// its old node) hears the cut record ended before anything else, without a question. A
// pseudo-terminal cannot be made to come back so (the next one gets the lowest free number,
// which another process may take first), so the port here says the device is gone while
// it stays.
TEST(FaultsOnTheCoder, ADeviceBackUnderItsOldNumberHearsTheCutRecordEndedFirst) {
    SimulatedCoder coder;
    coder.Start();
    Program program;
    const std::string data = Letters(500);
    program.Load(CategoryId::RH, data + "$");
    program.window->Toggle(coder.PortPath());
    ASSERT_TRUE(program.port.Connected());
    ExpectTheUploadStoppedOnce(
        program, coder.PortPath(), data, [&] { program.hooked.ReportGoneOnce(); },
        [&] { return coder.Received(); });

    program.window->Toggle(coder.PortPath());
    ASSERT_TRUE(program.port.Connected());
    EXPECT_TRUE(program.messages.asked.empty()) << program.messages.asked[0].text;
    program.window->PanelClick(CategoryId::RH);
    program.ExpectIdleAfterUpload(CategoryId::RH);
    // What the line carried of the cut record before the failure threw the rest away (on a
    // pseudo-terminal that may be nothing), then its "$", then the whole upload.
    const auto wholeArrived = [&] {
        const auto events = coder.Events();
        return !events.empty() && events.back().kind == SimEvent::Kind::Upload &&
               events.back().data == data && events.back().endedWithTerminator;
    };
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         !wholeArrived() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(10ms);
    }
    const std::string got = coder.Received();
    ASSERT_TRUE(wholeArrived()) << got;
    const std::string whole = "$[" + data + "$";
    ASSERT_GE(got.size(), whole.size()) << got;
    EXPECT_EQ(got.substr(got.size() - whole.size()), whole);
    const std::string cut = got.substr(0, got.size() - whole.size());
    EXPECT_EQ(cut, ("[" + data).substr(0, std::min<std::size_t>(cut.size(), 102)))
        << "only the cut record came before";
}

TEST_F(Faults, AWriteThatTimesOutStopsTheUploadAndTheRetrySendsItWhole) {
    Program program;
    const std::string data = Letters(300);
    program.Load(CategoryId::VHF, "\r\n" + data + "\r\n$");
    program.window->Toggle(pty->SlavePath());

    // After data byte 50 the line stops and what it buffers fills up.
    constexpr char filler = '\x01';
    std::size_t filled = 0;
    program.hooked.HookAfterDataByte(50, [&] {
        ASSERT_EQ(::tcflow(pty->Slave(), TCOOFF), 0) << std::strerror(errno);
        filled = pty->FillOutput(filler);
    });
    const auto timedOut = program.Upload(CategoryId::VHF);
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->kind(), Kind::TimedOut) << timedOut->what();
    EXPECT_TRUE(Contains(timedOut->what(), "Cannot write to serial port \"" + pty->SlavePath() +
                                               "\": timed out after 1100 ms; the byte was "
                                               "not sent"))
        << timedOut->what();
    EXPECT_TRUE(program.port.Connected()) << "a time-out leaves the port open";
    program.ExpectStoppedUpload(CategoryId::VHF, 50);
    // The write ran for its time-out, long enough for the line to carry every byte before.
    EXPECT_EQ(program.Label(CategoryId::VHF).caption, "50");

    ASSERT_EQ(::tcflow(pty->Slave(), TCOON), 0) << std::strerror(errno);
    const std::string before = WithoutFiller(pty->ReadUntilQuiet(), filler);
    RecordProperty("filled", static_cast<int>(filled));
    // Every byte counted as sent arrived, and the one that failed did not come later.
    EXPECT_EQ(before, "<" + data.substr(0, 51));

    program.window->PanelClick(CategoryId::VHF);
    program.ExpectIdleAfterUpload(CategoryId::VHF);
    program.window->Toggle(pty->SlavePath());
    // The cut record is ended first, so the coder does not take the retry into it; then
    // every byte once, from the start mark.
    EXPECT_EQ(pty->ReadUntilQuiet(), "$<" + data + "$#");
    EXPECT_EQ(program.app.errors.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Closing and leaving

TEST_F(Faults, ACloseMarkThatCannotGoOutIsReportedAndThePortEndsClosed) {
    Program program;
    program.window->Toggle(pty->SlavePath());
    ASSERT_EQ(::tcflow(pty->Slave(), TCOOFF), 0) << std::strerror(errno);
    pty->FillOutput('\x01');

    program.window->Toggle(pty->SlavePath());
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, InvalidPortText);
    EXPECT_EQ(program.messages.shown[0].caption, InvalidPortCaption);
    EXPECT_FALSE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, OpenCaption);

    ASSERT_EQ(::tcflow(pty->Slave(), TCOON), 0) << std::strerror(errno);
    EXPECT_EQ(WithoutFiller(pty->ReadUntilQuiet(), '\x01'), "") << "the failed \"#\" came later";
    program.window->Toggle(pty->SlavePath());
    program.window->Toggle(pty->SlavePath());
    EXPECT_EQ(pty->ReadUntilQuiet(), "#");
    EXPECT_EQ(program.messages.shown.size(), 1u);
}

TEST_F(Faults, ACloseMarkThatCannotGoOutOnExitKeepsTheProgramRunning) {
    Program program;
    program.window->Toggle(pty->SlavePath());
    ASSERT_EQ(::tcflow(pty->Slave(), TCOOFF), 0) << std::strerror(errno);
    pty->FillOutput('\x01');

    const auto error = Failure([&] { program.window->Exit(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::TimedOut);
    EXPECT_TRUE(Contains(error->what(), pty->SlavePath())) << error->what();
    EXPECT_EQ(program.app.terminated, 0);
    EXPECT_TRUE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, CloseCaption);

    ASSERT_EQ(::tcflow(pty->Slave(), TCOON), 0) << std::strerror(errno);
    EXPECT_EQ(WithoutFiller(pty->ReadUntilQuiet(), '\x01'), "");
    program.window->Exit();
    EXPECT_EQ(program.app.terminated, 1);
    EXPECT_FALSE(program.port.Connected());
    EXPECT_EQ(pty->ReadUntilQuiet(), "#");
}

TEST_F(Faults, ClosingAfterTheDeviceVanishedSaysSoAndShowsThePortClosed) {
    Program program;
    program.window->Toggle(pty->SlavePath());
    pty->CloseMaster();

    const auto error = Failure([&] { program.window->Toggle(pty->SlavePath()); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(Contains(error->what(), "Cannot close serial port \"" + pty->SlavePath() + "\""))
        << error->what();
    EXPECT_EQ(error->kind(), Kind::DeviceGone) << error->what();
    EXPECT_TRUE(Contains(error->what(), "the device is no longer available")) << error->what();
    EXPECT_FALSE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, OpenCaption);
    EXPECT_TRUE(program.messages.shown.empty());

    auto replacement = OpenPty();
    ASSERT_TRUE(replacement);
    program.window->Toggle(replacement->SlavePath());
    EXPECT_EQ(program.toggle.caption, CloseCaption);
    program.window->Toggle(replacement->SlavePath());
    EXPECT_EQ(replacement->ReadUntilQuiet(), "#");
}

TEST_F(Faults, TheToggleClosesTheOpenPortWhateverNameIsChosen) {
    auto other = OpenPty();
    ASSERT_TRUE(other);
    Program program;
    program.window->Toggle(pty->SlavePath());

    // The list is locked while a port is open; a name that differs closes the open port.
    program.window->Toggle("/dev/ctcss-no-such-port");
    EXPECT_FALSE(program.port.Connected());
    EXPECT_EQ(program.toggle.caption, OpenCaption);
    EXPECT_TRUE(program.messages.shown.empty());
    EXPECT_EQ(pty->ReadUntilQuiet(), "#") << "the close mark goes to the port that was open";

    program.window->Toggle(other->SlavePath());
    EXPECT_EQ(program.toggle.caption, CloseCaption);
    program.window->Toggle(other->SlavePath());
    EXPECT_EQ(other->ReadUntilQuiet(), "#");
    EXPECT_EQ(pty->ReadUntilQuiet(), "");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // QSerialPort and QProcess need an application object.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
