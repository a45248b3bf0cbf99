#include "demo_window.h"

#include "vcl/form.h"

#include <QListWidget>
#include <QVBoxLayout>

DemoWindow::DemoWindow(QWidget* parent) : QWidget(parent), m_list(new QListWidget(this)) {
    setWindowTitle(QStringLiteral(" Simulated coder"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    resize(440, 260);

    // The coder reports on its reader thread; the list is filled on the GUI thread.
    m_coder.setEventCallback([this](const SimEvent& event) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(event.text)] { Append(text); },
            Qt::QueuedConnection);
    });
    m_coder.start();
    Append(QStringLiteral("port: %1").arg(QString::fromStdString(m_coder.portPath())));
}

DemoWindow::~DemoWindow() {
    // No callback may arrive once the window starts going away.
    m_coder.stop();
}

void DemoWindow::Append(const QString& line) {
    m_list->addItem(line);
    m_list->scrollToBottom();
}
