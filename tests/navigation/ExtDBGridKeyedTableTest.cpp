// The data grid on a keyed table over a thousand rows of an embedded
// Firebird database: windows fetched by key, no record numbers.
#include "navigation/ExtGrids.h"

#include "data/cs/VlTableCS.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The script's statements are split on ";;". The block inserts codes 1 to 1000, each named "Art"
// plus its code, with ACTIVO true only for even codes. So code 3 (mod 3 2 = 1) starts unchecked,
// which the check-box test relies on.
const QString kSchema = QStringLiteral(
    "create table ARTICULOS (CODIGO integer not null primary key, NOMBRE varchar(20), ACTIVO boolean);;"
    "create descending index ARTICULOS_DESC on ARTICULOS (CODIGO);;"
    "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
    "insert into ARTICULOS values (:i, 'Art' || :i, mod(:i, 2) = 0); i = i + 1; end end");

// Members are initialised in declaration order. So db exists before Connect(db) and db.Attach()
// use it, and the table, source and window are set up only in SetUp.
class KeyedGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Connection, table name and key field are all set before Open. CODIGO is the key the
        // table reads its windows by.
        table.SetConnection(connection.get());
        table.SetTableName(QStringLiteral("ARTICULOS"));
        table.SetKeyFieldNames(QStringLiteral("CODIGO"));
        source.SetDataSet(&table);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TExtDBGrid(window.get());
        layout->addWidget(grid);
        // The window's height decides how many rows fit. The tests read VisibleRowCount instead of
        // assuming a number.
        window->resize(420, 320);
        grid->SetDataSource(&source);
        table.Open();
        window->show();
        // The ASSERT ends SetUp if the window is never exposed. Key clicks and grabs then only run
        // on a shown widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        grid->setFocus();
        // Lets focus and layout events queued by show and setFocus run before the test starts.
        QCoreApplication::processEvents();
    }

    // Reads the key of the dataset's current record. Tests compare it with what the grid shows, to
    // check that the two agree.
    int Code() const { return int(table.FieldByName(QStringLiteral("CODIGO")).AsInteger()); }
    // Goes through the grid's model, so only rows inside the fetched window can be read.
    QString Cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The click goes to the grid itself, not to an open editor.
        QTest::keyClick(grid, Qt::Key(key), modifiers);
    }
    QPoint CellCentre(int row, int column) const
    {
        // Centre of a cell in viewport coordinates, as the mouse helpers take it.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    // Types as a user does: the first key opens the editor, which has the focus.
    void Type(const QString& text)
    {
        QString rest = text;
        if (!grid->EditorVisible()) {
            // The first character goes to the grid, which opens the editor with it. If the editor
            // is already open (after Tab), all of the text goes to the editor.
            QTest::keyClicks(grid, rest.left(1));
            rest.remove(0, 1);
        }
        // A fatal failure here only returns from this helper. The calling test goes on.
        ASSERT_TRUE(grid->EditorVisible());
        QTest::keyClicks(grid->Editor(), rest);
    }
    void ExpectCurrentInWindow()
    {
        ASSERT_TRUE(grid->currentIndex().isValid());
        // Column 0 of the current row must show the dataset's current key. The model must be
        // exactly as full as the view, since a thousand records always fill it.
        EXPECT_EQ(Cell(grid->currentIndex().row(), 0), QString::number(Code()));
        EXPECT_EQ(grid->model()->rowCount(), grid->VisibleRowCount());
    }
    // Reads through the second attachment, so it sees what was written to the database, not the
    // table's own buffer.
    std::vector<std::vector<TVariant>> Server(const QString& sql) { return SqlRows(*other, sql); }

    TFbTestDatabase db { kSchema };
    std::unique_ptr<TVlConnectionCS> connection = Connect(db);
    std::unique_ptr<TSqlDriver> other = db.Attach();
    TVlTableCS table;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    TExtDBGrid* grid = nullptr;
};

