/*
 * Checks who frees the QObject held by a TVlObjectContainer, and how TVlStringList and
 * TVlEventList look up, remove and call their entries. A QPointer becomes null when the QObject it
 * watches is deleted, so each test checks isNull to see whether an object was freed without
 * touching it. A container's ownership value and name decide whether its destructor frees the
 * object. An owning string list frees containers itself and a borrowing one hands them back. An
 * event list matches entries by code and passes the dataset given to Fire to each callback.
 */
#include "data/dataset/ClientDataSet.h"
#include "data/dataset/VlClasses.h"
#include "framework/core/Exceptions.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(VlObjectContainer, OwnershipDecidesWhetherTheObjectIsFreed)
{
    // The table gives the expected outcome per ownership value: 0 frees whatever the name, 1 never
    // frees, and 2 frees with no name or a non-empty one but keeps the object when the name is an
    // empty QString.
    const struct {
        const char* name;
        std::optional<QString> containerName;
        int ownership;
        bool freed;
    } cases[] = {
        {"owned", QStringLiteral("x"), 0, true},
        {"owned without name", std::nullopt, 0, true},
        {"never owned", QStringLiteral("x"), 1, false},
        {"owned by a non-empty name", QStringLiteral("x"), 2, true},
        {"kept by an empty name", QString(), 2, false},
        {"owned without a name", std::nullopt, 2, true},
    };
    for (const auto& c : cases) {
        auto* object = new QObject;
        QPointer<QObject> watch(object);
        // The container is created and destroyed at once, so only its destructor's rule decides
        // whether the object survives.
        delete new TVlObjectContainer(object, c.containerName, c.ownership);
        EXPECT_EQ(watch.isNull(), c.freed) << c.name;
        // When the container already freed the object, data() is null and this delete does
        // nothing; otherwise it removes the kept object.
        delete watch.data();
    }
}

TEST(VlObjectContainer, TheContainerKeepsItsOwnCopyOfTheName)
{
    // The name lives on the heap and is reset while the container is alive, so the later Name()
    // check proves the container holds its own string.
    auto name = std::make_unique<QString>(QStringLiteral("Lista"));
    QPointer<QObject> watch(new QObject);
    {
        TVlObjectContainer container(watch.data(), *name, 2);
        name.reset();
        EXPECT_EQ(container.Name(), QStringLiteral("Lista"));
    }
    // Ownership 2 with a non-empty name frees the object when the container leaves its scope.
    EXPECT_TRUE(watch.isNull());
}

// A descendant that frees its object its own way, as the evaluator's do.
class TCountingContainer : public TVlObjectContainer {
public:
    TCountingContainer(QObject* object, int ownership, int& frees)
        : TVlObjectContainer(object, std::nullopt, ownership)
        , frees_(frees)
    {
    }
    // A virtual call made from the base destructor cannot reach this override, so the derived
    // destructor calls Dispose itself; the counter only moves because of this call.
    ~TCountingContainer() override { Dispose(); }
    void FreeObject() override
    {
        // Counts only calls that reach this override, then lets the base class free the object as
        // usual.
        ++frees_;
        TVlObjectContainer::FreeObject();
    }

private:
    // Refers to the test's counter, so the container must not outlive it.
    int& frees_;
};

TEST(VlObjectContainer, DescendantsFreeObjectRunsOnDestruction)
{
    int frees = 0;
    delete new TCountingContainer(new QObject, 0, frees);
    auto* kept = new QObject;
    delete new TCountingContainer(kept, 1, frees);
    delete kept;
    // Only the ownership 0 container reaches FreeObject. The ownership 1 container leaves kept
    // alive, which is why the test deletes it by hand.
    EXPECT_EQ(frees, 1);
}

