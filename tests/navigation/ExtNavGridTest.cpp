// The side navigator: its layout, and its buttons moving a data grid on a
// real client dataset, a string grid, a tree and a list.
#include "navigation/ExtNavGrid.h"

#include "framework/widgets/ExtButt.h"
#include "navigation/ExtGrids.h"
#include "navigation/StrGrids.h"
#include "tests/common/DataTestSupport.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Table-driven check of the row helpers without widgets. The cases show that a string row moving
// down stops at count - 1 (4 of 5 stays 4, 0 of 1 stays 0). A row moving up never drops below the
// fixed row count (row 1 with 1 fixed stays 1). A list moving down from -1 selects 0 but stays -1
// on an empty list. A list moving up stays at -1 and at 0.
TEST(NavGridMoves, StringGridRowsAndListIndexes)
{
    // Each entry is the current row, the row count and the row expected after moving down.
    const struct {
        int row, count, down;
    } downs[] = {{1, 5, 2}, {3, 5, 4}, {4, 5, 4}, {0, 1, 0}, {0, 2, 1}};
    for (const auto& c : downs)
        EXPECT_EQ(NavGridStringRowDown(c.row, c.count), c.down) << c.row << " of " << c.count;
    const struct {
        int row, fixed, up;
    } ups[] = {{2, 1, 1}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {4, 1, 3}};
    for (const auto& c : ups)
        EXPECT_EQ(NavGridStringRowUp(c.row, c.fixed), c.up) << c.row << " fixed " << c.fixed;
    const struct {
        int index, count, down;
    } listDowns[] = {{-1, 3, 0}, {0, 3, 1}, {2, 3, 2}, {-1, 0, -1}};
    for (const auto& c : listDowns)
        EXPECT_EQ(NavGridListDown(c.index, c.count), c.down) << c.index << " of " << c.count;
    const struct {
        int index, up;
    } listUps[] = {{-1, -1}, {0, 0}, {1, 0}, {5, 4}};
    for (const auto& c : listUps)
        EXPECT_EQ(NavGridListUp(c.index), c.up) << c.index;
}

// Puts the navigator in a real window and waits until the window is exposed, because Click asserts
// visibility, and isVisible is false until the window is shown.
class NavGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        nav = new TExtNavGrid(window.get());
        // 47 x 91 is the size a fresh navigator gets by itself (see LayoutAndTheExpandButton);
        // fixing it stops the layout from stretching the navigator.
        nav->setFixedSize(47, 91);
        layout->addWidget(nav);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void Click(TExtSpeedButton* button)
    {
        // An ASSERT inside a void helper only returns from the helper, but it still marks the test
        // failed, so a hidden button shows up as a failure rather than as a click that silently
        // misses.
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void Down() { Click(nav->BotonAbajo()); }
    void Up() { Click(nav->BotonArriba()); }

    // The list is parented to the window, which deletes it. Items are named "item 0", "item 1" and
    // so on, and no row is made current, so currentRow starts at -1.
    QListWidget* NewList(int items)
    {
        auto* list = new QListWidget(window.get());
        for (int i = 0; i < items; ++i)
            list->addItem(QStringLiteral("item %1").arg(i));
        return list;
    }

    // Owns every control the tests create, including nav, so the whole set is torn down after each
    // test.
    std::unique_ptr<QWidget> window;
    TExtNavGrid* nav = nullptr;
};

TEST_F(NavGridTest, LayoutAndTheExpandButton)
{
    // An unparented, unshown instance checks construction defaults apart from the fixture's
    // navigator, whose size was fixed.
    TExtNavGrid fresh;
    EXPECT_EQ(fresh.size(), QSize(47, 91));
    EXPECT_EQ(fresh.BevelOuter(), bvLowered);
    EXPECT_TRUE(fresh.Opaco());
    EXPECT_FALSE(fresh.ExpandirVisible());
    EXPECT_EQ(fresh.PanelArriba()->height(), 41);
    EXPECT_EQ(fresh.PanelArriba()->NumFilas(), 1);
    EXPECT_EQ(fresh.PanelAbajo()->height(), 41);
    for (TExtSpeedButton* button : {fresh.BotonArriba(), fresh.BotonAbajo(), fresh.BotonExpandir()}) {
        EXPECT_EQ(button->NumGlyphs(), 2);
        EXPECT_FALSE(button->Glyph().isNull());
    }
    // Showing the expand button adds a second row of 41 pixels to the upper panel, 2 x 41 = 82;
    // hiding it drops back to one row.
    fresh.SetExpandirVisible(true);
    EXPECT_TRUE(fresh.ExpandirVisible());
    EXPECT_EQ(fresh.PanelArriba()->height(), 82);
    EXPECT_EQ(fresh.PanelArriba()->NumFilas(), 2);
    fresh.SetExpandirVisible(false);
    EXPECT_EQ(fresh.PanelArriba()->height(), 41);
    EXPECT_TRUE(fresh.BotonExpandir()->isHidden());
}

TEST_F(NavGridTest, NothingBoundDoesNothing)
{
    // The list is never bound, so the clicks on down, up and expand must leave its row at 1.
    QListWidget* unbound = NewList(3);
    unbound->setCurrentRow(1);
    nav->SetExpandirVisible(true);
    Down();
    Up();
    Click(nav->BotonExpandir());
    EXPECT_EQ(unbound->currentRow(), 1);
}