TEST_F(KeyedGridTest, KeysAndTheWheelMoveThroughWindowsAndTheCurrentRecordStaysInTheWindow)
{
    const int rows = grid->VisibleRowCount();
    // More than three rows are needed so that a page step differs clearly from a single step.
    ASSERT_GT(rows, 3);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
    } steps[] = {
        {Qt::Key_Up, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 2 + rows},
        {Qt::Key_End, Qt::ControlModifier, 1000},
        {Qt::Key_Down, Qt::NoModifier, 1000},
        {Qt::Key_Up, Qt::NoModifier, 999},
        {Qt::Key_PageUp, Qt::NoModifier, 999 - rows},
        {Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const auto& step : steps) {
        Key(step.key, step.modifiers);
        EXPECT_EQ(Code(), step.code) << "key " << step.key;
        ExpectCurrentInWindow();
    }
    // Far past the table's first window, one record at a time.
    for (int i = 1; i < 300; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(Code(), 300);
    ExpectCurrentInWindow();
    // The row above the current one must hold the preceding key. This shows the window was
    // refetched around 300 and not just shifted by one row.
    EXPECT_EQ(Cell(grid->currentIndex().row() - 1, 1), QStringLiteral("Art299"));

    // A turn of -3 moves three records forward, from 300 to 303.
    TurnWheel(grid->viewport(), -3);
    EXPECT_EQ(Code(), 303);
    ExpectCurrentInWindow();
}

TEST_F(KeyedGridTest, TheScrollBarHasThreePositions)
{
    QScrollBar* bar = grid->RecordScrollBar();
    // Without record numbers the bar has three positions only: 0 on the first record, 2 on the
    // last, and 1 anywhere between.
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(bar->value(), 1) << "somewhere in the middle";
    bar->setSliderPosition(2);
    EXPECT_EQ(Code(), 1000);
    EXPECT_EQ(bar->value(), 2);
    ExpectCurrentInWindow();
    // Dropping the slider on the middle position does not move the record.
    bar->setSliderPosition(1);
    EXPECT_EQ(Code(), 1000) << "the middle is no place to go";
    // One step back from 1000 reaches 999, which is in the middle, so the bar reads 1.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Code(), 999);
    EXPECT_EQ(bar->value(), 1);
    bar->setSliderPosition(0);
    EXPECT_EQ(Code(), 1);
    ExpectCurrentInWindow();
}

TEST_F(KeyedGridTest, TheEditorPostsToTheServerWithinTheFieldSize)
{
    Key(Qt::Key_Down);
    // Column 1 is NOMBRE, a varchar(20).
    grid->SetSelectedIndex(1);
    QTest::keyClicks(grid, QStringLiteral("N"));
    ASSERT_TRUE(grid->EditorVisible());
    QTest::keyClicks(grid->Editor(), QStringLiteral("uevo nombre muy largo de verdad"));
    // 32 characters typed are cut to 20: "Nuevo nombre muy lar".
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid->Editor())->text().size(), 20);
    // Down pressed inside the editor both posts and moves. The table is back in browse on code 3.
    QTest::keyClick(grid->Editor(), Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Code(), 3);
    EXPECT_EQ(Server(QStringLiteral("select NOMBRE from ARTICULOS where CODIGO = 2"))[0][0].ToString(),
        QStringLiteral("Nuevo nombre muy lar"));
    // Row 1 of the window still holds code 2, so the posted value is visible without scrolling.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Nuevo nombre muy lar"));
}

TEST_F(KeyedGridTest, TheCheckBoxColumnWritesToTheServer)
{
    const int column = 2;
    ASSERT_EQ(grid->ColumnField(column)->FieldName(), QStringLiteral("ACTIVO"));
    // Row 2 holds code 3, whose ACTIVO is false from the schema script.
    EXPECT_EQ(grid->model()->index(2, column).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // One click makes code 3 current and toggles its box.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, column));
    EXPECT_EQ(Code(), 3);
    EXPECT_EQ(grid->model()->index(2, column).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Moving off the record posts it, so the server sees true.
    Key(Qt::Key_Down);
    EXPECT_TRUE(Server(QStringLiteral("select ACTIVO from ARTICULOS where CODIGO = 3"))[0][0].ToBool());
}

TEST_F(KeyedGridTest, InsertAndCtrlDeleteReachTheServer)
{
    Key(Qt::Key_Down);
    {
        // The answerer presses "Aceptar" on the confirmation and records the texts of the dialogs
        // it saw.
        TMessageBoxAnswerer answer(QStringLiteral("Aceptar"));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(answer.Texts(), QStringList{QStringLiteral("¿Desea eliminar el registro?")});
    }
    EXPECT_TRUE(Server(QStringLiteral("select 1 from ARTICULOS where CODIGO = 2")).empty());
    // After the delete the current record becomes the next key, 3.
    EXPECT_EQ(Code(), 3);
    ExpectCurrentInWindow();

    Key(Qt::Key_End, Qt::ControlModifier);
    // Column 0 is CODIGO; the new record needs its key typed before anything else.
    grid->SetSelectedIndex(0);
    Key(Qt::Key_Insert);
    ASSERT_EQ(table.State(), dsInsert);
    Type(QStringLiteral("5000"));
    // Tab moves to NOMBRE. Type then finds the editor already open and types all of "Nuevo" into
    // it.
    QTest::keyClick(grid->Editor(), Qt::Key_Tab);
    Type(QStringLiteral("Nuevo"));
    {
        // Without an answer it only records. An empty list means posting raised no message box.
        TMessageBoxAnswerer none;
        QTest::keyClick(grid->Editor(), Qt::Key_Up);
        EXPECT_EQ(none.Texts(), QStringList());
    }
    EXPECT_EQ(table.State(), dsBrowse);
    const auto rows = Server(QStringLiteral("select NOMBRE from ARTICULOS where CODIGO = 5000"));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0][0].ToString(), QStringLiteral("Nuevo"));
}

