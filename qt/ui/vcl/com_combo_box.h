#pragma once

#include <QComboBox>

#include <string>
#include <vector>

class IComPort;

// The list of serial port names to choose from. It is filled with the system's ports once,
// when it is created; the text is the chosen name, empty while nothing is chosen. Choosing
// changes nothing by itself: whoever opens the port takes the text.
class TComComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComComboBox(QWidget* parent = nullptr);

    // Selects the entry equal to the port's name, compared without regard to case, or
    // nothing when the list has no such entry.
    void SetComPort(const IComPort& port);

    // Adds ports the system does not list (a pseudo-terminal, a link) after the system's
    // own; a name already listed is not added twice.
    void AppendPorts(const std::vector<std::string>& names);

    // Selects `name` (exact match); false when it is not listed.
    bool Select(const std::string& name);

    // The chosen port's name as it is opened (a path given in full stays in full).
    std::string Text() const;

private:
    void AddPort(const QString& name, const QString& description);
};
