/*
 * Turns raw database server error texts into Spanish messages and error kinds, builds the
 * exceptions that carry them, and fills two in-memory tables listing a failing statement's
 * parameters and a record's field values. VlErrorKind and VlInterpretError first normalise the
 * text with ServerText, then match its opening phrase ignoring case. Foreign-key and
 * on-disk-structure messages may query the connection's catalogue for table names or the server
 * version. VlRaiseError either hands the error to the global window callback and aborts, or
 * rethrows it as its most derived known type. The global flags and the display-name list are
 * process-wide state that these functions read.
 */
#include "data/cs/VlDBError.h"

#include "framework/core/Exceptions.h"

bool VlRaiseOwnErrors = false;
// Has effect only when VlErrorWindow is also set; VlRaiseError checks both.
bool VlShowErrorWindow = false;
std::function<void(EVlDatabaseError&)> VlErrorWindow;

// "Table=Display name" lines read by DisplayName; a function-local static, so it exists from first
// use and every caller edits the same list.
QStringList& VlTableDisplayNames()
{
    static QStringList names;
    return names;
}

namespace {

bool StartsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QString After(const QString& text, const char* prefix)
{
    // Only called after StartsWith matched, so dropping the prefix's length leaves exactly what
    // follows it, whatever the case of the match.
    return text.mid(qsizetype(qstrlen(prefix)));
}

// The message as the older servers worded it: Firebird 3 opens statement
// errors with generic lines and words a missing value as a validation error.
QString ServerText(const QString& message)
{
    // The header lines are removed only while more than one line remains, so a message made of a
    // lone generic line is kept. Example: "Dynamic SQL Error\nSQL error code = -206\nColumn
    // unknown\nX" becomes "Column unknown\nX".
    QStringList lines = message.trimmed().split(QLatin1Char('\n'));
    while (lines.size() > 1
        && (lines.front().trimmed() == QLatin1String("Dynamic SQL Error")
            || StartsWith(lines.front().trimmed(), "SQL error code =")))
        lines.removeFirst();
    QString text = lines.join(QLatin1Char('\n')).trimmed();
    // lines.front() is now the first line left after stripping; prefixing "field value required"
    // makes the matching below report ekRequiredField for a null validation error.
    if (StartsWith(text, "validation error for column") && lines.front().contains(QLatin1String("*** null ***")))
        text = QStringLiteral("field value required") + QLatin1Char('\n') + text;
    return text;
}

QString DisplayName(const QString& table)
{
    // The first line whose name matches (ignoring case) and whose value is non-empty wins; lines
    // without '=' or with an empty value are skipped, and an unmatched table keeps its own name.
    for (const QString& line : VlTableDisplayNames()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(table, Qt::CaseInsensitive) == 0 && !line.mid(eq + 1).isEmpty())
            return line.mid(eq + 1);
    }
    return table;
}

QString TrimLineBreaksAndDots(QString text)
{
    // Only the ends are trimmed; dots and line breaks inside the text stay.
    auto junk = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('.'); };
    while (!text.isEmpty() && junk(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && junk(text.back()))
        text.chop(1);
    return text;
}

QString Piece(const char* before, const QString& name, const char* close = "\"")
{
    // An empty name drops the whole phrase. Example: Piece(" en \"", "PEDIDOS") gives ` en
    // "PEDIDOS"`, Piece(" en \"", "") gives nothing.
    return name.isEmpty() ? QString() : QLatin1String(before) + name + QLatin1String(close);
}

QString CatalogueValue(TVlErrorCatalogue* connection, const QStringList& sql, const QString& name)
{
    // Without a connection or a name no catalogue query runs and the result is empty, which Piece
    // then leaves out.
    return connection && !name.isEmpty() ? connection->CatalogueText(sql, name) : QString();
}

