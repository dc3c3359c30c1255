// What interpreting a server error may ask of the connection it came from:
// names from the catalogue and the server's version. The connection answers,
// so the error unit needs no query or connection of its own.
#pragma once

#include <QString>
#include <QStringList>

class TVlErrorCatalogue {
public:
    // The first column of `sql` run with `param` as its one parameter,
    // trimmed; empty when the lookup fails.
    virtual QString CatalogueText(const QStringList& sql, const QString& param) = 0;
    // The server's version text; empty when it cannot be asked.
    virtual QString ServerVersionText() = 0;

protected:
    ~TVlErrorCatalogue() = default;
};
