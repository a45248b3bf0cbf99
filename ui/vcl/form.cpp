/*
 * Gives a window the program's icon, a fixed size and a centred starting place.
 */
#include "form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icon-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void SetUpFixedForm(QWidget* form) {
    // CustomizeWindowHint drops the default title-bar buttons, so the unlisted maximize button is
    // absent. Changing flags hides a visible window, so call this before show().
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    // Freezes the present size, so the form must already have its designed size.
    form->setFixedSize(form->size());
    form->setWindowIcon(ProgramIcon());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form->size(),
                                              screen->availableGeometry()));
    }
}