TEST(VlStringList, ObjectAccessorsReadTheContainedObject)
{
    TVlStringList list(true);
    QObject a, b;
    // a and b live on the stack, so the container gets ownership 1, which the first test shows
    // never frees.
    list.AddObject(QStringLiteral("uno"), std::make_unique<TVlObjectContainer>(&a, QStringLiteral("uno"), 1));
    list.Add(QStringLiteral("dos"));
    EXPECT_EQ(list.Objects(0), &a);
    list.SetObjects(0, &b);
    EXPECT_EQ(list.Container(0)->Obj(), &b);
    // "dos" was added without a container, so Objects reads null there but SetObjects throws.
    // Index 2 is past the end.
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_THROW(list.SetObjects(1, &a), EVlException);
    EXPECT_THROW(list.Objects(2), EVlException);
    // "DOS" finds "dos", so IndexOf ignores case.
    EXPECT_EQ(list.IndexOf(QStringLiteral("DOS")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("tres")), -1);
}

TEST(VlStringList, DeleteFreesOnlyOwnedContainersAndClearFreesAll)
{
    std::vector<QPointer<QObject>> objects;
    // fill clears objects first so indexes 0 to 2 match the list being filled. Each container has
    // ownership 0 and no name, so freeing the container frees its object.
    auto fill = [&](TVlStringList& list) {
        objects.clear();
        for (int i = 0; i < 3; ++i) {
            objects.emplace_back(new QObject);
            list.AddObject(QString::number(i), std::make_unique<TVlObjectContainer>(objects.back().data(), std::nullopt, 0));
        }
    };
    TVlStringList owning(true);
    fill(owning);
    // An owning list frees the removed container and returns null. Later entries shift down, so
    // index 1 now holds "2".
    EXPECT_EQ(owning.Delete(1), nullptr);
    EXPECT_TRUE(objects[1].isNull());
    EXPECT_EQ(owning.Strings(1), QStringLiteral("2"));

    TVlStringList borrowing(false);
    fill(borrowing);
    // A borrowing list returns the container instead, and the object lives until that pointer is
    // reset.
    auto handedBack = borrowing.Delete(0);
    ASSERT_TRUE(handedBack);
    EXPECT_FALSE(objects[0].isNull());
    handedBack.reset();
    EXPECT_TRUE(objects[0].isNull()) << "the container applies its own rule when freed";
    // Clear frees the remaining containers even in a borrowing list.
    borrowing.Clear();
    EXPECT_EQ(borrowing.Count(), 0);
    EXPECT_TRUE(objects[1].isNull() && objects[2].isNull());
}

TEST(VlEventList, RemoveMatchesTheCodeOnlyAndTakesTheFirst)
{
    TVlEventList list;
    std::vector<std::string> calls;
    int first = 0, second = 0;
    list.Add(QStringLiteral("Query.Destroyed"), &first, [&](TDataSet&) { calls.push_back("first"); });
    list.Add(QStringLiteral("Other"), nullptr, [&](TDataSet&) { calls.push_back("other"); });
    list.Add(QStringLiteral("Query.Destroyed"), &second, [&](TDataSet&) { calls.push_back("second"); });
    // Remove looks only at the code, takes the first match whatever its Data, and returns its
    // index, or -1 when nothing matches. After index 0 goes, the second "Query.Destroyed" entry
    // sits at index 1.
    EXPECT_EQ(list.Remove(QStringLiteral("Query.Destroyed")), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1).Data, &second);
    EXPECT_EQ(list.Remove(QStringLiteral("Nada")), -1);
    EXPECT_EQ(list.Remove(QStringLiteral("Query.Destroyed")), 1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(VlEventList, FireCallsEachCallbackInOrderEvenWhenOneRemovesItself)
{
    TVlEventList list;
    std::vector<std::string> calls;
    // This callback removes its own entry while Fire runs, and "b" must still be called once. So
    // Fire must not skip the entry that moves into the freed slot.
    list.Add(QStringLiteral("a"), nullptr, [&](TDataSet&) {
        calls.push_back("a");
        list.Remove(QStringLiteral("a"));
    });
    TDataSet* seen = nullptr;
    list.Add(QStringLiteral("b"), nullptr, [&](TDataSet& owner) {
        calls.push_back("b");
        seen = &owner;
    });
    TClientDataSet owner;
    list.Fire(owner);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(seen, &owner);
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