QString ForeignKeyMessage(const QString& message, TVlErrorCatalogue* connection, TVlOperation operation)
{
    // CR is removed so line comparisons do not depend on CR LF versus LF. The first line names the
    // constraint and ends with the quoted child table, the second tells whether dependent records
    // exist, and the rest may locate a trigger.
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.remove(QLatin1Char('\r'));
    const QString first = lines.value(0);
    const QString second = lines.value(1);
    const QString rest = TrimLineBreaksAndDots(lines.mid(2).join(QLatin1Char('\n')));

    QString triggerTable;
    if (rest.startsWith(QLatin1String("At trigger "))) {
        // 11 is the length of "At trigger ". From the first line of the rest, the text between the
        // first pair of single quotes is taken when present, otherwise the whole line; "At trigger
        // 'TR_X' line: 5" gives TR_X, whose table comes from the catalogue.
        QString trigger = rest.mid(11).section(QLatin1Char('\n'), 0, 0).trimmed();
        trigger = trigger.section(QLatin1Char('\''), 1, 1).isEmpty() ? trigger : trigger.section(QLatin1Char('\''), 1, 1);
        triggerTable = CatalogueValue(connection,
            { QStringLiteral("select rdb$relation_name"), QStringLiteral("from rdb$triggers"),
                QStringLiteral("where rdb$trigger_name=:p") },
            trigger);
    }
    // Dependents exist when the second line, trimmed of line breaks and dots, equals that sentence
    // ignoring case; otherwise the record refers to a missing master.
    const bool dependents = TrimLineBreaksAndDots(second).compare(
                                QLatin1String("Foreign key references are present for the record"), Qt::CaseInsensitive)
        == 0;
    QString child;
    // The child table is the last quoted name, found only when the line ends with a quote. For
    // `... on table "PEDIDOS"` close is the final quote, open the one before it, giving PEDIDOS,
    // mapped through DisplayName.
    if (first.endsWith(QLatin1Char('"'))) {
        const qsizetype close = first.size() - 1;
        const qsizetype open = first.lastIndexOf(QLatin1Char('"'), close - 1);
        if (open >= 0)
            child = DisplayName(first.mid(open + 1, close - open - 1));
    }
    QString master;
    const qsizetype at = message.indexOf(QLatin1String("constraint \""));
    if (at >= 0) {
        // 12 is the length of `constraint "`. The name runs up to the next double quote; the
        // catalogue query follows the constraint's index to the index it references and returns
        // that index's table as the master.
        const qsizetype start = at + 12;
        const QString constraint = message.mid(start, message.indexOf(QLatin1Char('"'), start) - start);
        master = CatalogueValue(connection,
            { QStringLiteral("select i2.rdb$relation_name"),
                QStringLiteral("from rdb$relation_constraints rc join rdb$indices i on rc.rdb$index_name=i.rdb$index_name "
                               "join rdb$indices i2 on i.rdb$foreign_key=i2.rdb$index_name"),
                QStringLiteral("where rdb$constraint_name=:p") },
            constraint);
        if (!master.isEmpty())
            master = DisplayName(master);
    }
    // voOther gives a short text naming only the child table.
    if (operation == voOther)
        return dependents ? QStringLiteral("Violación de clave foránea") + Piece(" en \"", child) + QLatin1Char('.')
                          : QStringLiteral("Violación de clave foránea al referenciar") + Piece(" a \"", child) + QLatin1Char('.');
    // On insert the failure can only be a missing master row.
    if (operation == voInsert)
        return QStringLiteral("Falta el registro principal") + Piece(" (no hay \"", master, "\")")
            + QStringLiteral(". Imposible insertar") + Piece(" en \"", child) + QLatin1Char('.');
    // Only update and delete add an action; other operations leave it empty.
    const QString action = operation == voUpdate ? QStringLiteral(". Imposible modificar")
        : operation == voDelete                  ? QStringLiteral(". Imposible borrar")
                                                 : QString();
    // The wording switches to "Un registro" and the trigger's table is appended when a trigger was
    // resolved.
    if (dependents)
        return (triggerTable.isEmpty() ? QStringLiteral("Este registro") : QStringLiteral("Un registro"))
            + Piece(" de \"", master) + QStringLiteral(" tiene registros relacionados") + Piece(" en \"", child) + action
            + (triggerTable.isEmpty() ? QString() : QStringLiteral(" \"") + triggerTable + QLatin1Char('"'))
            + QLatin1Char('.');
    // The closing period is added only together with an action.
    return QStringLiteral("Este registro") + Piece(" de \"", child)
        + QStringLiteral(" referencia a otro registro que no existe") + Piece(" en \"", master)
        + (action.isEmpty() ? QString() : action + QLatin1Char('.'));
}

