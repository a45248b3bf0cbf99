// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

class TComPort;

// A green light showing whether the port is open. It lights as soon as the port opens and
// goes dark a moment after it closes, so a close followed by a short reopen (the close
// mark) does not make it flicker. It does not redraw itself: every change raises OnChange
// and the owner has it repainted.
class TComLed : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DarkenDelay{100};

    explicit TComLed(QWidget* parent = nullptr);

    // Ties the light to `port`; it then shows the port's present state.
    void SetComPort(TComPort* port);

    bool IsLit() const { return m_lit; }

signals:
    void OnChange(bool lit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PortChanged(bool connected);
    void SetLit(bool lit);

    TComPort* m_port = nullptr;
    QTimer m_darken;
    bool m_lit = false;
};
