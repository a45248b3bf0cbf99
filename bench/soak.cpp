// SPDX-License-Identifier: GPL-3.0-or-later
// Soak run: many consecutive uploads of random valid data files of random categories through
// the real serial port and panel cycle to the simulated coder, every byte compared.
//
//   ctcss-soak [COUNT [SEED]]     (COUNT defaults to 1000; SEED to a random one, printed)
//
// Prints "N uploads, M mismatches, T s" last; exits 1 when anything did not match.

#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "qt/serial/serial_port.h"
#include "sim/simulated_coder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The panels and labels only need to exist: the soak checks the bytes and the cycle's state.
// Not the recording fakes of the tests, whose logs would grow with every byte of every upload.
class QuietPanel : public IPanel {
public:
    void SetColor(TColor) override {}
    void SetCaption(const std::string&) override {}
    void SetEnabled(bool) override {}
    void Repaint() override {}
};

class QuietLabel : public ILabel {
public:
    void SetCaption(const std::string& c) override { caption = c; }
    void SetVisible(bool) override {}
    void Repaint() override {}
    std::string caption;
};

class QuietCaption : public ICaption {
public:
    void SetCaption(const std::string&) override {}
};

// Hands over the one file the soak wrote for the next load.
class NextFileDialog : public IOpenDialog {
public:
    void SetFilter(const std::string&) override {}
    void SetFileName(const std::filesystem::path& name) override { m_name = name; }
    bool Execute() override {
        if (!next) {
            return false;
        }
        m_name = *std::exchange(next, std::nullopt);
        return true;
    }
    std::filesystem::path FileName() const override { return m_name; }

    std::optional<std::filesystem::path> next;

private:
    std::filesystem::path m_name;
};

// The last message box and error display the run showed, empty once read.
class LastMessage : public IMessageBox, public IApplication {
public:
    void MessageBox(const std::string& text, const std::string& caption) override {
        shown = caption + ": " + text;
    }
    bool Ask(const std::string& text, const std::string& caption) override {
        MessageBox(text, caption);
        return false;
    }
    void Terminate() override {}
    void ShowException(const std::exception& error) override { shown = error.what(); }

    std::string shown;
};

struct RandomFile {
    std::string content; // what the file holds
    std::string data;    // what the coder must receive between start mark and "$"
};

