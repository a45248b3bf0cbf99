// SPDX-License-Identifier: GPL-3.0-or-later
#include "info.h"

#include "ctcss_version.h"
#include "resources.h"
#include "ui_info.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/look.h"

#include <algorithm>

TForm2::TForm2(TApplication& app, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TForm2>()) {
    InitResources();
    m_ui->setupUi(this);
    ApplyDesignedLook(this);
    SetUpFixedForm(this);
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_ui->Label4->setText(DownloadAddress());
    FitAddress();
    Connect(app, m_ui->Button1, &TButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

QString TForm2::DownloadAddress() {
    return QStringLiteral(CTCSS_DOWNLOAD_HOST "/ctcssdata");
}

void TForm2::FitAddress() {
    // The host name is a build setting and may be longer than the designed box: then the
    // box grows about its centre, as far as the frame around the texts allows.
    TLabel* label = m_ui->Label4;
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 4;
    if (needed <= label->width()) {
        return;
    }
    const QRect inside = m_ui->Bevel1->geometry().adjusted(1, 1, -1, -1);
    QRect box = label->geometry();
    box.setWidth(std::min(needed, inside.width()));
    box.moveCenter(QPoint(label->geometry().center().x(), box.center().y()));
    if (box.right() > inside.right()) {
        box.moveRight(inside.right());
    }
    if (box.left() < inside.left()) {
        box.moveLeft(inside.left());
    }
    label->setGeometry(box);
}

void TForm2::Button1Click() {
    close();
}

void TForm2::showEvent(QShowEvent* event) {
    // OK is the only control that takes the focus; Enter or Space closes the window.
    m_ui->Button1->setFocus();
    QWidget::showEvent(event);
}
