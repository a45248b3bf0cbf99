// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt look: the designed fonts replaced by installed, metric-alike ones, and the designed
// colours applied to a window's widgets.

#include "look.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>
#include <variant>

namespace {

// Liberation is metric-compatible with the Microsoft core fonts, so text keeps the width
// the windows were laid out for; Verdana has no such twin and DejaVu Sans is the closest.
constexpr std::array<std::pair<const char*, const char*>, 5> FamilyMap{{
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Serif", "Liberation Serif"},
    {"Verdana", "DejaVu Sans"},
}};

} // namespace

QString InstalledFamily(const QString& designedFamily) {
    for (const auto& [designed, installed] : FamilyMap) {
        if (designedFamily.compare(QLatin1String(designed), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(installed);
        }
    }
    return designedFamily;
}

QFont VclFont(const QString& family, int pixelHeight, bool bold, bool italic) {
    QFont font(InstalledFamily(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QColor ToQColor(TColor color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

std::optional<QColor> NamedColor(const QString& name) {
    const std::optional<DesignColor> color = DesignColorNamed(name.toStdString());
    if (!color) {
        return std::nullopt;
    }
    if (const TColor* fixed = std::get_if<TColor>(&*color)) {
        return ToQColor(*fixed);
    }
    // Scheme colours follow the desktop's palette, as they followed the Windows scheme.
    QPalette::ColorRole role = QPalette::Button;
    switch (std::get<SchemeColor>(*color)) {
    case SchemeColor::BtnFace:
        role = QPalette::Button;
        break;
    case SchemeColor::InfoBk:
        role = QPalette::ToolTipBase;
        break;
    case SchemeColor::BtnShadow:
        role = QPalette::Dark;
        break;
    case SchemeColor::BtnHighlight:
        role = QPalette::Light;
        break;
    case SchemeColor::WindowText:
        role = QPalette::WindowText;
        break;
    }
    return QApplication::palette().color(QPalette::Active, role);
}

namespace {

void ApplyTo(QWidget* widget) {
    const QVariant height = widget->property("fontHeight");
    if (height.isValid()) {
        const QFont designed = widget->font();
        widget->setFont(
            VclFont(designed.family(), height.toInt(), designed.bold(), designed.italic()));
    }
    if (const auto color = NamedColor(widget->property("fontColor").toString())) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, *color);
        palette.setColor(QPalette::ButtonText, *color);
        widget->setPalette(palette);
    }
    if (const auto color = NamedColor(widget->property("color").toString())) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, *color);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
}

} // namespace

void ApplyDesignedLook(QWidget* root) {
    ApplyTo(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        ApplyTo(child);
    }
}
