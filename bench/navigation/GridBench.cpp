// The data grid over a client dataset of a million records beside a plain
// QTableView over a model holding the same million rows, in one run,
// offscreen: one step past the window's edge, a page and a jump to the last
// record, with and without repainting, at the start, the middle and the end.
// Figures are medians of single calls. It also counts the records the
// dataset reads per step. Then the same steps over a keyed table on the
// benchmarks' million-row embedded Firebird table (ClientesDatabase.h).
//
//   grid_bench [records] [steps] [database]
#include "bench/data/ClientesDatabase.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlTableCS.h"
#include "data/dataset/ClientDataSet.h"
#include "navigation/ExtGrids.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// A client dataset that counts the records the core reads from it.
class TCountingTable : public TClientDataSet {
public:
    long reads = 0;

protected:
    void InternalReadRecord(int position, TRecordBuffer& buffer) override
    {
        ++reads;
        TClientDataSet::InternalReadRecord(position, buffer);
    }
};

// The peer: every row in the model, as a plain Qt table would hold them.
class TPlainModel : public QAbstractTableModel {
public:
    explicit TPlainModel(int rows) : codes_(size_t(rows)), amounts_(size_t(rows))
    {
        for (int i = 0; i < rows; ++i) {
            codes_[size_t(i)] = i + 1;
            amounts_[size_t(i)] = (i + 1) * 1.5;
        }
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(codes_.size()); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const size_t row = size_t(index.row());
        switch (index.column()) {
        case 0: return codes_[row];
        case 1: return QStringLiteral("Art%1").arg(codes_[row]);
        default: return QString::number(amounts_[row], 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char* const names[] = {"CODIGO", "NOMBRE", "IMPORTE"};
        return QString::fromLatin1(names[section]);
    }

private:
    std::vector<int> codes_;
    std::vector<double> amounts_;
};

struct TMillis {
    double median;
    double mean;
};

// Milliseconds of one call of `work` over `rounds` calls: the median keeps
// the other work of a shared machine out of the figure; the mean counts the
// calls that go to a server.
TMillis Timed(int rounds, const std::function<void(int)>& work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        work(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    std::nth_element(times.begin(), times.begin() + ptrdiff_t(times.size() / 2), times.end());
    return {times[times.size() / 2], mean};
}

double Millis(int rounds, const std::function<void(int)>& work)
{
    return Timed(rounds, work).median;
}

void Row(const char* what, double ours, double theirs)
{
    std::printf("%-44s %9.3f ms %12.3f ms\n", what, ours, theirs);
}

void KeyedRow(const char* what, TMillis t)
{
    std::printf("%-44s %9.3f ms %9.3f ms\n", what, t.median, t.mean);
}

// The grid over a keyed table, whose window is the rows shown: a step past
// its edge asks the server for the next row.
void KeyedTableRows(int steps, const QString& path)
{
    TFirebirdDriver raw;
    OpenClientesDatabase(raw, path);
    TVlConnectionCS connection;
    ConnectToClientes(connection, path);
    TVlTableCS table;
    table.SetConnection(&connection);
    table.SetTableName(QStringLiteral("CLIENTES"));
    table.SetKeyFieldNames(QStringLiteral("CODIGO"));
    TDataSource source;
    source.SetDataSet(&table);
    TExtDBGrid grid;
    grid.resize(640, 480);
    grid.SetDataSource(&source);
    table.Open();
    grid.show();
    QCoreApplication::processEvents();
    const int rows = grid.VisibleRowCount();
    std::printf("\nkeyed table, %d rows of CLIENTES on embedded Firebird, %d rows shown, %d steps per figure\n",
        kClientesRows, rows, steps);
    std::printf("%-44s %12s %12s\n", "", "median", "mean");
    const struct {
        const char* name;
        int record;
    } depths[] = {{"start", 1}, {"middle", kClientesRows / 2}, {"end", kClientesRows - steps - rows - 10}};
    for (const auto& depth : depths) {
        table.FindPrimaryKey({ClientesCode(depth.record)});
        QCoreApplication::processEvents();
        char label[80];
        std::snprintf(label, sizeof label, "step, no repaint (%s)", depth.name);
        KeyedRow(label, Timed(steps, [&](int) { table.Next(); }));
        std::snprintf(label, sizeof label, "step + repaint (%s)", depth.name);
        KeyedRow(label, Timed(steps, [&](int) {
            table.Next();
            grid.viewport()->repaint();
        }));
        std::snprintf(label, sizeof label, "page + repaint (%s)", depth.name);
        KeyedRow(label, Timed(steps / 4 + 1, [&](int) {
            table.MoveBy(rows);
            grid.viewport()->repaint();
        }));
    }
    KeyedRow("jump first/last + repaint", Timed(20, [&](int i) {
        if (i % 2)
            table.First();
        else
            table.Last();
        grid.viewport()->repaint();
    }));
    std::printf("model rows: %d\n", grid.model()->rowCount());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000000;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    TCountingTable table;
    table.AddField(QStringLiteral("CODIGO"), ftInteger);
    table.AddField(QStringLiteral("NOMBRE"), ftString, 20);
    table.AddField(QStringLiteral("IMPORTE"), ftFloat);
    table.SetLogChanges(false);
    table.CreateDataSet();
    for (int i = 1; i <= records; ++i) {
        table.Append();
        table.Fields(0).SetAsInteger(i);
        table.Fields(1).SetAsString(QStringLiteral("Art%1").arg(i));
        table.Fields(2).SetAsFloat(i * 1.5);
        table.Post();
    }
    table.First();
    TDataSource source;
    source.SetDataSet(&table);

    TExtDBGrid grid;
    grid.resize(640, 480);
    grid.SetDataSource(&source);
    grid.show();
    QTableView plain;
    TPlainModel model(records);
    plain.setModel(&model);
    plain.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    plain.resize(640, 480);
    plain.show();
    QCoreApplication::processEvents();
    const int rows = grid.VisibleRowCount();
    std::printf("%d records, %d rows shown, %d steps per figure\n", records, rows, steps);
    std::printf("%-44s %12s %15s\n", "", "grid", "plain model");

    // Moves the plain view's current row as the grid's keys do.
    int plainRow = 0;
    const auto plainMove = [&](int row) {
        plainRow = std::clamp(row, 0, records - 1);
        const QModelIndex index = model.index(plainRow, 0);
        plain.setCurrentIndex(index);
        plain.scrollTo(index);
    };

    const struct {
        const char* name;
        int record;
    } depths[] = {{"start", 1}, {"middle", records / 2}, {"end", records - steps - rows - 10}};
    for (const auto& depth : depths) {
        table.First();
        table.MoveBy(depth.record - 1 + rows - 1); // at the window's bottom edge
        plainMove(depth.record - 1 + rows - 1);
        QCoreApplication::processEvents();
        const long readsBefore = table.reads;
        const double dataOnly = Millis(steps, [&](int) { table.Next(); });
        const double readsPerStep = double(table.reads - readsBefore) / steps;
        const double plainDataOnly = Millis(steps, [&](int) { plainMove(plainRow + 1); });
        const double withPaint = Millis(steps, [&](int) {
            table.Next();
            grid.viewport()->repaint();
        });
        const double plainWithPaint = Millis(steps, [&](int) {
            plainMove(plainRow + 1);
            plain.viewport()->repaint();
        });
        char label[80];
        std::snprintf(label, sizeof label, "step, no repaint (%s)", depth.name);
        Row(label, dataOnly, plainDataOnly);
        std::snprintf(label, sizeof label, "step + repaint (%s)", depth.name);
        Row(label, withPaint, plainWithPaint);
        std::printf("%-44s %9.1f rows (window %d)\n", "  records read per step", readsPerStep, rows);
        const double page = Millis(steps / 4 + 1, [&](int) {
            table.MoveBy(rows);
            grid.viewport()->repaint();
        });
        const double plainPage = Millis(steps / 4 + 1, [&](int) {
            plainMove(plainRow + rows);
            plain.viewport()->repaint();
        });
        std::snprintf(label, sizeof label, "page + repaint (%s)", depth.name);
        Row(label, page, plainPage);
    }
    const double last = Millis(20, [&](int i) {
        if (i % 2)
            table.First();
        else
            table.Last();
        grid.viewport()->repaint();
    });
    const double plainLast = Millis(20, [&](int i) {
        plainMove(i % 2 ? 0 : records - 1);
        plain.viewport()->repaint();
    });
    Row("jump first/last + repaint", last, plainLast);
    std::printf("model rows: grid %d, plain %d\n", grid.model()->rowCount(), plain.model()->rowCount());
    KeyedTableRows(steps, ClientesDatabasePath(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()));
    return 0;
}
