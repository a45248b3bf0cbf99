#pragma once

// Ends a start-up benchmark at its first shown window: when a window is first exposed,
// prints the moment its first paint is done and quits the message loop.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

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
                std::printf("exposed %.9f\n", now);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
