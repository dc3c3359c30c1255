// The function edit's and the page control's costs beside Qt's own widgets:
// a button layout pass, a resize, the combo edit's search table, and the
// page control's relayout and row padding with 20 tabs. Then the record
// navigator's cost per data event on a client dataset of 1000 records,
// beside the same steps with only a data link that does nothing.
//
//   navigation_bench [rounds]
#include "data/dataset/ClientDataSet.h"
#include "navigation/ExtNavig.h"
#include "navigation/ExtTabs.h"
#include "navigation/FunctionEdit.h"
#include "navigation/FunctionEditLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Microseconds per call of `work`, over `rounds` calls.
double Micros(int rounds, const std::function<void(int)>& work)
{
    // The timer runs across the whole loop and the total is divided by rounds, so each figure is a
    // mean per call in wall time. Any other work on the machine during the loop is counted in it.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    return timer.nsecsElapsed() / 1e3 / rounds;
}

// Puts our figure and the Qt peer's figure on one row, both in microseconds, with `peer` labelling
// the second column.
void Row(const char* what, double ours, const char* peer, double theirs)
{
    std::printf("%-40s %10.2f us   %-34s %10.2f us\n", what, ours, peer, theirs);
}

// Gives the table one integer field, CODIGO, holding 1 to rows, then places the cursor mid-table.
// For 1000 rows, First then MoveBy(500) lands on the record with code 501, so later steps of +1
// and -1 never reach either end.
void FillCodes(TClientDataSet& table, int rows)
{
    table.AddField(QStringLiteral("CODIGO"), ftInteger);
    table.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i);
        table.Post();
    }
    table.MergeChangeLog();
    table.First();
    table.MoveBy(rows / 2);
}

// Adds nothing to TDataLink, so the baseline only pays for the data source handing each event to
// one link with no handling of its own.
class TIdleLink : public TDataLink {};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;

    // Every timed call adds its result into this volatile, so the compiler cannot drop the work
    // being measured. The return value of main reads it for the same reason.
    volatile int sink = 0;
    // Runs 100 times per round. Widths cycle through 100..149 and heights through 96..145, and i %
    // 4 cycles the button style, so consecutive calls get different inputs.
    const double layout = Micros(rounds * 100, [&](int i) {
        sink = sink + LayoutButtons(100 + i % 50, 96 + i % 50, 21, TEditStyleButton(i % 4), {bvSearch, bvEdit, bvAdd},
                                    false, bsRoundRect)
                          .textRight;
    });
    const double margins = Micros(rounds * 100, [&](int i) { sink = sink + QMargins(0, 0, i % 50, 0).right(); });
    Row("button layout (pure function)", layout, "building a QMargins", margins);

    TFunctionEdit edit;
    QLineEdit plain;
    edit.show();
    plain.show();
    // Width cycles through 100..149, so every call differs from the one before, including the wrap
    // from 149 back to 100. No call is a resize to the size already set.
    const double editResize = Micros(rounds, [&](int i) { edit.resize(100 + i % 50, 21); });
    const double plainResize = Micros(rounds, [&](int i) { plain.resize(100 + i % 50, 21); });
    Row("function edit resize", editResize, "QLineEdit resize", plainResize);

    QComboBox combo;
    for (int i = 0; i < 1000; ++i)
        combo.addItem(QStringLiteral("Elemento número %1").arg(i));
    TComboFunctionEdit comboEdit;
    comboEdit.SetComboBox(&combo);
    // The handler only counts whether a dataset arrived, so the figure covers the edit's own work
    // for a search click and no user work.
    comboEdit.SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet* data, bool, bool) {
        sink = sink + (data != nullptr);
    });
    // One click per 20 rounds, at least one: 100 clicks for the default 2000 rounds.
    const int clicks = std::max(1, rounds / 20);
    const double search = Micros(clicks, [&](int) { comboEdit.ButtonClick(comboEdit.Button(bvSearch)); });
    // The peer builds, on every call, a two-column model holding each of the 1000 items' index and
    // text.
    const double model = Micros(clicks, [&](int) {
        QStandardItemModel items(0, 2);
        for (int i = 0; i < combo.count(); ++i)
            items.appendRow({new QStandardItem(QString::number(i)), new QStandardItem(combo.itemText(i))});
        sink = sink + items.rowCount();
    });
    Row("combo search table, 1000 items", search, "QStandardItemModel of the items", model);

    TExtPageControl pages;
    QTabWidget tabs;
    for (int i = 0; i < 20; ++i) {
        (new TExtTabSheet(&pages))->SetCaption(QStringLiteral("Hoja %1").arg(i));
        tabs.addTab(new QWidget, QStringLiteral("Hoja %1").arg(i));
    }
    pages.show();
    tabs.show();
    pages.Loaded();
    const double relayout = Micros(rounds, [&](int i) { pages.resize(600 + i % 50, 300); });
    const double qtRelayout = Micros(rounds, [&](int i) { tabs.resize(600 + i % 50, 300); });
    Row("page control resize, 20 tabs", relayout, "QTabWidget resize, 20 tabs", qtRelayout);

    // Justification off, a width of 0 and several lines prepare the multi-line mode. The row count
    // then alternates between 3 and 4, so each call asks for a value other than the current one.
    pages.SetTabJustify(false);
    pages.SetTabWidth(0);
    pages.SetMultiLine(true);
    const double padding = Micros(std::max(1, rounds / 20), [&](int i) { pages.SetLineasMultiLine(3 + i % 2); });
    const double captions = Micros(std::max(1, rounds / 20), [&](int i) {
        // Alternating tab + i % 2 changes every caption on every call.
        for (int tab = 0; tab < tabs.count(); ++tab)
            tabs.setTabText(tab, QStringLiteral(" Hoja %1 ").arg(tab + i % 2));
    });
    Row("row padding to 3-4 rows, 20 tabs", padding, "QTabWidget, 20 captions changed", captions);
    std::printf("rows reached: %d\n", pages.RowCount());

    // Steps back and forth stay in the middle: no button changes state.
    // First and Next in turn change First and Prior at every event.
    TClientDataSet table;
    FillCodes(table, 1000);
    TDataSource source;
    source.SetDataSet(&table);
    const auto step = [&](int i) { table.MoveBy(i % 2 == 0 ? 1 : -1); };
    const auto flip = [&](int i) {
        if (i % 2 == 0)
            table.First();
        else
            table.MoveBy(1);
    };
    const int events = rounds * 50;
    // The idle link is attached only while the baselines run. It is detached before the navigator
    // is bound, so the navigator's figures do not include it.
    TIdleLink idle;
    idle.SetDataSource(&source);
    const double bareStep = Micros(events, step);
    const double bareFlip = Micros(events, flip);
    idle.SetDataSource(nullptr);
    TExtDBNavigator nav;
    nav.SetDataSource(&source);
    nav.show();
    // Lets the events queued by show run before timing, so they are not counted in the first
    // calls.
    QCoreApplication::processEvents();
    const double navStep = Micros(events, step);
    const double navFlip = Micros(events, flip);
    Row("step, navigator bound", navStep, "step, idle data link", bareStep);
    Row("First/Next, navigator buttons flip", navFlip, "First/Next, idle data link", bareFlip);
    return sink == -1;
}
