// SPDX-License-Identifier: GPL-3.0-or-later
#include "ct1.h"

#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "info.h"
#include "resources.h"
#include "ui_ct1.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/look.h"

#include <QCloseEvent>

#include <array>

TForm1::TForm1(TApplication& app, QWidget* parent) : TForm1(app, m_comPort1, parent) {}

// m_comPort1 is constructed before m_link, so the link may be given it here.
TForm1::TForm1(TApplication& app, IComPort& line, QWidget* parent)
    : QWidget(parent), m_app(app), m_link(line),
      m_uploads(m_link,
                [this](std::function<void()> call) {
                    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
                }),
      m_ui(std::make_unique<Ui::TForm1>()), m_openDialog1(this) {
    InitResources();
    m_ui->setupUi(this);
    ApplyDesignedLook(this);
    SetUpFixedForm(this);

    m_comPort1.SetPort(DefaultPortName());
    m_ui->ComComboBox1->SetComPort(m_comPort1);
    m_ui->ComLed1->SetComPort(&m_comPort1);

    // Which panel and count label show which category, in the order of CategoryId.
    const std::array<PanelCycle::Controls, CategoryCount> controls{{
        {m_ui->Panel3, m_ui->Label1}, // VHF
        {m_ui->Panel4, m_ui->Label2}, // UHF
        {m_ui->Panel2, m_ui->Label3}, // RH and X band
        {m_ui->Panel1, m_ui->Label4}, // DV, SSTV and ATV
    }};
    m_cycle =
        std::make_unique<PanelCycle>(controls, m_openDialog1, m_link, m_uploads, m_app, m_app);
    m_connection = std::make_unique<PortConnection>(m_link, *m_ui->Button6, m_app, m_app);
    m_cycle->SetPortLostHandler([this] { m_connection->PortLost(); });
    m_cycle->SetUploadEndedHandler([this] { UploadEnded(); });

    Connect(m_app, m_ui->Panel1, &TPanel::clicked, this, &TForm1::Panel1Click);
    Connect(m_app, m_ui->Panel2, &TPanel::clicked, this, &TForm1::Panel2Click);
    Connect(m_app, m_ui->Panel3, &TPanel::clicked, this, &TForm1::Panel3Click);
    Connect(m_app, m_ui->Panel4, &TPanel::clicked, this, &TForm1::Panel4Click);
    Connect(m_app, m_ui->Button5, &TButton::clicked, this, &TForm1::Button5Click);
    Connect(m_app, m_ui->Button6, &TButton::clicked, this, &TForm1::Button6Click);
    Connect(m_app, m_ui->Button7, &TButton::clicked, this, &TForm1::Button7Click);
    Connect(m_app, m_ui->ComLed1, &TComLed::OnChange, this, &TForm1::ComLed1Change);
    connect(&m_comPort1, &TComPort::connectionChanged, this, &TForm1::PortConnectionChanged);
    PortConnectionChanged(m_comPort1.Connected());

    // Every control's input passes the lock of a running upload.
    for (QWidget* control : findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }

    m_ui->Button5->setFocus();
}

TForm1::~TForm1() = default;

TComComboBox& TForm1::ComComboBox1() {
    return *m_ui->ComComboBox1;
}

void TForm1::Panel1Click() {
    m_cycle->Click(CategoryId::DV);
}

void TForm1::Panel2Click() {
    m_cycle->Click(CategoryId::RH);
}

void TForm1::Panel3Click() {
    m_cycle->Click(CategoryId::VHF);
}

void TForm1::Panel4Click() {
    m_cycle->Click(CategoryId::UHF);
}

void TForm1::Button5Click() {
    m_connection->Button5Click();
}

void TForm1::Button6Click() {
    m_connection->Button6Click(m_ui->ComComboBox1->Text());
}

void TForm1::Button7Click() {
    if (m_info != nullptr) {
        m_info->show();
        m_info->raise();
        m_info->activateWindow();
    }
}

void TForm1::ComLed1Change(bool) {
    m_ui->ComLed1->update();
}

void TForm1::PortConnectionChanged(bool connected) {
    // The toggle always closes the port it opened: the list cannot change under an open port.
    m_ui->ComComboBox1->setEnabled(!connected);
    if (!connected) {
        m_connection->PortClosed();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (m_cycle && m_cycle->Busy()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            // Dropped, not queued: nothing acts later either.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_cycle->Busy()) {
        // The upload ends within the line's time and its bounds; the window closes then.
        m_closeAfterUpload = true;
        event->ignore();
        return;
    }
    m_connection->WindowClosing();
    event->accept();
}

void TForm1::UploadEnded() {
    if (m_closeAfterUpload) {
        m_closeAfterUpload = false;
        close();
    }
}
