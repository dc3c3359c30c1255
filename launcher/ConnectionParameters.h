// The connection-parameters document: its first line is the support
// centre's host[:port]; an optional [Tecnicos] section offers technicians,
// each on a port of its own, among which the user picks one.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct TTechnician {
    QString name;
    int number = 0;

    bool operator==(const TTechnician&) const = default;
};
using TTechnicianList = QList<TTechnician>;

// Asks the user for one of the offered technicians: the chosen number, or
// nullopt when the user cancelled.
using TTechnicianChooser = std::function<std::optional<int>(const TTechnicianList&)>;

// The technicians of the first [Tecnicos] section among `lines` (the lines
// after the document's first), in document order; only numbers that can be
// a port (1 to 65535) are offered.
TTechnicianList ParseTechnicians(const QStringList& lines);

// The connect address: host, or host:port. A chosen technician's number
// replaces the port (after the "]" of a bracketed IPv6 host); a cancelled
// choice raises "Cancelado por el usuario".
QString ParseConnectionParameters(const QString& document, const TTechnicianChooser& chooseTechnician);