QString OtherVersionMessage(const QString& rest, TVlErrorCatalogue* connection)
{
    QString file = rest.trimmed();
    QString found;
    QString supported;
    const qsizetype f = file.indexOf(QLatin1String("; found"));
    if (f >= 0) {
        found = file.mid(f + 7).trimmed();
        file = file.left(f).trimmed();
        const qsizetype s = found.indexOf(QLatin1String(", support"));
        if (s >= 0) {
            supported = found.mid(s + 9).trimmed();
            found = found.left(s).trimmed();
        }
    }
    // Only the value "32779" is shown as "11"; any other value is shown as given.
    auto ods = [](const QString& v) { return v == QLatin1String("32779") ? QStringLiteral("11") : v; };
    QString result = QStringLiteral("Versión de Firebird incorrecta.");
    // The server version line is added only when the connection returns non-blank text.
    if (connection) {
        const QString version = connection->ServerVersionText();
        if (!version.trimmed().isEmpty())
            result += QStringLiteral("\r\n") + version;
    }
    if (!supported.trimmed().isEmpty())
        result += QStringLiteral("\r\nSoporta ODS ") + ods(supported) + QLatin1Char('.');
    if (!file.isEmpty())
        result += QStringLiteral("\r\nEl fichero ") + file
            + (found.isEmpty() ? QString() : QStringLiteral(" tiene ODS ") + ods(found)) + QLatin1Char('.');
    return result;
}

QString ColumnName(const QString& rest)
{
    QString text = rest;
    // Leading whitespace is skipped; an "At line " form becomes "Línea " plus the rest, otherwise
    // the name is the first run of characters above space.
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    QString name;
    if (text.startsWith(QLatin1String("At line "))) {
        name = QStringLiteral("Línea ") + text.mid(8).trimmed();
    } else {
        qsizetype end = 0;
        // Any character at or below space, control characters included, ends the name.
        while (end < text.size() && text[end] > QLatin1Char(' '))
            ++end;
        name = text.left(end);
    }
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    return name;
}

int DigitsAfter(const QString& message, const char* word)
{
    const qsizetype at = message.indexOf(QLatin1String(word));
    if (at < 0)
        return 0;
    qsizetype i = at + qsizetype(qstrlen(word));
    while (i < message.size() && message[i] <= QLatin1Char(' '))
        ++i;
    int value = 0;
    while (i < message.size() && message[i].isDigit())
        value = value * 10 + message[i++].digitValue();
    return value;
}

} // namespace

TVlErrorKind VlErrorKind(const QString& message)
{
    const QString text = ServerText(message);
    // The already-translated duplicate text is recognised too, so a message that went through
    // VlInterpretError is still classified as ekDuplicateKey.
    if (StartsWith(text, "key violation") || StartsWith(text, "violation of PRIMARY or UNIQUE KEY constraint")
        || StartsWith(text, "Ya existe otro registro con esa clave."))
        return ekDuplicateKey;
    if (StartsWith(text, "violation of FOREIGN KEY constraint"))
        return ekForeignKey;
    if (StartsWith(text, "field value required"))
        return ekRequiredField;
    if (StartsWith(text, "deadlock"))
        return text.contains(QLatin1String("At ")) ? ekDeadlockInTrigger : ekDeadlock;
    return ekOther;
}

TVlInterpretedError VlInterpretError(const QString& message, TVlErrorCatalogue* connection, TVlOperation operation)
{
    // Each branch tests a different opening phrase on the stripped text; an unmatched message is
    // returned trimmed but with its generic header lines kept.
    const QString text = ServerText(message);
    if (StartsWith(text, "unsupported on-disk structure for file"))
        return { OtherVersionMessage(After(text, "unsupported on-disk structure for file"), connection), ekOther };
    if (StartsWith(text, "key violation") || StartsWith(text, "violation of PRIMARY or UNIQUE KEY constraint"))
        return { QStringLiteral("Ya existe otro registro con esa clave."), ekDuplicateKey };
    if (StartsWith(text, "violation of FOREIGN KEY constraint"))
        return { ForeignKeyMessage(text, connection, operation), ekForeignKey };
    if (StartsWith(text, "field value required"))
        return { QStringLiteral("Falta por dar valor a un campo obligatorio."), ekRequiredField };
    if (StartsWith(text, "column unknown"))
        return { QStringLiteral("Nombre de campo incorrecto.\r\n") + ColumnName(After(text, "column unknown")), ekOther };
    if (StartsWith(text, "conversion error from string"))
        return { QStringLiteral("Error al convertir el texto ") + After(text, "conversion error from string").trimmed(), ekOther };
    if (StartsWith(text, "deadlock")) {
        // Repeated "deadlock" and the update-conflict phrase are removed so that only the
        // remaining detail follows the fixed explanation.
        QString rest = After(text, "deadlock").trimmed();
        if (StartsWith(rest, "deadlock"))
            rest = After(rest, "deadlock").trimmed();
        if (StartsWith(rest, "update conflicts with concurrent update"))
            rest = After(rest, "update conflicts with concurrent update").trimmed();
        return { QStringLiteral("Error de interbloqueo.\r\nOtro usuario estaba modificando este registro.\r\n"
                                "Por favor vuelva a intentarlo.\r\n")
                + rest,
            ekOther };
    }
    return { message.trimmed(), ekOther };
}

