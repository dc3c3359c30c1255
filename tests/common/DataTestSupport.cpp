/*
 * Builds and fills the articles memory table the data tests share. It also implements
 * TRowsProvider, which hands out in-memory rows in packets, remembers how far it has fetched, and
 * records or refuses the changes applied to it.
 */
#include "tests/common/DataTestSupport.h"

#include "data/dataset/DatabaseError.h"

void DefineArticles(TClientDataSet& table)
{
    table.SetName(QStringLiteral("Articulos"));
    table.AddField(QStringLiteral("CODIGO"), ftInteger);
    table.AddField(QStringLiteral("NOMBRE"), ftString, 20);
    table.AddField(QStringLiteral("IMPORTE"), ftFloat);
    // FillArticles never sets ALTA.
    table.AddField(QStringLiteral("ALTA"), ftDate);
}

void FillArticles(TClientDataSet& table, int rows)
{
    for (int i = 1; i <= rows; ++i) {
        // Each Append and Post leaves the row as a pending insert until OpenArticles merges the
        // change log.
        table.Append();
        table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i);
        table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Art%1").arg(i));
        table.FieldByName(QStringLiteral("IMPORTE")).SetAsFloat(i * 1.5);
        table.Post();
    }
}

void OpenArticles(TClientDataSet& table, int rows)
{
    DefineArticles(table);
    table.CreateDataSet();
    FillArticles(table, rows);
    // Merging makes the filled rows count as original data, so a test starts with nothing to
    // apply.
    table.MergeChangeLog();
    table.First();
}

std::vector<int> Codes(TDataSet& table)
{
    std::vector<int> codes;
    // Starts from First, so the cursor ends past the last record.
    for (table.First(); !table.Eof(); table.Next())
        codes.push_back(int(table.FieldByName(QStringLiteral("CODIGO")).AsInteger()));
    return codes;
}

TRowsProvider::TRowsProvider(std::vector<TFieldDef> defs, std::vector<std::vector<TVariant>> rows)
    : defs_(std::move(defs))
    , rows_(std::move(rows))
{
}

std::vector<TFieldDef> TRowsProvider::OpenRows()
{
    // Opening again restarts at the first row, so every row is served again.
    next_ = 0;
    return defs_;
}

bool TRowsProvider::FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows)
{
    // A negative maxRows takes every remaining row; otherwise, with 5 rows, next_ 3 and maxRows 4,
    // end is 5. The result tells whether rows remain after this packet.
    const int end = maxRows < 0 ? int(rows_.size()) : std::min(int(rows_.size()), next_ + maxRows);
    for (; next_ < end; ++next_)
        rows.push_back(rows_[size_t(next_)]);
    return next_ < int(rows_.size());
}

void TRowsProvider::ApplyUpdate(TDeltaRecord& change)
{
    // When Fails refuses a change, ServerValues (if set) fills CurValues before the error is
    // raised, and the refused change is not added to Applied.
    if (Fails && Fails(change)) {
        if (ServerValues)
            change.CurValues = ServerValues(change);
        DatabaseError(QStringLiteral("Record changed by another user"));
    }
    Applied.push_back(change);
}
