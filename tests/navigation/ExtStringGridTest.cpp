// The string grid: read-only columns, drawing, typed text with validation
// and recovery, commit on exit, the deferred exit and the column events.
#include "navigation/StrGrids.h"

#include "framework/core/ApplicationHooks.h"
#include "framework/widgets/LoadPending.h"
#include "tests/common/RestoreOnExit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The style may shade the highlight a little.
bool Near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

// Three columns (plus the fixed one) and four rows (plus the title row);
// column 2 is read-only.
class StringGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window owns the grid and the line edit through their Qt parents, so resetting this
        // pointer frees all three.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TExtStringGrid(window.get());
        // A second focusable widget, used to take the focus away from the grid and its editor.
        other = new QLineEdit(window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->SetColCount(4);
        grid->SetRowCount(5);
        for (int col = 1; col < 4; ++col)
            for (int row = 1; row < 5; ++row)
                grid->SetCells(col, row, QStringLiteral("c%1r%2").arg(col).arg(row));
        // Row 0 of column 2 holds kReadOnlyColumn, so column 2 is read-only in every test unless a
        // test changes it.
        grid->SetObjects(2, 0, kReadOnlyColumn);
        grid->SetReadOnlyColor(QColor(255, 251, 224));
        window->resize(360, 260);
        window->show();
        // The window must be exposed before any pixel grab, mouse click or focus check has a
        // meaning.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        // Focus() asserts, so a grid that cannot take the focus stops SetUp before the first test
        // step.
        Focus(grid);
        grid->SetCurrentCell(1, 1);
    }

    // Closing the window commits an open editor: no validation box then.
    void TearDown() override { grid->SetOnValidateEditText(nullptr); }

    void Focus(QWidget* widget)
    {
        widget->setFocus();
        // setFocus can take effect through the event loop, so the helper waits for it rather than
        // checking once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }

    QPoint CellCentre(int col, int row) const
    {
        // Grid coordinates count the fixed column and row, while model indexes do not, so the
        // fixed counts are subtracted: cell (3, 2) is model row 1, column 2.
        const QModelIndex index = grid->model()->index(row - grid->FixedRows(), col - grid->FixedCols());
        return grid->visualRect(index).center();
    }

    QColor PixelAt(int col, int row) const
    {
        const QImage image = grid->viewport()->grab().toImage();
        // Unlike CellCentre, this assumes exactly one fixed row and one fixed column, as SetUp
        // builds.
        const QRect rect = grid->visualRect(grid->model()->index(row - 1, col - 1));
        // The pixel is taken two pixels in from the cell's top-left corner, so it comes from the
        // cell's own fill.
        return image.pixelColor(rect.left() + 2, rect.top() + 2);
    }

    // Types `text` into cell (col, row) through the in-place editor.
    void Type(int col, int row, const QString& text)
    {
        grid->SetCurrentCell(col, row);
        // The first key goes to the grid itself, which opens the in-place editor; the rest are
        // typed into that editor.
        QTest::keyClick(grid, text.at(0).toLatin1());
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClicks(grid->InplaceEditor(), text.mid(1));
    }

    // Return in the editor: the view commits once the loop runs.
    void Commit()
    {
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
        // The editor goes away only once the event loop has run, so the wait is what makes the
        // commit visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->InplaceEditor() == nullptr; }));
    }

    std::unique_ptr<QWidget> window;
    TExtStringGrid* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(StringGridTest, AColumnIsReadOnlyOnlyWithTheLargestIntegerInRowZero)
{
    const struct {
        QVariant object;
        bool readOnly;
    } cases[] = {
        {QVariant(qint64(2147483647)), true},
        {QVariant(int(2147483647)), true},
        {QVariant(qint64(2147483646)), false},
        {QVariant(qint64(-1)), false},
        {QVariant(), false},
    };
    for (const auto& c : cases) {
        grid->SetObjects(3, 0, c.object);
        EXPECT_EQ(grid->IsReadOnlyColumn(3), c.readOnly) << c.object.toString().toStdString();
    }
    // The marker in row 1 has no effect, and row 0 still holds the empty variant from the last
    // case, so column 3 stays editable.
    grid->SetObjects(3, 1, kReadOnlyColumn);
    EXPECT_FALSE(grid->IsReadOnlyColumn(3)) << "only row 0 marks the column";
}

TEST_F(StringGridTest, FixedRowAndColumnAreTheHeadersAndKeepTheirObjects)
{
    grid->SetCells(1, 0, QStringLiteral("Nombre"));
    grid->SetCells(0, 2, QStringLiteral("fila"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Nombre"));
    EXPECT_EQ(grid->verticalHeaderItem(1)->text(), QStringLiteral("fila"));
    EXPECT_EQ(grid->Objects(2, 0).toLongLong(), kReadOnlyColumn);
    // Header text comes only from the cells of the fixed row and column, never from section
    // numbers.
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QString()) << "no section numbers";
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(3, 4), QStringLiteral("c3r4"));
}

TEST_F(StringGridTest, APressOnAReadOnlyColumnIsIgnored)
{
    // A click on a read-only cell leaves the current cell where it was, at (1, 1).
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    // A double click on the same cell opens no editor.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(3, 3));
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(StringGridTest, APressBesideTheCellsIsIgnoredWhileTheCurrentColumnIsReadOnly)
{
    // With only three rows the viewport has empty space below the cells, and a press there hits no
    // index.
    grid->SetRowCount(3);
    const QPoint below(CellCentre(1, 2).x(), grid->viewport()->height() - 3);
    ASSERT_FALSE(grid->indexAt(below).isValid());
    grid->SetCurrentCell(2, 1);
    grid->clearSelection();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(grid->Col(), 2) << "the press did nothing";
    // The selection was cleared beforehand, so any selection now would have come from the press
    // below the cells.
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
}

TEST_F(StringGridTest, ReadOnlyCellsAreNeverEdited)
{
    grid->SetCurrentCell(2, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid, 'x');
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("c2r2"));
}

TEST_F(StringGridTest, CellColoursFollowFocusHighlightAndReadOnly)
{
    const QColor base = grid->palette().color(QPalette::Base);
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor readOnly(255, 251, 224);
    grid->SetCurrentCell(1, 2);
    // The highlight is compared with Near because the style may shade it.
    EXPECT_TRUE(Near(PixelAt(1, 2), highlight)) << "selected, focused";
    // Column 2 is painted in the read-only colour, which is matched exactly.
    EXPECT_EQ(PixelAt(2, 3), readOnly);
    grid->SetCurrentCell(2, 3);
    grid->selectRow(2);
    EXPECT_EQ(PixelAt(2, 3), readOnly) << "read-only colour also when selected";
    EXPECT_TRUE(Near(PixelAt(1, 3), highlight));
    Focus(other);
    // Once the focus moves to the other widget, the selected cell falls back to the base colour.
    EXPECT_EQ(PixelAt(1, 3), base) << "no highlight without the focus";
    EXPECT_EQ(PixelAt(2, 3), readOnly);
    // With SetHighlightNoFocused the selection stays painted even without the focus.
    grid->SetHighlightNoFocused(true);
    EXPECT_FALSE(Near(PixelAt(1, 3), base)) << "highlight kept without the focus";
}

TEST_F(StringGridTest, TypedTextReachesTheCellAtOnceOrOnlyWhenTheEditorCloses)
{
    // The same typing is run once with each SetTextOnExit setting; the cell is reset at the end of
    // each pass so the second pass starts from "c3r2".
    for (const bool onExit : {false, true}) {
        SCOPED_TRACE(onExit ? "SetTextOnExit" : "at once");
        grid->SetSetTextOnExit(onExit);
        Type(3, 2, QStringLiteral("nuevo"));
        // With SetTextOnExit off, each key press already writes the cell; with it on, the cell
        // keeps its old text until Commit.
        EXPECT_EQ(grid->Cells(3, 2), onExit ? QStringLiteral("c3r2") : QStringLiteral("nuevo"));
        Commit();
        EXPECT_EQ(grid->Cells(3, 2), QStringLiteral("nuevo"));
        grid->SetCells(3, 2, QStringLiteral("c3r2"));
    }
}

TEST_F(StringGridTest, ValidationRewritesTheText)
{
    QStringList seen;
    grid->SetSetTextOnExit(true);
    // The handler gets the grid as sender, the column, the row and the text by reference; whatever
    // it leaves in value is what the cell stores.
    grid->SetOnValidateEditText([&](QObject* sender, int col, int row, QString& value) {
        EXPECT_EQ(sender, grid);
        seen << QStringLiteral("%1,%2:%3").arg(col).arg(row).arg(value);
        value = value.toUpper();
    });
    Type(3, 4, QStringLiteral("abc"));
    Commit();
    EXPECT_EQ(grid->Cells(3, 4), QStringLiteral("ABC"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("3,4:abc")});
    grid->SetCurrentCell(3, 4);
    // F2 reopens the editor on the unchanged "ABC", so the commit that follows has nothing new to
    // validate.
    QTest::keyClick(grid, Qt::Key_F2);
    Commit();
    EXPECT_EQ(seen.size(), 1) << "unchanged text is not validated";
}

TEST_F(StringGridTest, RejectedTextKeepsTheCellAndComesBackSelectedInTheEditor)
{
    QStringList errors;
    // std::exchange installs a hook that records error messages, and TRestoreOnExit puts the old
    // hook back even when an ASSERT returns early.
    const auto saved = std::exchange(ApplicationExceptionHook,
                                     [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    const TRestoreOnExit restore([&] { ApplicationExceptionHook = saved; });
    int calls = 0;
    grid->SetSetTextOnExit(true);
    grid->SetOnValidateEditText([&](QObject*, int, int, QString& value) {
        ++calls;
        if (value.contains(QLatin1Char('x')))
            throw std::runtime_error("Valor no válido");
    });
    Type(1, 3, QStringLiteral("mal x"));
    grid->SetCurrentCell(1, 3);
    Commit();
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("c1r3"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Valor no válido")});
    EXPECT_EQ(calls, 1) << "closing the rejected editor does not validate again";
    // The editor comes back after the rejection, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->InplaceEditor() != nullptr; }));
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("mal x"));
    // The rejected text is reopened fully selected, so the typing that follows replaces it.
    EXPECT_EQ(grid->InplaceEditor()->selectedText(), QStringLiteral("mal x"));
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("bien"));
    Commit();
    // A second commit with valid text succeeds, so the rejection left no guard set.
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("bien")) << "the guard is down again after a rejection";
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StringGridTest, RejectionWhileTypingRecoversWithTheWholeText)
{
    QStringList errors;
    const auto saved = std::exchange(ApplicationExceptionHook,
                                     [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    const TRestoreOnExit restore([&] { ApplicationExceptionHook = saved; });
    // SetTextOnExit keeps its default here, so each key press is validated as it is typed.
    grid->SetOnValidateEditText([&](QObject*, int, int, QString& value) {
        if (value.size() > 3)
            throw std::runtime_error("Demasiado largo");
    });
    Type(3, 1, QStringLiteral("abcd"));
    // Typing "abcd" stores "abc" after three keys; the fourth key fails validation, so the cell
    // keeps "abc" and one error is recorded.
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("abc"));
    EXPECT_EQ(errors.size(), 1);
    // The editor is reopened holding the whole rejected text "abcd", not the stored "abc".
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->InplaceEditor() && grid->InplaceEditor()->text() == "abcd"; }));
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("abc"));
    // Escape closes the editor without storing anything or raising a second error.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("abc")) << "cancelled";
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StringGridTest, ANestedCallDuringValidationIsIgnored)
{
    grid->SetOnValidateEditText([&](QObject*, int col, int row, QString& value) {
        // This nested SetEditText runs while validation is under way and is ignored: the cell
        // still reads "c3r3".
        grid->SetEditText(col, row, QStringLiteral("anidado"));
        EXPECT_EQ(grid->Cells(col, row), QStringLiteral("c3r3"));
        value += QLatin1Char('!');
    });
    grid->SetEditText(3, 3, QStringLiteral("fuera"));
    // Only the outer call stores its text, with the "!" added by the handler.
    EXPECT_EQ(grid->Cells(3, 3), QStringLiteral("fuera!"));
}

