/*
 * Checks that TEvalObjectRegistry destroys every dependant before the object it was registered
 * against, whatever order their keys sort in. It also checks that a refused duplicate key still
 * disposes the value passed in, and that Forget drops an object without disposing it while still
 * disposing its dependants. A disposer that throws must still leave no entry behind. TLogged
 * appends its name to a shared list in its destructor, so each test reads the destruction order
 * from that list.
 */
#include "evaluator/core/ObjectRegistry.h"
#include "framework/core/Exceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Writes its name to a shared log when destroyed.
struct TLogged {
    TLogged(QStringList& log, const QString& name) : log_(log), name_(name) {}
    // Logging in the destructor is what lets the tests compare the order of disposal against an
    // expected list.
    ~TLogged() { log_ << name_; }
    QStringList& log_;
    QString name_;
};

// The keys are chosen so that alphabetical order is the reverse of dependency order, so a
// key-ordered disposal would fail the expectation.
TEST(ObjectRegistry, DependantsGoFirstWhateverTheirKeys)
{
    QStringList log;
    auto* connection = new TLogged(log, QStringLiteral("z-connection"));
    auto* table = new TLogged(log, QStringLiteral("a-table"));
    auto* record = new TLogged(log, QStringLiteral("b-record"));
    auto* other = new TLogged(log, QStringLiteral("m-other"));
    {
        TEvalObjectRegistry registry;
        ASSERT_TRUE(registry.Add(QStringLiteral("z$c"), omOwned, connection));
        ASSERT_TRUE(registry.Add(QStringLiteral("a$t"), omOwned, table, connection));
        ASSERT_TRUE(registry.Add(QStringLiteral("b$r"), omOwned, record, table));
        ASSERT_TRUE(registry.Add(QStringLiteral("m$o"), omOwned, other));
        // Removing the connection cascades along table to record, dependants first; "m$o" has no
        // link to it and is the single entry left.
        registry.RemoveAt(registry.IndexOf(QStringLiteral("z$c")));
        EXPECT_EQ(log, QStringList({QStringLiteral("b-record"), QStringLiteral("a-table"), QStringLiteral("z-connection")}));
        EXPECT_EQ(registry.Count(), 1);
    }
    // The remaining entry is owned, so the registry's destructor at the end of the scope destroys
    // it last.
    EXPECT_EQ(log.last(), QStringLiteral("m-other"));
}

TEST(ObjectRegistry, ClearTakesDependantsBeforeWhatTheyUse)
{
    QStringList log;
    {
        TEvalObjectRegistry registry;
        auto* connection = new TLogged(log, QStringLiteral("connection"));
        auto* table = new TLogged(log, QStringLiteral("table"));
        registry.Add(QStringLiteral("a$connection"), omOwned, connection);
        // "0$table" sorts before "a$connection", yet clearing still takes the dependant table
        // first.
        registry.Add(QStringLiteral("0$table"), omOwned, table, connection);
    }
    EXPECT_EQ(log, QStringList({QStringLiteral("table"), QStringLiteral("connection")}));
}

TEST(ObjectRegistry, AnEntrysOwnDisposerRunsOnceAlsoForATakenKey)
{
    int disposed = 0;
    int value = 0;
    TEvalObjectRegistry registry;
    const std::function<void(int*)> dispose = [&disposed](int*) { ++disposed; };
    EXPECT_TRUE(registry.AddDisposed(QStringLiteral("k$a"), &value, dispose));
    // The key differs only in case and is refused; the refused value is disposed at once, which is
    // why the count is already 1.
    EXPECT_FALSE(registry.AddDisposed(QStringLiteral("K$A"), &value, dispose));
    EXPECT_EQ(disposed, 1);
    registry.RemoveAt(0);
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ObjectRegistry, AForgottenObjectIsNotDisposedButItsDependantsAre)
{
    QStringList log;
    int disposed = 0;
    int query = 0;
    TEvalObjectRegistry registry;
    // The disposer only counts calls, so a zero count afterwards proves Forget skipped it.
    registry.AddDisposed<int>(QStringLiteral("table$t"), &query, [&disposed](int*) { ++disposed; });
    registry.Add(QStringLiteral("record$t"), omOwned, new TLogged(log, QStringLiteral("record")), &query);
    registry.Forget(&query);
    EXPECT_EQ(disposed, 0);
    EXPECT_EQ(log, QStringList({QStringLiteral("record")}));
    EXPECT_EQ(registry.Count(), 0);
    // A second Forget of a pointer no longer registered must not fail.
    registry.Forget(&query);
}

TEST(ObjectRegistry, AFailingDisposerLeavesNoEntryBehind)
{
    QStringList log;
    int table = 0;
    TEvalObjectRegistry registry;
    auto* connection = new TLogged(log, QStringLiteral("connection"));
    registry.Add(QStringLiteral("connection$c"), omOwned, connection);
    registry.AddDisposed<int>(QStringLiteral("table$t"), &table, [](int*) { RaiseVlException(QStringLiteral("al cerrar")); },
        connection);
    try {
        // Removing index 0 disposes the table dependant, whose disposer throws; the exception
        // propagates, yet both entries are gone and the connection was still destroyed.
        registry.RemoveAt(0);
        ADD_FAILURE() << "the disposer's failure is raised";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("al cerrar"));
    }
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_EQ(log, QStringList({QStringLiteral("connection")}));
}

} // namespace
