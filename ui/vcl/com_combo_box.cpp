/*
 * Offers serial ports in a fixed drop-down list, filled from the system once at construction and
 * extended by AppendPorts.
 */
#include "com_combo_box.h"

#include "link/serial_port.h"

TComComboBox::TComComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    for (const PortInfo& port : SystemPorts()) {
        addItem(QString::fromStdString(port.name));
        if (!port.description.empty()) {
            setItemData(count() - 1, QString::fromStdString(port.description), Qt::ToolTipRole);
        }
    }
    // Qt selects the first item added to an empty box; this clears it, so no port looks chosen.
    setCurrentIndex(-1);
}

void TComComboBox::SetComPort(const IComPort& port) {
    // MatchFixedString ignores case, so "com3" finds "COM3". An unlisted name gives -1, which
    // clears the selection.
    setCurrentIndex(findText(QString::fromStdString(port.Port()), Qt::MatchFixedString));
}

void TComComboBox::AppendPorts(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        if (findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            addItem(text);
        }
    }
}

bool TComComboBox::Select(const std::string& name) {
    const int index =
        findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        setCurrentIndex(index);
    }
    // An unknown name leaves the current selection as it was.
    return index >= 0;
}
