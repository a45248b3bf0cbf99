// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Recording stand-ins for the window's controls and the serial port, so the transfer and
// link logic can be driven and checked without a window or a device.

#include "core/clock.h"
#include "core/coder_link.h"
#include "core/com_port.h"
#include "core/control_interfaces.h"
#include "core/line_settings.h"
#include "core/main_window.h"
#include "core/upload_runner.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything the fakes are asked to do, in order, as short text lines
// ("Panel3.color=a06f41", "port.write=<"), so tests can check sequences across objects.
using EventLog = std::vector<std::string>;

class FakePanel : public IPanel {
public:
    FakePanel(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}
    void SetColor(TColor c) override {
        color = c;
        Log("color", std::to_string(c));
    }
    void SetCaption(const std::string& c) override {
        caption = c;
        Log("caption", c);
    }
    void SetEnabled(bool e) override {
        enabled = e;
        Log("enabled", e ? "1" : "0");
    }
    void Repaint() override { Log("repaint", ""); }

    TColor color = 0x808080;
    std::string caption;
    bool enabled = true;

private:
    void Log(const char* what, const std::string& value) {
        m_log.push_back(m_name + "." + what + "=" + value);
    }
    std::string m_name;
    EventLog& m_log;
};

class FakeLabel : public ILabel {
public:
    FakeLabel(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}
    void SetCaption(const std::string& c) override {
        caption = c;
        m_log.push_back(m_name + ".caption=" + c);
    }
    void SetVisible(bool v) override {
        visible = v;
        m_log.push_back(m_name + ".visible=" + (v ? "1" : "0"));
    }
    void Repaint() override {
        m_log.push_back(m_name + ".repaint");
        shownCaptions.push_back(caption);
    }

    std::string caption;
    bool visible = false;
    std::vector<std::string> shownCaptions; // caption at each repaint

private:
    std::string m_name;
    EventLog& m_log;
};

class FakeCaption : public ICaption {
public:
    void SetCaption(const std::string& c) override { caption = c; }
    std::string caption = "Megnyit\u00e1s";
};

// Records each change of the light, lit or dark.
class FakeLight : public ILight {
public:
    void SetLit(bool l) override { changes.push_back(l); }
    bool Lit() const { return !changes.empty() && changes.back(); }
    std::vector<bool> changes;
};

// Fires only when the test says the delay is over.
class FakeTimer : public ITimer {
public:
    void Start(std::chrono::milliseconds d, std::function<void()> then) override {
        ++starts;
        delay = d;
        m_then = std::move(then);
    }
    bool Pending() const { return static_cast<bool>(m_then); }
    void Fire() {
        auto then = std::move(m_then);
        m_then = nullptr;
        then();
    }
    int starts = 0;
    std::chrono::milliseconds delay{};

private:
    std::function<void()> m_then;
};

// The window itself: whether the port list is offered, and its closes.
class FakeView : public IMainView {
public:
    void EnablePortList(bool enabled) override { portListEnabled = enabled; }
    void CloseWindow() override {
        ++closes;
        if (onClose) {
            onClose();
        }
    }
    bool portListEnabled = false;
    int closes = 0;
    std::function<void()> onClose;
};

// Answers Execute() from a script: each entry is the chosen file, or nullopt for Cancel.
class FakeOpenDialog : public IOpenDialog {
public:
    void SetFilter(const std::string& f) override { filter = f; }
    void SetFileName(const std::filesystem::path& n) override { fileName = n; }
    bool Execute() override {
        ++runs;
        fileNameWhenRun = fileName;
        if (answers.empty()) {
            return false;
        }
        auto answer = answers.front();
        answers.erase(answers.begin());
        if (!answer) {
            return false;
        }
        fileName = *answer;
        return true;
    }
    std::filesystem::path FileName() const override { return fileName; }

    std::vector<std::optional<std::filesystem::path>> answers;
    std::string filter;
    std::filesystem::path fileName = "previous.vhf";
    std::filesystem::path fileNameWhenRun;
    int runs = 0;
};

class FakeMessageBox : public IMessageBox {
public:
    struct Shown {
        std::string text;
        std::string caption;
    };
    void MessageBox(const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption});
    }
    // Answers with the first of `answers` (no when there is none left), and records the
    // question among `shown` and `asked`.
    bool Ask(const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption});
        asked.push_back({text, caption});
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Shown> shown;
    std::vector<Shown> asked;
    std::vector<bool> answers;
};

class FakeApplication : public IApplication {
public:
    void Terminate() override { ++terminated; }
    void ShowException(const std::exception& e) override {
        errors.push_back(e.what());
        if (const auto* port = dynamic_cast<const EComPort*>(&e)) {
            lastPortError = *port;
        }
    }
    int terminated = 0;
    std::vector<std::string> errors;       // what the standard error display showed
    std::optional<EComPort> lastPortError; // the last of them that was the port's
};

// Time that passes only when someone sleeps: a slow line runs in no time.
class FakeClock : public IClock {
public:
    std::chrono::steady_clock::time_point Now() override { return now; }
    void SleepFor(std::chrono::milliseconds duration) override { now += duration; }
    std::chrono::steady_clock::time_point now{};
};

