#include "com_combo_box.h"

#include "qt/serial/serial_port.h"

#include <QAbstractItemView>

#include <algorithm>

namespace {

// Ports given by path (a pseudo-terminal, a link under /dev/serial/by-id/) would not fit the
// narrow list; it shows them without the device folder and keeps the whole path to open.
QString ShownName(const QString& name) {
    const QString devices = QStringLiteral("/dev/");
    return name.startsWith(devices) ? name.mid(devices.size()) : name;
}

} // namespace

TComComboBox::TComComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    for (const PortInfo& port : SystemPorts()) {
        AddPort(QString::fromStdString(port.name), QString::fromStdString(port.description));
    }
    setCurrentIndex(-1);
}

void TComComboBox::AddPort(const QString& name, const QString& description) {
    addItem(ShownName(name), name);
    setItemData(count() - 1,
                description.isEmpty() ? name : name + QStringLiteral(": ") + description,
                Qt::ToolTipRole);
    // The drop-down may be wider than the closed list, so that every name can be read.
    const int width = fontMetrics().horizontalAdvance(ShownName(name)) + 32;
    view()->setMinimumWidth(std::max(view()->minimumWidth(), width));
}

void TComComboBox::SetComPort(const IComPort& port) {
    setCurrentIndex(
        findData(QString::fromStdString(port.Port()), Qt::UserRole, Qt::MatchFixedString));
}

void TComComboBox::AppendPorts(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const QString path = QString::fromStdString(name);
        if (findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            AddPort(path, {});
        }
    }
}

bool TComComboBox::Select(const std::string& name) {
    const int index = findData(QString::fromStdString(name), Qt::UserRole,
                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        setCurrentIndex(index);
    }
    return index >= 0;
}

std::string TComComboBox::Text() const {
    return currentIndex() < 0 ? std::string() : currentData().toString().toStdString();
}