TEST_F(KeyedGridTest, MarkedRecordsSurviveScrollingAndShiftMarksARun)
{
    // Row select plus multi-select, with Shift able to mark runs.
    grid->SetOptions(grid->Options() | dgMultiSelect | dgRowSelect);
    grid->SetMultiSelectOptions(msoShiftSelect);
    // Ctrl-clicks on rows 1 and 3 mark codes 2 and 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(3, 0));
    Key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+Space marks the current record, 1000.
    Key(Qt::Key_Space, Qt::ControlModifier);
    // Pages back up to record 1, with at most 200 presses.
    for (int i = 0; i < 200 && Code() > 1; ++i)
        Key(Qt::Key_PageUp);
    ASSERT_EQ(Code(), 1);
    // Rows 1 and 3 are drawn marked, rows 2 and 4 are not.
    const QImage image = grid->viewport()->grab().toImage();
    // Samples column 1 three pixels above the cell's centre. Marked rows must share one colour,
    // and unmarked rows another.
    const auto shade = [&](int row) { return image.pixelColor(CellCentre(row, 1).x(), CellCentre(row, 1).y() - 3); };
    EXPECT_EQ(shade(1), shade(3));
    EXPECT_NE(shade(1), shade(2));
    EXPECT_EQ(shade(2), shade(4));
    std::vector<int> codes;
    for (const TBookmark& b : grid->SelectedRows()) {
        table.GotoBookmark(b);
        codes.push_back(Code());
    }
    // Bookmarks come back in the order the records were marked.
    EXPECT_EQ(codes, (std::vector<int>{2, 4, 1000}));

    // The anchor (1000) is far off screen: the run is found by walking.
    table.First();
    // The Ctrl-click marks code 6 and makes it the anchor. UnselectAll then clears the marks, and
    // the Shift-click still runs from 6.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(5, 0));
    ASSERT_EQ(Code(), 6);
    grid->UnselectAll();
    for (int i = 0; i < 295; ++i)
        Key(Qt::Key_Down);
    ASSERT_EQ(Code(), 301);
    const int clicked = grid->currentIndex().row();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(clicked, 0));
    // 295 steps from 6 reach 301. The run from 6 to 301 holds 296 records, all marked by walking
    // the table.
    EXPECT_EQ(grid->SelectedRows().size(), 301 - 6 + 1) << "records 6 to 301";
    EXPECT_EQ(Code(), 301);
    EXPECT_EQ(grid->currentIndex().row(), clicked) << "the rows stay where they were";
    // The window is not moved by the Shift-click. With the current row at 9, the top row still
    // shows 292.
    EXPECT_EQ(Cell(0, 0), QString::number(301 - clicked));

    // Upwards, the anchor on screen.
    grid->UnselectAll();
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Down);
    ASSERT_EQ(Code(), 304);
    const int row = grid->currentIndex().row();
    ASSERT_GE(row, 3);
    // Ctrl-clicking the current record (304) marks it and makes it the anchor. The Shift-click
    // three rows up then marks the run back to 301.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(row - 3, 0));
    codes.clear();
    for (const TBookmark& b : grid->SelectedRows()) {
        table.GotoBookmark(b);
        codes.push_back(Code());
    }
    // The run is listed from the anchor outward: 304 down to 301.
    EXPECT_EQ(codes, (std::vector<int>{304, 303, 302, 301}));
}

} // namespace