// Runs each upload at once on the calling thread, through the link, as the worker would.
class SyncUploadRunner : public IUploadRunner {
public:
    explicit SyncUploadRunner(CoderLink& link) : m_link(link) {}
    void Start(std::string bytes, UploadProgressFn progress, FinishedFn finished) override {
        m_running = true;
        const UploadOutcome outcome = m_link.Upload(bytes, progress);
        m_running = false;
        if (finished) {
            finished(outcome);
        }
    }
    bool Running() const override { return m_running; }

private:
    CoderLink& m_link;
    bool m_running = false;
};

// Holds a started upload until the test reports its progress and its end.
class ManualUploadRunner : public IUploadRunner {
public:
    void Start(std::string bytes, UploadProgressFn progress, FinishedFn finished) override {
        ++starts;
        started = std::move(bytes);
        m_progress = std::move(progress);
        m_finished = std::move(finished);
    }
    bool Running() const override { return static_cast<bool>(m_finished); }
    void Progress(std::size_t left) { m_progress(left, started.size()); }
    void Finish(UploadOutcome outcome) {
        auto finished = std::move(m_finished);
        m_finished = nullptr;
        finished(outcome);
    }

    std::string started; // the bytes of the last upload started
    int starts = 0;

private:
    UploadProgressFn m_progress;
    FinishedFn m_finished;
};

// A serial port that records what each device receives, and fails on request. A name
// reaches the device `devices` gives for it, or a device of its own name.
class FakeComPort : public IComPort {
public:
    explicit FakeComPort(EventLog& log) : m_log(log) {}

    std::string Port() const override { return m_name; }
    DeviceIdentity Identity() const override { return {Device(), {}}; }
    void SetPort(const std::string& name) override {
        if (name == m_name) {
            return;
        }
        const bool wasOpen = m_open;
        if (wasOpen) {
            DoClose();
        }
        m_name = name;
        if (wasOpen) {
            DoOpen();
        }
    }
    bool Connected() const override { return m_open; }
    void SetConnected(bool connected) override {
        if (connected && !m_open) {
            DoOpen();
        } else if (!connected && m_open) {
            DoClose();
        }
    }
    int WriteStr(std::string_view bytes) override {
        if (!m_open) {
            throw EComPort(EComPort::Kind::NotOpen, m_name, EComPort::Action::Write,
                           "the port is not open");
        }
        if (failWritesAfter && *failWritesAfter == 0) {
            if (clock) {
                clock->SleepFor(WriteTimeout(1)); // a write that times out takes its time
            }
            throw EComPort(EComPort::Kind::TimedOut, m_name, EComPort::Action::Write,
                           "the write timed out after 1100 ms; the byte was not sent");
        }
        if (failWritesAfter) {
            --*failWritesAfter;
        }
        ++writeCalls;
        written[Device()] += std::string(bytes);
        m_log.push_back("port.write=" + std::string(bytes));
        return static_cast<int>(bytes.size());
    }

    int OutputQueued() override {
        if (!m_open) {
            return 0;
        }
        if (queueGone) {
            throw EComPort(EComPort::Kind::DeviceGone, m_name, EComPort::Action::Write,
                           "Input/output error");
        }
        return queued;
    }
    void PurgeOutput() override {
        if (queued > 0) {
            const auto it = written.find(Device());
            it->second.resize(it->second.size() - static_cast<std::size_t>(queued));
            m_log.push_back("port.purge=" + std::to_string(queued));
            queued = 0;
        }
    }

    bool WaitUntilSent(std::chrono::milliseconds) override {
        if (!m_open) {
            return true;
        }
        if (queueGone) {
            throw EComPort(EComPort::Kind::DeviceGone, m_name, EComPort::Action::Write,
                           "Input/output error");
        }
        ++waits;
        return queued == 0;
    }

    // What the device `device` received, under any of its names.
    std::string Received(const std::string& device) const {
        auto it = written.find(device);
        return it == written.end() ? std::string() : it->second;
    }

    std::optional<int> failWritesAfter; // writes that still succeed before each one throws
    IClock* clock = nullptr;            // where a failing write spends its time-out
    // Bytes that stay in the output queue (the last ones written); a purge drops them.
    int queued = 0;
    bool queueGone = false;                            // OutputQueued reports a vanished device
    std::function<bool(const std::string&)> openFails; // name -> fail?
    bool closeFails = false;                           // closes, then reports the device gone
    bool closeDiscards = false;                        // closes, then reports bytes lost on the way
    std::map<std::string, std::string> devices;        // name -> the device it reaches
    std::map<std::string, std::string> written;        // device -> what it received
    int writeCalls = 0;
    int opens = 0;
    int waits = 0; // calls of WaitUntilSent while open

private:
    std::string Device() const {
        const auto it = devices.find(m_name);
        return it == devices.end() ? m_name : it->second;
    }
    void DoOpen() {
        if (openFails && openFails(m_name)) {
            throw EComPort(EComPort::Kind::NotFound, m_name, EComPort::Action::Open,
                           "No such file or directory");
        }
        m_open = true;
        ++opens;
        m_log.push_back("port.open=" + m_name);
    }
    void DoClose() {
        // As every real port: a close lets go of the port even when it fails, and says so
        // after.
        m_open = false;
        m_log.push_back("port.close=" + m_name);
        if (closeFails) {
            throw EComPort(EComPort::Kind::DeviceGone, m_name, EComPort::Action::Close,
                           "Input/output error");
        }
        if (closeDiscards) {
            throw EComPort(EComPort::Kind::TimedOut, m_name, EComPort::Action::Close,
                           "bytes were discarded");
        }
    }

    EventLog& m_log;
    std::string m_name = "COM1";
    bool m_open = false;
};
