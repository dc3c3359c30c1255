// Server errors turned into Spanish messages a user can act on, their
// classification (the data layer retries deadlocks by it), and the layer's
// own exceptions that carry the failing statement.
//
// Firebird 3 prefixes some messages with generic lines ("Dynamic SQL
// Error", "SQL error code = N") and reports a missing value as a validation
// error of the column; both are read as the older texts they stand for.
#pragma once

#include "data/cs/VlErrorCatalogue.h"
#include "data/dataset/DatabaseError.h"
#include "data/dataset/Params.h"
#include "data/dataset/VlMemQuery.h"

#include <QStringList>

#include <functional>
#include <memory>

enum TVlOperation { voSelect, voInsert, voUpdate, voDelete, voExecute, voDefine, voOther };

extern bool VlRaiseOwnErrors;
extern bool VlShowErrorWindow;
// Table name=display name, filled by the application.
QStringList& VlTableDisplayNames();

enum TVlErrorKind { ekOther, ekDuplicateKey, ekForeignKey, ekRequiredField, ekDeadlock, ekDeadlockInTrigger };

TVlErrorKind VlErrorKind(const QString& message);

struct TVlInterpretedError {
    QString Message;
    TVlErrorKind Kind = ekOther;
};
TVlInterpretedError VlInterpretError(const QString& message, TVlErrorCatalogue* connection, TVlOperation operation);

// What the error window shows: the statement's parameters and the failing
// record's values.
class TVlDataModuleDBError {
public:
    TVlDataModuleDBError();
    // Fill the tables; each is left read-only on its first row. Without
    // parameters, or for a closed record, its table stays closed.
    void SetParams(const TParams& params);
    void SetRecord(const TDataSet& record, bool inserting);
    TVlMemQuery TabParams;
    TVlMemQuery TabRecord;
};

// What the failing component tells about itself for the error window.
struct TVlErrorSource {
    QString ComponentPath;
    QString CommandText;
    QStringList KeyFieldNames;
    std::shared_ptr<TVlDataModuleDBError> Details;
    // Appended to the translated message.
    QString Note;
};

class EVlDatabaseError : public EDatabaseError {
public:
    // A message alone: no statement, no details.
    explicit EVlDatabaseError(const QString& message);
    // Translated with the failing component's connection; keeps what the
    // component told about itself.
    EVlDatabaseError(const QString& message, TVlOperation operation, TVlErrorCatalogue* connection, TVlErrorSource source);

    const QString& ComponentPath() const { return componentPath_; }
    const QString& CommandText() const { return commandText_; }
    const QStringList& KeyFieldNames() const { return keyFieldNames_; }
    // Shared by the copies a throw makes; empty for a message alone.
    TVlDataModuleDBError* Details() const { return details_.get(); }
    TVlOperation Operation() const { return operation_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    QString componentPath_;
    QString commandText_;
    QStringList keyFieldNames_;
    std::shared_ptr<TVlDataModuleDBError> details_;
    TVlOperation operation_ = voOther;
    int line_ = 0;
    int column_ = 0;
};

class EVlDBQueryError : public EVlDatabaseError {
public:
    using EVlDatabaseError::EVlDatabaseError;
};

class EVlDBSimpleDSError : public EVlDatabaseError {
public:
    using EVlDatabaseError::EVlDatabaseError;
};

// Shows an error in the error window; installed by the window's unit.
extern std::function<void(EVlDatabaseError&)> VlErrorWindow;

// Raises the error, or with VlShowErrorWindow shows it and raises a silent
// abort instead.
[[noreturn]] void VlRaiseError(const EVlDatabaseError& error);

QString VlParamTypeText(const TParam& param);
QString VlFieldTypeText(const TField& field);
QString VlParamValueText(const TParam& param);
enum TVlFieldValueKind { fvCurrent, fvOld, fvNew, fvServer };
QString VlFieldValueText(const TField& field, TVlFieldValueKind which, bool inserting, bool unchangedMarker);
