// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt port list: the system's ports read again each time it opens, ports given by path
// shown without their folder, and a drop-down that names each port's device.

#include "com_combo_box.h"

#include "core/com_port.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Ports given by path (a pseudo-terminal, a link under /dev/serial/by-id/) would not fit the
// narrow list; it shows them without the device folder and keeps the whole path to open.
QString ShownName(const QString& name) {
    const QString devices = QStringLiteral("/dev/");
    return name.startsWith(devices) ? name.mid(devices.size()) : name;
}

// The port's description, kept beside its name so that a re-read can tell what changed.
constexpr int DescriptionRole = Qt::UserRole + 1;

// The drop-down draws each entry's list text; the box keeps drawing the item's own text,
// the port's name.
class ListTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant text = index.data(TComComboBox::ListTextRole);
        if (text.isValid()) {
            option->text = text.toString();
        }
    }
};

} // namespace

TComComboBox::TComComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    view()->setItemDelegate(new ListTextDelegate(view()));
    Fill(Entries());
    setCurrentIndex(-1);
}

void TComComboBox::AddPort(const PortInfo& port) {
    const QString name = QString::fromStdString(port.name);
    const QString description = QString::fromStdString(port.description);
    const QString listText =
        QString::fromStdString(PortListText(port, ShownName(name).toStdString()));
    // An adapter without a port has no port name to show: the box shows it as listed.
    addItem(port.fault ? listText : ShownName(name), name);
    setItemData(count() - 1, description, DescriptionRole);
    setItemData(count() - 1, listText, ListTextRole);
    setItemData(count() - 1,
                port.fault              ? listText
                : description.isEmpty() ? name
                                        : name + QStringLiteral(": ") + description,
                Qt::ToolTipRole);
    m_shown.push_back(port);
    // The drop-down may be wider than the closed list, so that every entry can be read.
    const int width = view()->fontMetrics().horizontalAdvance(listText) + 32;
    view()->setMinimumWidth(std::max(view()->minimumWidth(), width));
}

void TComComboBox::SetComPort(const IComPort& port) {
    setCurrentIndex(
        findData(QString::fromStdString(port.Port()), Qt::UserRole, Qt::MatchFixedString));
}

void TComComboBox::AppendPorts(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const QString path = QString::fromStdString(name);
        if (std::find(m_added.begin(), m_added.end(), path) == m_added.end()) {
            m_added.push_back(path);
        }
        if (findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            AddPort({name, {}});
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

PortInfo TComComboBox::Chosen() const {
    const int index = currentIndex();
    return index < 0 || static_cast<std::size_t>(index) >= m_shown.size()
               ? PortInfo{}
               : m_shown[static_cast<std::size_t>(index)];
}

void TComComboBox::SetPortSource(PortSource source) {
    m_source = std::move(source);
    Refresh();
}

void TComComboBox::showPopup() {
    Refresh();
    QComboBox::showPopup();
}

std::vector<PortInfo> TComComboBox::Entries() const {
    std::vector<PortInfo> ports = m_source ? m_source() : std::vector<PortInfo>();
    auto listed = [&ports](const QString& name) {
        return std::any_of(ports.begin(), ports.end(), [&name](const PortInfo& port) {
            return QString::fromStdString(port.name) == name;
        });
    };
    const bool chosenAdded =
        std::find(m_added.begin(), m_added.end(), currentData().toString()) != m_added.end();
    if (currentIndex() >= 0 && !chosenAdded && !listed(currentData().toString())) {
        ports.push_back(Chosen());
    }
    SortPortsByName(ports);

    for (const QString& path : m_added) {
        if (!listed(path)) {
            ports.push_back({path.toStdString(), {}});
        }
    }
    return ports;
}

void TComComboBox::Refresh() {
    const std::vector<PortInfo> entries = Entries();
    if (entries != m_shown) {
        Fill(entries);
    }
}

void TComComboBox::Fill(const std::vector<PortInfo>& entries) {
    const QString chosen = currentIndex() < 0 ? QString() : currentData().toString();
    // The choice is the same port before and after; no one is told of the steps between.
    const QSignalBlocker blocker(this);
    clear();
    m_shown.clear();
    view()->setMinimumWidth(0);
    for (const PortInfo& entry : entries) {
        AddPort(entry);
    }
    setCurrentIndex(chosen.isEmpty() ? -1
                                     : findData(chosen, Qt::UserRole,
                                                Qt::MatchExactly | Qt::MatchCaseSensitive));
}
