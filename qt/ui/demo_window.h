#pragma once

#include "simulated_coder.h"

#include <QWidget>

class QListWidget;

// The --demo companion: a simulated coder on a pseudo-terminal and a small window listing
// what it receives (uploads, close marks, line settings). The coder runs as long as the
// window exists.
class DemoWindow : public QWidget {
    Q_OBJECT
public:
    // Starts the coder; throws std::system_error when no pseudo-terminal can be had.
    explicit DemoWindow(QWidget* parent = nullptr);
    ~DemoWindow() override;

    // The port the program is to open.
    std::string PortPath() const { return m_coder.portPath(); }

private:
    void Append(const QString& line);

    SimulatedCoder m_coder;
    QListWidget* m_list;
};
