// The host's data as scripts reach it: named datasets, the client/server
// connection and the events that read and write the host's current record.
// The evaluator keeps them for the data functions and never looks inside a
// dataset or a connection, so it needs nothing of the data layer but names.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TDataSet;
class TVlConnectionCS;

// The data layer the data functions use: the desktop database or the
// client/server connection.
enum TEvDatabaseType { evBDE, evDBExpress };

struct TObjectEval {
    QString Name;
    bool ReadOnly = false;
    TDataSet* DataSet = nullptr;
};

// Names compare without regard to case.
class TObjectEvalList {
public:
    // A name already present has its entry updated.
    void Add(const QString& name, bool readOnly, TDataSet* dataSet);
    // nullptr when absent.
    const TObjectEval* Find(const QString& name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const TObjectEval& Item(int index) const { return items_.at(index); }
    void Clear() { items_.clear(); }

private:
    std::vector<TObjectEval> items_;
};

// A field's value as the host hands it over: its text and the data
// layer's field type code.
struct TCampoEval {
    QString Value;
    int FieldType = 0;
};

using TGetActualEvent = std::function<void(TObjectEvalList& aObjeto, const QString& aCampo, TCampoEval& aCampoEval,
                                           const QString& aEntidad, const QString& aFiltro)>;
using TWriteActualEvent = std::function<void(TObjectEvalList& aObjeto, const QString& aEntidad, const QString& aCampo,
                                             const QString& aValor, const QString& aFiltro, bool& aModificado)>;
using TObjectEvent = std::function<void(const QString& aEntidad, const QString& aCampo, const QString& aFiltro,
                                        TCampoEval& aCampoEval, bool& aActualizado)>;