TEST_F(StringGridTest, EditorKeyPressesGoToTheHandlerWhichMayChangeOrDropThem)
{
    QString keys;
    // The handler sees each typed character by reference; changing it changes what the editor
    // receives, and a null QChar drops the key.
    grid->SetOnEditorKeyPress([&](QObject* sender, QChar& key) {
        EXPECT_EQ(sender, grid);
        keys += key;
        if (key == QLatin1Char('a'))
            key = QLatin1Char('b');
        else if (key == QLatin1Char('x'))
            key = QChar();
    });
    Type(1, 4, QStringLiteral("zaxa"));
    EXPECT_EQ(keys, QStringLiteral("zaxa"));
    // "zaxa" becomes "zbb": each 'a' turns into 'b' and the 'x' is dropped.
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("zbb"));
}

TEST_F(StringGridTest, ExitIsRaisedOnlyAfterTheFocusLeftGridAndEditor)
{
    int exits = 0;
    QWidget* focusAtExit = nullptr;
    grid->SetOnExit([&](QObject* sender) {
        EXPECT_EQ(sender, grid);
        ++exits;
        focusAtExit = QApplication::focusWidget();
    });
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    // Processing events once shows that moving the focus into the editor, a child of the grid,
    // raises no exit.
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 0) << "the editor is inside the grid";
    other->setFocus();
    // Right after the focus moves, no exit has been raised yet; it comes later through the event
    // loop.
    EXPECT_EQ(exits, 0) << "deferred";
    ASSERT_TRUE(QTest::qWaitFor([&] { return exits > 0; }));
    // By the time OnExit runs, the focus is already on the other widget.
    EXPECT_EQ(focusAtExit, other);
    QCoreApplication::processEvents();
    // Further event processing raises no second exit.
    EXPECT_EQ(exits, 1);
}

TEST_F(StringGridTest, ColumnResizeTellsIndexOldAndNewWidth)
{
    QList<QList<int>> calls;
    grid->SetOnColResize([&](QObject*, int index, int oldValue, int newValue) {
        // Each call records the column index, the old width and the new width.
        calls << QList<int>{index, oldValue, newValue};
    });
    const int old = grid->ColWidths(3);
    grid->SetColWidths(3, old + 17);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], (QList<int>{3, old, old + 17}));
    {
        // While TFormLoading is alive on the window, width changes are applied but raise no
        // OnColResize.
        const TFormLoading loading(window.get());
        grid->SetColWidths(3, old);
    }
    EXPECT_EQ(calls.size(), 1) << "not while the window builds its layout";
    EXPECT_EQ(grid->ColWidths(3), old);
}

TEST_F(StringGridTest, TheVerticalBarStaysWhenAllRowsFit)
{
    const struct {
        TScrollStyle style;
        bool vertical;
    } cases[] = {{ssBoth, true}, {ssVertical, true}, {ssHorizontal, false}, {ssNone, false}};
    for (const auto& c : cases) {
        grid->SetScrollBars(c.style);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), c.vertical) << int(c.style);
    }
}

} // namespace
