// Tables the data tests share: a memory table of articles and a provider
// that serves rows in packets and counts what it was asked for.
#pragma once

#include "data/dataset/ClientDataSet.h"

#include <QString>

#include <functional>
#include <vector>

// CODIGO integer, NOMBRE text 20, IMPORTE float, ALTA date; `rows` records
// with CODIGO 1..rows, NOMBRE "Art" + code, IMPORTE code * 1.5.
void DefineArticles(TClientDataSet& table);
void FillArticles(TClientDataSet& table, int rows);

// Defines, creates and fills the table with no pending changes, on its
// first record.
void OpenArticles(TClientDataSet& table, int rows);

// The CODIGO values of the visible records in order, moving the cursor.
std::vector<int> Codes(TDataSet& table);

// A provider over rows held in memory: the interface is ours, so the test
// provider is the real thing as far as the engine can tell.
class TRowsProvider : public TDataProvider {
public:
    TRowsProvider(std::vector<TFieldDef> defs, std::vector<std::vector<TVariant>> rows);
    std::vector<TFieldDef> OpenRows() override;
    bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) override;
    void ApplyUpdate(TDeltaRecord& change) override;

    int Fetched() const { return next_; }
    std::vector<TDeltaRecord> Applied;
    // Raises for the changes it returns true for, reporting the server's
    // values as ServerValues gives them.
    std::function<bool(const TDeltaRecord&)> Fails;
    std::function<std::vector<TVariant>(const TDeltaRecord&)> ServerValues;

private:
    std::vector<TFieldDef> defs_;
    std::vector<std::vector<TVariant>> rows_;
    int next_ = 0;
};
