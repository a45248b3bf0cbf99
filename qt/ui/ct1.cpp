#include "ct1.h"

#include "info.h"
#include "core/port_connection.h"
#include "resources.h"
#include "core/panel_cycle.h"
#include "ui_ct1.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/look.h"

#include <array>

TForm1::TForm1(TApplication& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_ui(std::make_unique<Ui::TForm1>()), m_openDialog1(this) {
    InitResources();
    m_ui->setupUi(this);
    ApplyDesignedLook(this);
    SetUpFixedForm(this);

    m_comPort1.SetPort(DefaultPortName());
    m_ui->ComComboBox1->SetComPort(m_comPort1);
    m_ui->ComLed1->SetComPort(&m_comPort1);

    // The category table names each category's panel and count label.
    std::array<PanelCycle::Controls, CategoryCount> controls{};
    for (const DataCategory& category : Categories) {
        auto* panel = findChild<TPanel*>(QString::fromUtf8(category.panel));
        auto* label = findChild<TLabel*>(QString::fromUtf8(category.label));
        Q_ASSERT(panel != nullptr && label != nullptr);
        controls[static_cast<std::size_t>(category.id)] = {panel, label};
    }
    m_cycle = std::make_unique<PanelCycle>(controls, m_openDialog1, m_comPort1, m_app);
    m_connection = std::make_unique<PortConnection>(m_comPort1, *m_ui->Button6, m_app, m_app);

    Connect(m_app, m_ui->Panel1, &TPanel::clicked, this, &TForm1::Panel1Click);
    Connect(m_app, m_ui->Panel2, &TPanel::clicked, this, &TForm1::Panel2Click);
    Connect(m_app, m_ui->Panel3, &TPanel::clicked, this, &TForm1::Panel3Click);
    Connect(m_app, m_ui->Panel4, &TPanel::clicked, this, &TForm1::Panel4Click);
    Connect(m_app, m_ui->Button5, &TButton::clicked, this, &TForm1::Button5Click);
    Connect(m_app, m_ui->Button6, &TButton::clicked, this, &TForm1::Button6Click);
    Connect(m_app, m_ui->Button7, &TButton::clicked, this, &TForm1::Button7Click);
    Connect(m_app, m_ui->ComLed1, &TComLed::OnChange, this, &TForm1::ComLed1Change);
    // A device that vanishes closes the port behind the toggle's back.
    connect(&m_comPort1, &TComPort::connectionChanged, this, [this](bool connected) {
        if (!connected) {
            m_connection->PortClosed();
        }
    });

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
