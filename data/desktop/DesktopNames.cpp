/*
 * Turns names given by callers into the forms the desktop database uses. A table reference is
 * split into its folder and upper-case name, the target table is taken from the leading words of a
 * logged statement, and the path of a table's log file is built inside a folder.
 */
#include "data/desktop/DesktopNames.h"

#include "framework/core/Exceptions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

TDesktopTableName ParseDesktopTableName(const QString& tableName)
{
    const QString trimmed = tableName.trimmed();
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    TDesktopTableName result;
    // A slash at position 0 means the root folder, so "/clientes.db" gives Folder "/" and Name
    // CLIENTES. With no slash, slash is -1 and mid(0) keeps the whole name.
    if (slash >= 0)
        result.Folder = slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
    QString file = trimmed.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // The dot must be past position 0, so a name such as ".db" is kept as ".DB" instead of
    // becoming empty.
    if (dot > 0)
        file.truncate(dot);
    result.Name = file.toUpper();
    return result;
}

QString LoggedStatementTable(const QString& sql)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = sql.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    const QString verb = words[0].toUpper();
    const bool insert = verb == QLatin1String("INSERT") || verb == QLatin1String("REPLACE");
    if (!insert && verb != QLatin1String("UPDATE") && verb != QLatin1String("DELETE"))
        return QString();
    // Example: "INSERT OR REPLACE INTO t (a)" splits into words; at moves from 1 to 3 past OR
    // REPLACE, then to 4 past INTO, which gives "t".
    qsizetype at = 1;
    // SQLite's "INSERT OR REPLACE INTO t", "UPDATE OR IGNORE t".
    if (at + 1 < words.size() && words[at].compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
        at += 2;
    // INSERT, REPLACE and DELETE have one more word (INTO or FROM) before the table; UPDATE names
    // its table directly.
    if (verb != QLatin1String("UPDATE"))
        ++at;
    if (at >= words.size())
        return QString();
    QString name = words[at];
    // A name written against its column list, as in "t(a,b)", keeps only "t".
    if (const qsizetype paren = name.indexOf(QLatin1Char('(')); paren >= 0)
        name.truncate(paren);
    name.remove(QLatin1Char('"'));
    if (name.isEmpty() || name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\')))
        return QString();
    return name.toUpper();
}

QString TableLogFilePath(const QString& folder, const QString& name)
{
    // A name holding "/" or equal to "." or ".." would lead outside the folder, so it raises
    // instead.
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        RaiseVlException(QStringLiteral("Nombre de registro de cambios no válido: '%1'").arg(name));
    QString path = folder;
    // The separator is added only when missing, so "/datos" and "/datos/" both give
    // "/datos/CLIENTES.LOG".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + QStringLiteral(".LOG");
}
