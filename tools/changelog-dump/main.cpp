// changelog-dump: prints a change-log file's records as text.
//   changelog-dump FICHERO [CARPETA]
// Each record gives its number, position, time stamp, name, operation and
// data length, then its data: a statement's text and parameters, or, for
// inserts, modifications and deletions, the field entries decoded with the
// tables of the desktop-database folder CARPETA (numbered as a table's
// default fields are, by column) or else the bytes in hexadecimal. Exits
// with 1 when the log ends in an incomplete or malformed record, with 2 when
// it cannot be read.
#include "data/desktop/ChangeLogFormat.h"
#include "data/desktop/DesktopFolder.h"
#include "data/desktop/DesktopTable.h"
#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <memory>

namespace {

void Print(FILE* out, const QString& text)
{
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
}

QString OperationName(TLogOperation operation)
{
    switch (operation) {
    case loInsert: return QStringLiteral("alta");
    case loModification: return QStringLiteral("modificación");
    case loDeletion: return QStringLiteral("baja");
    case loStatement: return QStringLiteral("sentencia");
    }
    return QString();
}

QString ValueText(const TVariant& value)
{
    switch (value.Kind()) {
    case TVarKind::Unassigned: return QStringLiteral("(sólo el número)");
    case TVarKind::Null: return QStringLiteral("nulo");
    case TVarKind::String: return u'\'' + value.ToString() + u'\'';
    case TVarKind::Bytes: return QString::fromLatin1(value.ToBytes().toHex(' '));
    default: return value.ToString();
    }
}

// The column definitions of the folder's tables, read once per table.
class TSchemas {
public:
    explicit TSchemas(const QString& folder)
    {
        if (folder.isEmpty())
            return;
        if (!QFile::exists(QDir(folder).filePath(QString::fromLatin1(kDesktopDatabaseFile))))
            RaiseVlException(QStringLiteral("La carpeta '%1' no tiene base de datos").arg(folder));
        driver_ = OpenDesktopFolder(folder);
    }

    const std::vector<TFieldDef>* Fields(const QString& table)
    {
        if (!driver_)
            return nullptr;
        if (!fields_.contains(table))
            fields_.insert(table, TDesktopTable(*driver_, table).Schema().Fields);
        return &fields_[table];
    }

private:
    std::unique_ptr<TSqliteDriver> driver_;
    QHash<QString, std::vector<TFieldDef>> fields_;
};

void PrintData(const TLogRecord& record, TSchemas& schemas)
{
    if (record.Operation == loStatement) {
        const TLogStatement statement = ReadStatementData(record.Data);
        Print(stdout, QStringLiteral("  ") + statement.Sql);
        for (const TLogStatementParam& param : statement.Params)
            Print(stdout, QStringLiteral("  :%1 (%2) = '%3'")
                              .arg(param.Name, FieldTypeName(TFieldType(std::min(param.Type, int(ftFMTBcd)))), param.Value));
        return;
    }
    const std::vector<TFieldDef>* fields = schemas.Fields(record.Name);
    if (!fields) {
        Print(stdout, QStringLiteral("  ") + QString::fromLatin1(record.Data.toHex(' ')));
        return;
    }
    const auto fieldOf = [&](int fieldNo) -> std::optional<TFieldDef> {
        if (fieldNo < 1 || fieldNo > int(fields->size()))
            return std::nullopt;
        return (*fields)[size_t(fieldNo - 1)];
    };
    for (const TLogFieldEntry& entry : ReadFieldEntries(record.Data, record.Operation, fieldOf))
        Print(stdout, QStringLiteral("  %1 %2 = %3")
                          .arg(entry.FieldNo)
                          .arg((*fields)[size_t(entry.FieldNo - 1)].Name, ValueText(entry.Value)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        Print(stderr, QStringLiteral("Uso: changelog-dump FICHERO [CARPETA]"));
        return 2;
    }
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        Print(stderr, QStringLiteral("No se puede leer '%1'").arg(args[0]));
        return 2;
    }
    const QByteArray bytes = file.readAll();
    try {
        TSchemas schemas(args.value(1));
        QString error;
        std::vector<qsizetype> positions;
        const std::vector<TLogRecord> records = ReadLogRecords(bytes, error, &positions);
        for (size_t i = 0; i < records.size(); ++i) {
            const TLogRecord& record = records[i];
            Print(stdout, QStringLiteral("registro %1, posición %2: %3 %4 %5, %6 bytes")
                              .arg(i + 1)
                              .arg(positions[i])
                              .arg(ToQDateTime(record.TimeStamp).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  record.Name, OperationName(record.Operation))
                              .arg(record.Data.size()));
            PrintData(record, schemas);
        }
        if (!error.isEmpty()) {
            Print(stderr, error);
            return 1;
        }
    } catch (const Exception& error) {
        Print(stderr, error.Message());
        return 1;
    }
    return 0;
}
