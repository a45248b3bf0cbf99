// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt info window: the Designer form with the download address fitted into its box, shown
// by "i" and closed by OK.

#include "info.h"

#include "controls/application.h"
#include "controls/look.h"
#include "controls/window_frame.h"
#include "core/info_address.h"
#include "ctcss_version.h"
#include "resources.h"
#include "ui_info.h"

TForm2::TForm2(TApplication& app, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm2>()) {
    InitResources();
    m_ui->setupUi(this);
    ApplyDesignedLook(this);
    SetUpFixedForm(this);
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_ui->Label4->setText(QString::fromStdString(DownloadAddress(CTCSS_DOWNLOAD_HOST)));
    FitAddress();
    Connect(app, m_ui->Button1, &TButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::FitAddress() {
    TLabel* label = m_ui->Label4;
    const QRect box = label->geometry();
    const QRect inside = m_ui->Bevel1->geometry().adjusted(1, 1, -1, -1);
    const Edges fitted = ::FitAddress({box.left(), box.right()}, {inside.left(), inside.right()},
                                      label->fontMetrics().horizontalAdvance(label->text()) + 4,
                                      RightEdge::OnLastPixel);
    if (fitted.left != box.left() || fitted.right != box.right()) {
        label->setGeometry(
            QRect(QPoint(fitted.left, box.top()), QPoint(fitted.right, box.bottom())));
    }
}

void TForm2::Button1Click() {
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    // OK is the only control that takes the focus; Enter or Space closes the window.
    m_ui->Button1->setFocus();
    QWidget::showEvent(event);
}