// A valid data file: up to 1899 data bytes of any value but "$", CR, LF and Ctrl-Z, broken into
// lines by CR LF, LF or a lone CR, then "$" and anything after it.
RandomFile MakeFile(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(0, 1899);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    RandomFile file;
    const int size = length(rng);
    while (static_cast<int>(file.data.size()) < size) {
        const char c = static_cast<char>(byte(rng));
        if (c == '$' || c == '\r' || c == '\n' || c == '\x1a') {
            continue;
        }
        file.data += c;
        file.content += c;
        const int roll = percent(rng);
        if (roll < 3) {
            file.content += "\r\n";
        } else if (roll < 5) {
            file.content += '\n';
        } else if (roll < 6) {
            file.content += '\r';
        }
    }
    file.content += '$';
    for (int tail = percent(rng) % 8; tail > 0; --tail) {
        file.content += static_cast<char>(byte(rng));
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : std::random_device{}();
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s [COUNT [SEED]]\n", argv[0]);
        return 2;
    }
    std::mt19937 rng(seed);
    std::printf("seed %u\n", seed);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n",
                     dir.errorString().toStdString().c_str());
        return 2;
    }
    SimulatedCoder coder;
    try {
        coder.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot start the simulated coder: %s\n", e.what());
        return 2;
    }

    std::array<QuietPanel, CategoryCount> panels;
    std::array<QuietLabel, CategoryCount> labels;
    std::array<PanelCycle::Controls, CategoryCount> controls{};
    for (std::size_t i = 0; i < CategoryCount; ++i) {
        controls[i] = {&panels[i], &labels[i]};
    }
    NextFileDialog dialog;
    LastMessage messages;
    QuietCaption toggle;
    TComPort port;
    CoderLink link(port);
    // Uploads run on the runner's worker, as in the window; their ends come back through
    // this thread's event loop.
    QObject context;
    ThreadedUploadRunner uploads(link, [&context](std::function<void()> call) {
        QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
    });
    PanelCycle cycle(controls, dialog, link, uploads, messages, messages);
    PortConnection connection(link, toggle, messages, messages);

    std::uniform_int_distribution<std::size_t> category(0, CategoryCount - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string expected;        // every byte the coder must have received so far
    std::size_t checkedUpTo = 0; // bytes of `expected` compared already
    // The coder's events since the last check; an upload's event comes with its "$", so it
    // is there once every byte has arrived.
    std::mutex eventsMutex;
    std::condition_variable eventsChanged;
    std::vector<SimEvent> events;
    coder.SetEventCallback([&](const SimEvent& ev) {
        if (ev.kind != SimEvent::Kind::Line) {
            {
                std::lock_guard lock(eventsMutex);
                events.push_back(ev);
            }
            eventsChanged.notify_all();
        }
    });
    long mismatches = 0;
    const auto report = [&](long n, const std::string& what) {
        ++mismatches;
        if (mismatches <= 20) {
            std::fprintf(stderr, "upload %ld: %s\n", n, what.c_str());
        }
    };

    const auto started = std::chrono::steady_clock::now();
    for (long n = 1; n <= count; ++n) {
        try {
            // Now and then the user closes and opens the port between uploads.
            if (!port.Connected() || percent(rng) < 5) {
                if (port.Connected()) {
                    connection.Toggle(coder.PortPath());
                    expected += '#';
                }
                connection.Toggle(coder.PortPath());
            }
            const auto id = static_cast<CategoryId>(category(rng));
            const RandomFile file = MakeFile(rng);
            const auto path = std::filesystem::path(dir.path().toStdString()) /
                              ("upload." + std::string(CategoryOf(id).extension));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << file.content;
            dialog.next = path;

            cycle.Click(id);
            if (cycle.StateOf(id) != PanelCycle::State::Ready ||
                labels[static_cast<std::size_t>(id)].caption != std::to_string(file.data.size())) {
                report(n, "the load did not show " + std::to_string(file.data.size()) + " bytes");
                continue;
            }
            cycle.Click(id);
            expected += CategoryOf(id).startMark + file.data + '$';
            // Blocks until the worker posts (with a time limit it would spin).
            while (cycle.Busy()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            if (cycle.StateOf(id) != PanelCycle::State::Idle || !messages.shown.empty()) {
                report(n, "the upload did not end idle" +
                              (messages.shown.empty() ? "" : ": " + messages.shown));
                messages.shown.clear();
            }

            if (!coder.WaitForReceived(expected.size(), 10s)) {
                report(n, "the coder received " + std::to_string(coder.Received().size()) + " of " +
                              std::to_string(expected.size()) + " bytes");
                expected = coder.Received();
                checkedUpTo = expected.size();
                continue;
            }
            const std::string received = coder.Received();
            if (received.compare(checkedUpTo, std::string::npos, expected, checkedUpTo) != 0) {
                report(n, "the bytes differ");
                expected = received;
            }
            checkedUpTo = expected.size();
            std::vector<SimEvent> seen;
            {
                // The callback runs just after the bytes are published.
                std::unique_lock lock(eventsMutex);
                eventsChanged.wait_for(lock, 10s, [&] {
                    return std::any_of(events.begin(), events.end(), [](const SimEvent& ev) {
                        return ev.kind == SimEvent::Kind::Upload;
                    });
                });
                seen.swap(events);
            }
            std::size_t uploads = 0;
            for (const auto& ev : seen) {
                if (ev.kind == SimEvent::Kind::Upload) {
                    ++uploads;
                    if (ev.category != id || ev.data != file.data || !ev.endedWithTerminator) {
                        report(n, "the coder saw another upload: " + ev.text);
                    }
                } else if (ev.kind == SimEvent::Kind::Violation) {
                    report(n, "the coder saw: " + ev.text);
                }
            }
            if (uploads != 1) {
                report(n, "the coder saw " + std::to_string(uploads) + " uploads");
            }
        } catch (const std::exception& e) {
            report(n, e.what());
        }
    }
    try {
        connection.Toggle(coder.PortPath());
        expected += '#';
        if (!coder.WaitForReceived(expected.size(), 10s) || coder.Received() != expected) {
            report(count, "the close mark did not follow the last upload");
        }
    } catch (const std::exception& e) {
        report(count, e.what());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    coder.Stop();

    std::printf("%ld uploads, %ld mismatches, %.1f s\n", count, mismatches, elapsed.count());
    return mismatches == 0 ? 0 : 1;
}