// With both grids bound, the data grid takes the moves while its dataset is open. Two downs from
// record 1 reach CODIGO 3, one up returns to 2, and the string grid stays at row 1. After Close,
// the next down goes to the string grid, 1 -> 2.
TEST_F(NavGridTest, MovesTheDataGridsDataset)
{
    TClientDataSet table;
    OpenArticles(table, 10);
    TDataSource source;
    source.SetDataSet(&table);
    auto* grid = new TExtDBGrid(window.get());
    grid->SetDataSource(&source);
    auto* strings = new TExtStringGrid(window.get());
    strings->SetCurrentCell(1, 1);
    nav->SetDBGrid(grid);
    nav->SetStringGrid(strings);
    // Reads CODIGO of the current record each time it is called, so it follows the cursor.
    const auto code = [&] { return table.FieldByName(QStringLiteral("CODIGO")).AsInteger(); };
    Down();
    Down();
    EXPECT_EQ(code(), 3);
    Up();
    EXPECT_EQ(code(), 2);
    EXPECT_EQ(strings->Row(), 1) << "the data grid took the moves";
    table.Close();
    Down();
    EXPECT_EQ(strings->Row(), 2) << "a closed dataset lets the string grid have it";
}

// The string grid has 4 rows with row 2 current. Down reaches 3, the last row. A second down
// leaves it there and the list takes the move instead, -1 -> 0. Up then goes 3 -> 2 -> 1 and stops
// at 1.
TEST_F(NavGridTest, MovesTheStringGridThenFallsToTheList)
{
    auto* strings = new TExtStringGrid(window.get());
    strings->SetRowCount(4);
    strings->SetCurrentCell(1, 2);
    QListWidget* list = NewList(2);
    nav->SetStringGrid(strings);
    nav->SetListBox(list);
    Down();
    EXPECT_EQ(strings->Row(), 3);
    EXPECT_EQ(list->currentRow(), -1);
    Down();
    EXPECT_EQ(strings->Row(), 3) << "last row";
    EXPECT_EQ(list->currentRow(), 0) << "the list took it";
    Up();
    EXPECT_EQ(strings->Row(), 2);
    Up();
    EXPECT_EQ(strings->Row(), 1);
    Up();
    EXPECT_EQ(strings->Row(), 1) << "never onto the fixed row";
}

// From no selection, down selects 0, then 1 and 2, then stays at 2. Up from 2 gives 1, and up from
// 0 stays at 0.
TEST_F(NavGridTest, ListDownStopsAtTheLastItem)
{
    QListWidget* list = NewList(3);
    nav->SetListBox(list);
    const int expected[] = {0, 1, 2, 2};
    for (const int index : expected) {
        Down();
        EXPECT_EQ(list->currentRow(), index);
    }
    Up();
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(0);
    Up();
    EXPECT_EQ(list->currentRow(), 0);
}

// The tree is A(A1(A1x)), B, C, all collapsed, so only A, B and C are visible. The first down
// lands on B, as the message below states. Expand opens A but not A1, which makes A1 reachable by
// down. A second expand closes A again, and three downs then go A -> B -> C and stop at C.
TEST_F(NavGridTest, TreeMovesThroughVisibleNodesAndExpandsOneLevel)
{
    auto* tree = new QTreeWidget(window.get());
    auto* a = new QTreeWidgetItem(tree, {QStringLiteral("A")});
    auto* a1 = new QTreeWidgetItem(a, {QStringLiteral("A1")});
    new QTreeWidgetItem(a1, {QStringLiteral("A1x")});
    new QTreeWidgetItem(tree, {QStringLiteral("B")});
    new QTreeWidgetItem(tree, {QStringLiteral("C")});
    nav->SetTreeView(tree);
    nav->SetExpandirVisible(true);
    const auto current = [&] { return tree->currentItem() ? tree->currentItem()->text(0) : QStringLiteral("-"); };
    Down();
    EXPECT_EQ(current(), QStringLiteral("B")) << "from no selection the first node, then the next";
    Up();
    EXPECT_EQ(current(), QStringLiteral("A"));
    Click(nav->BotonExpandir());
    EXPECT_TRUE(a->isExpanded());
    EXPECT_FALSE(a1->isExpanded()) << "one level";
    Down();
    EXPECT_EQ(current(), QStringLiteral("A1"));
    Up();
    Click(nav->BotonExpandir());
    EXPECT_FALSE(a->isExpanded());
    Down();
    Down();
    Down();
    EXPECT_EQ(current(), QStringLiteral("C"));
}

// Even up, from no selection, lands on the only node.
TEST_F(NavGridTest, TreeWithOneNodeSelectsItFromNoSelection)
{
    auto* tree = new QTreeWidget(window.get());
    new QTreeWidgetItem(tree, {QStringLiteral("solo")});
    nav->SetTreeView(tree);
    Up();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("solo"));
}

// The custom handlers replace the built-in moves, so the bound list stays at -1 while both
// handlers record their clicks with the navigator as sender. Deleting the list nulls the
// navigator's ListBox reference.
TEST_F(NavGridTest, HandlersReplaceTheActionsAndReferencesClearWithTheirControls)
{
    QListWidget* list = NewList(3);
    nav->SetListBox(list);
    QStringList clicks;
    nav->SetOnBotonAbajoClick([&](QObject* sender) {
        EXPECT_EQ(sender, nav);
        clicks << QStringLiteral("abajo");
    });
    nav->SetOnBotonArribaClick([&](QObject*) { clicks << QStringLiteral("arriba"); });
    Down();
    Up();
    EXPECT_EQ(clicks, (QStringList{QStringLiteral("abajo"), QStringLiteral("arriba")}));
    EXPECT_EQ(list->currentRow(), -1);
    delete list;
    EXPECT_EQ(nav->ListBox(), nullptr);
}

} // namespace
