// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt windows' fixed-size form, and the program's icon, read one size at a time from its
// files.

#include "window_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 6> IconSizes{16, 32, 48, 64, 128, 256};

// The icon's sizes, each read from its file when first asked for. QIcon::addFile reads every
// file at once, while a window needs one size at most, and on some platforms none.
class IconFiles : public QIconEngine {
public:
    IconFiles() = default;

    QIconEngine* clone() const override { return new IconFiles(*this); }
    QString key() const override { return QStringLiteral("IconFiles"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : IconSizes) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = IconSizes[BestFit(size)];
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height()) {
            actual.scale(size, Qt::KeepAspectRatio);
        }
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap& file = m_read[BestFit(size)];
        if (file.isNull()) {
            const QString name = QStringLiteral(":/icon-%1.png").arg(IconSizes[BestFit(size)]);
            QImageReader reader(name);
            const QImage image = reader.read();
            if (image.isNull()) {
                qWarning("Cannot read the icon %s: %s", qUtf8Printable(name),
                         qUtf8Printable(reader.errorString()));
                return {};
            }
            file = QPixmap::fromImage(image);
        }
        QPixmap shown = file;
        const QSize actual = actualSize(size, mode, state);
        if (shown.size() != actual) {
            shown = shown.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QApplication::palette();
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        const QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        painter->drawPixmap(rect, shown);
    }

private:
    // The smallest size that is at least as large as asked for, else the largest.
    static std::size_t BestFit(const QSize& size) {
        const int wanted = std::max(size.width(), size.height());
        for (std::size_t i = 0; i < IconSizes.size(); ++i) {
            if (IconSizes[i] >= wanted) {
                return i;
            }
        }
        return IconSizes.size() - 1;
    }

    std::array<QPixmap, IconSizes.size()> m_read;
};

} // namespace

QIcon ProgramIcon() {
    // Shared by both windows, so a size is read once at most.
    static const QIcon icon(new IconFiles);
    return icon;
}

void SetUpFixedForm(QWidget* form) {
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    form->setFixedSize(form->size());
    form->setWindowIcon(ProgramIcon());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form->size(),
                                              screen->availableGeometry()));
    }
}