namespace {

void AddField(TVlMemQuery& table, const char* name, TFieldType type, int size, const char* label, int width,
    bool visible = true)
{
    // Labels are decoded from UTF-8 because they contain accented letters.
    TField& field = table.AddField(QString::fromLatin1(name), type, size);
    field.SetDisplayLabel(QString::fromUtf8(label));
    field.SetDisplayWidth(width);
    field.SetVisible(visible);
}

void AddRow(TVlMemQuery& table, const std::vector<TVariant>& values)
{
    // Values fill the fields by position; fields after the last value stay unset.
    table.Append();
    for (size_t i = 0; i < values.size(); ++i)
        table.Fields(int(i)).SetValue(values[i]);
    table.Post();
}

void Finish(TVlMemQuery& table)
{
    // Read-only with the cursor on the first row.
    table.SetReadOnly(true);
    table.First();
}

// Any failure while rendering becomes the text shown in its place.
QString Guarded(const std::function<QString()>& text)
{
    // Only the framework's Exception and std::exception become text; any other thrown type
    // propagates to the caller.
    try {
        return text();
    } catch (const Exception& e) {
        return QStringLiteral("[ERROR: ") + e.Message().trimmed() + QLatin1Char(']');
    } catch (const std::exception& e) {
        return QStringLiteral("[ERROR: ") + QString::fromUtf8(e.what()).trimmed() + QLatin1Char(']');
    }
}

bool IsBinary(TFieldType type)
{
    switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
        return true;
    default:
        return false;
    }
}

QString SpecialValueText(TFieldType type)
{
    // An empty result means the value is shown as its own text.
    if (IsBinary(type))
        return QStringLiteral("(Binario)");
    if (type == ftADT)
        return QStringLiteral("(ADT)");
    if (type == ftArray)
        return QStringLiteral("(Array)");
    return QString();
}

} // namespace

TVlDataModuleDBError::TVlDataModuleDBError()
{
    // Only the columns are defined here; the datasets are created when SetParams or SetRecord run.
    // TabRecord keeps the raw field name in a hidden column beside the display name.
    AddField(TabParams, "FieldNum", ftInteger, 0, "#", 3);
    AddField(TabParams, "FieldName", ftString, 50, "Parámetro", 1);
    AddField(TabParams, "FieldType", ftString, 25, "Tipo", 13);
    AddField(TabParams, "Value", ftString, 255, "Valor", 22);
    AddField(TabRecord, "FieldNum", ftInteger, 0, "#", 3);
    AddField(TabRecord, "FieldName", ftString, 50, "Campo", 20, false);
    AddField(TabRecord, "FieldDisplayName", ftString, 50, "Campo", 1);
    AddField(TabRecord, "FieldType", ftString, 25, "Tipo", 13);
    AddField(TabRecord, "OldValue", ftString, 255, "Valor anterior", 22);
    AddField(TabRecord, "NewValue", ftString, 255, "Nuevo valor", 22);
    AddField(TabRecord, "CurValue", ftString, 255, "Valor en el servidor", 22);
}

EVlDatabaseError::EVlDatabaseError(const QString& message)
    : EDatabaseError(message)
    , line_(DigitsAfter(message, " line "))
    , column_(message.contains(QLatin1String(" line ")) ? DigitsAfter(message, " column ") : 0)
{
}

// The shown message is the interpreted text followed by the source note, while line and column
// come from the raw server text; the source's fields are moved in.
EVlDatabaseError::EVlDatabaseError(
    const QString& message, TVlOperation operation, TVlErrorCatalogue* connection, TVlErrorSource source)
    : EDatabaseError(VlInterpretError(message, connection, operation).Message + source.Note)
    , componentPath_(std::move(source.ComponentPath))
    , commandText_(std::move(source.CommandText))
    , keyFieldNames_(std::move(source.KeyFieldNames))
    , details_(std::move(source.Details))
    , operation_(operation)
    , line_(DigitsAfter(message, " line "))
    , column_(message.contains(QLatin1String(" line ")) ? DigitsAfter(message, " column ") : 0)
{
}

