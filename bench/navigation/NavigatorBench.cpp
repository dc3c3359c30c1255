// The record navigator's cost per data event: a client dataset of 1000
// records stepped back and forth with a shown navigator bound to it, beside
// the same steps with only a data link that does nothing, then First and
// Next in turn so that buttons change state at every event, and the
// enabling rules alone. The navigator's share is the difference.
//
//   navigator_bench [steps]
#include "data/dataset/ClientDataSet.h"
#include "navigation/ExtNavig.h"
#include "navigation/NavigatorLayout.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double Micros(int rounds, const std::function<void(int)>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    return timer.nsecsElapsed() / 1e3 / rounds;
}

void Row(const char* what, double ours, const char* peer, double theirs)
{
    std::printf("%-40s %10.2f us   %-34s %10.2f us\n", what, ours, peer, theirs);
}

void Fill(TClientDataSet& table, int rows)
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

// Steps forth on even rounds and back on odd ones, so the cursor stays in
// the middle and every step is a scroll event.
void Step(TDataSet& table, int i)
{
    table.MoveBy(i % 2 == 0 ? 1 : -1);
}

class TIdleLink : public TDataLink {};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::atoi(argv[1]) : 100000;

    TClientDataSet table;
    Fill(table, 1000);
    TDataSource source;
    source.SetDataSet(&table);

    // First and Next in turn: First and Prior change state at every step.
    const auto flip = [&](int i) {
        if (i % 2 == 0)
            table.First();
        else
            table.MoveBy(1);
    };
    TIdleLink idle;
    idle.SetDataSource(&source);
    const double bare = Micros(steps, [&](int i) { Step(table, i); });
    const double bareFlip = Micros(steps, flip);
    idle.SetDataSource(nullptr);

    TExtDBNavigator nav;
    nav.SetDataSource(&source);
    nav.show();
    QCoreApplication::processEvents();
    const double withNavigator = Micros(steps, [&](int i) { Step(table, i); });
    Row("step with a navigator bound", withNavigator, "step with an idle data link", bare);
    const double flipNavigator = Micros(steps, flip);
    Row("First/Next, buttons flip, navigator", flipNavigator, "First/Next with an idle data link", bareFlip);

    volatile unsigned sink = 0;
    const double rules = Micros(steps * 10, [&](int i) {
        TNavDataState state;
        state.LinkActive = true;
        state.CanModify = true;
        state.Bof = i % 3 == 0;
        state.Eof = i % 5 == 0;
        state.Editing = i % 7 == 0;
        sink = sink + EnabledButtons(state).Bits();
    });
    Row("enabling rules (pure function)", rules, "navigator's share of a flipping step", flipNavigator - bareFlip);
    return 0;
}
