// The statements the desktop database runs on its SQLite tables, built from
// a table's description. Names are quoted; values are always "?"
// parameters.
#pragma once

#include "data/dataset/Field.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TIndexDef {
    QString Name;
    QString Fields; // ";"-separated
    bool Primary = false;
    bool Unique = false;
};

struct TDesktopTableSchema {
    QString Table; // as SQLite names it
    std::vector<TFieldDef> Fields;
    QStringList PrimaryKey; // in key order; empty when the table has none
    bool HasRowId = true;
    std::vector<TIndexDef> IndexDefs; // the primary key first
};

// Child's columns refer to Parent's (never empty: an implicit reference to
// the parent's primary key is spelt out).
struct TDesktopForeignKey {
    QString Child;
    QStringList ChildColumns;
    QString Parent;
    QStringList ParentColumns;
};

QString QuoteSqlName(const QString& name);

// Every column, in primary-key order (rowid order without one).
QString DesktopSelectSql(const TDesktopTableSchema& table);
// Every column of the row whose rowid is the parameter.
QString DesktopRowIdSelectSql(const TDesktopTableSchema& table);
// With no columns, a row of default values.
QString DesktopInsertSql(const TDesktopTableSchema& table, const QStringList& columns);

// The columns whose old values find a row: the primary key, or every column
// for a table without one (the first row holding those values).
QStringList DesktopKeyColumns(const TDesktopTableSchema& table);
// Parameters: the new values of `columns`, then the key columns' old values.
QString DesktopUpdateSql(const TDesktopTableSchema& table, const QStringList& columns);
// Parameters: the key columns' old values.
QString DesktopDeleteSql(const TDesktopTableSchema& table);
// Deletes of the rows that refer to the row the key finds, depth first
// (details of details before their masters); each takes the key columns'
// values once. A table already on the path is not entered again.
QStringList DesktopCascadeDeleteSql(const TDesktopTableSchema& table, const std::vector<TDesktopForeignKey>& keys);