void TVlDataModuleDBError::SetParams(const TParams& params)
{
    // With no parameters TabParams is not created at all; row numbers start at 1.
    if (params.Count() == 0)
        return;
    TabParams.CreateDataSet();
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = params.Items(i);
        AddRow(TabParams, { i + 1, p.Name(), VlParamTypeText(p), VlParamValueText(p) });
    }
    Finish(TabParams);
}

void TVlDataModuleDBError::SetRecord(const TDataSet& record, bool inserting)
{
    // Calculated fields are skipped but rows keep the field's own index plus one, so the numbers
    // can have gaps.
    if (!record.Active())
        return;
    TabRecord.CreateDataSet();
    for (int i = 0; i < record.FieldCount(); ++i) {
        const TField& f = record.Fields(i);
        if (f.IsCalculated())
            continue;
        // All three value columns use no unchanged marker, so unassigned values read "<Nada>".
        AddRow(TabRecord, { i + 1, f.FieldName(), f.DisplayName(), VlFieldTypeText(f),
                              VlFieldValueText(f, fvOld, inserting, false), VlFieldValueText(f, fvNew, inserting, false),
                              VlFieldValueText(f, fvCurrent, inserting, false) });
    }
    Finish(TabRecord);
}

QString VlParamTypeText(const TParam& param) { return FieldTypeName(param.DataType()); }

QString VlFieldTypeText(const TField& field)
{
    const QString name = FieldTypeName(field.DataType());
    // Only ftString gets its size appended, e.g. size 50 adds "(50)".
    return field.DataType() == ftString ? name + QStringLiteral("(%1)").arg(field.Size()) : name;
}

QString VlParamValueText(const TParam& param)
{
    return Guarded([&param] {
        // Checked in this order: unbound, null, binary/ADT/array placeholder, then the value as a
        // string.
        if (!param.Bound())
            return QStringLiteral("<Not bound>");
        if (param.IsNull())
            return QStringLiteral("<Nulo>");
        const QString special = SpecialValueText(param.DataType());
        return special.isEmpty() ? param.AsString() : special;
    });
}

QString VlFieldValueText(const TField& field, TVlFieldValueKind which, bool inserting, bool unchangedMarker)
{
    return Guarded([&] {
        // Old values of a row being inserted do not exist, so "<Nada>" is returned without reading
        // the field.
        if (which == fvOld && inserting)
            return QStringLiteral("<Nada>");
        // fvServer reads CurValue; any other kind, including the fvCurrent that SetRecord passes,
        // falls to the last branch and reads Value().
        const TVariant value = which == fvOld ? field.OldValue()
            : which == fvNew                  ? field.NewValue()
            : which == fvServer               ? field.CurValue()
                                              : field.Value();
        const TFieldType type = field.DataType();
        const bool blobLike = type == ftBlob || type == ftBytes || type == ftVarBytes;
        // An unassigned server value of a blob-like field is unknown rather than empty.
        if (value.IsUnassigned()) {
            if (which == fvServer && blobLike)
                return QStringLiteral("<Desconocido>");
            return unchangedMarker ? QStringLiteral("<Sin cambios>") : QStringLiteral("<Nada>");
        }
        if (value.IsNull())
            return QStringLiteral("<Nada>");
        const QString special = SpecialValueText(type);
        if (!special.isEmpty())
            return special;
        const QString text = value.ToString();
        // A blob-like old value that reads as empty text is reported as unknown.
        if (which == fvOld && blobLike && text.isEmpty())
            return QStringLiteral("<Desconocido>");
        return text;
    });
}

void VlRaiseError(const EVlDatabaseError& error)
{
    if (VlShowErrorWindow && VlErrorWindow) {
        // A copy is passed because the callback takes a non-const reference; EAbort then ends the
        // operation after the window was shown.
        EVlDatabaseError shown = error;
        VlErrorWindow(shown);
        throw EAbort();
    }
    // Rethrowing through the derived type keeps handlers for EVlDBQueryError and
    // EVlDBSimpleDSError matching; throwing the base reference would throw only its
    // EVlDatabaseError part.
    if (const auto* query = dynamic_cast<const EVlDBQueryError*>(&error))
        throw *query;
    if (const auto* simple = dynamic_cast<const EVlDBSimpleDSError*>(&error))
        throw *simple;
    throw error;
}
