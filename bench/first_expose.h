// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends a start-up benchmark at its first shown window: when a window is first exposed,
// prints the moment its first paint is done and the resident memory at that moment, split
// into anonymous (heap, pixmaps) and file-backed (libraries), then quits the message loop.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class QuitOnFirstExpose : public QObject {
public:
    QuitOnFirstExpose() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!m_seen && event->type() == QEvent::Expose && window != nullptr) {
            m_seen = true;
            // The window paints itself while it handles the expose; a zero timer runs
            // after that.
            QTimer::singleShot(0, [] {
                const double now = std::chrono::duration<double>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
                std::printf("exposed %.9f anon %ld file %ld\n", now, StatusKiB("RssAnon:"),
                            StatusKiB("RssFile:"));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A "Name: value kB" line of /proc/self/status; -1 where there is none.
    static long StatusKiB(const char* name) {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (status == nullptr) {
            return -1;
        }
        char line[256];
        long value = -1;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, name, std::strlen(name)) == 0) {
                value = std::strtol(line + std::strlen(name), nullptr, 10);
                break;
            }
        }
        std::fclose(status);
        return value;
    }

    bool m_seen = false;
};
