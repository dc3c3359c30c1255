// The data grid on a real client dataset of a thousand articles.
#include "navigation/ExtGrids.h"

#include "tests/common/DataTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the grid over an in-memory client dataset of a thousand articles. The line edit gives the
// focus somewhere else to go.
class GridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The dataset is open before the grid is attached. Here the grid starts from an active
        // dataset.
        OpenArticles(table, 1000);
        source.SetDataSet(&table);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TExtDBGrid(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        // The height decides VisibleRowCount, which the tests read instead of assuming.
        window->resize(420, 320);
        grid->SetDataSource(&source);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        grid->setFocus();
        QCoreApplication::processEvents();
    }

    int Code() const { return int(table.FieldByName(QStringLiteral("CODIGO")).AsInteger()); }
    QAbstractItemModel* Model() const { return grid->model(); }
    QString Cell(int row, int column) const { return Model()->index(row, column).data().toString(); }

    // The view's current row shows the dataset's current record.
    void ExpectCurrentInWindow()
    {
        ASSERT_TRUE(grid->currentIndex().isValid());
        EXPECT_EQ(Cell(grid->currentIndex().row(), 0), QString::number(Code()));
        // At most as many rows as fit, since a dataset may hold fewer records than the view.
        EXPECT_LE(Model()->rowCount(), grid->VisibleRowCount());
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid, Qt::Key(key), modifiers);
    }

    QPoint CellCentre(int row, int column) const
    {
        return grid->visualRect(Model()->index(row, column)).center();
    }

    TClientDataSet table;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    TExtDBGrid* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(GridTest, RowsAreTheWindowOnly)
{
    const int rows = grid->VisibleRowCount();
    EXPECT_GT(rows, 3);
    // The first window holds codes 1 to rows, so its last row is named "Art" plus rows.
    EXPECT_LT(rows, 30);
    EXPECT_EQ(Model()->rowCount(), rows);
    // The dataset buffers just the rows the grid shows.
    EXPECT_EQ(table.BufferCount(), rows);
    EXPECT_EQ(Model()->columnCount(), 4);
    EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOMBRE"));
    // Every row fits: the view itself never scrolls.
    EXPECT_LE(rows * grid->verticalHeader()->defaultSectionSize(), grid->viewport()->height());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(rows - 1, 1), QStringLiteral("Art%1").arg(rows));
}

// Dark pixels in a row of the indicator column.
int IndicatorInk(TExtDBGrid* grid, int row)
{
    // Counts pixels with lightness under 80 in one row of the indicator column, keeping 2 pixels
    // from each edge. Zero means nothing dark is drawn there.
    QHeaderView* header = grid->verticalHeader();
    const QImage image = header->viewport()->grab().toImage();
    const int top = header->sectionViewportPosition(row);
    int ink = 0;
    for (int y = top + 2; y < top + header->sectionSize(row) - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            ink += image.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    return ink;
}

TEST_F(GridTest, TheIndicatorMarksTheCurrentRecord)
{
    // First grabs the header viewport alone. The second check grabs the whole window and samples a
    // 12 by 8 patch near the header's top-left corner. So the indicator must also appear when the
    // window paints itself.
    EXPECT_GT(IndicatorInk(grid, 0), 3);
    const QImage whole = window->grab().toImage();
    const QPoint origin = grid->verticalHeader()->viewport()->mapTo(window.get(), QPoint(0, 0));
    int ink = 0;
    for (int y = origin.y() + 2; y < origin.y() + 14; ++y)
        for (int x = origin.x() + 2; x < origin.x() + 10; ++x)
            ink += whole.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    EXPECT_GT(ink, 3) << "the whole window painted";
    // Two steps down make code 3, on row 2, current. The indicator must leave rows 1 and 3.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_GT(IndicatorInk(grid, 2), 3);
    EXPECT_EQ(IndicatorInk(grid, 1), 0);
    EXPECT_EQ(IndicatorInk(grid, 3), 0);
}

TEST_F(GridTest, KeysMoveTheDatasetAndTheCurrentRecordStaysInTheWindow)
{
    const int rows = grid->VisibleRowCount();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
    } steps[] = {
        {Qt::Key_Up, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 2 + rows},
        {Qt::Key_Down, Qt::NoModifier, 3 + rows},
        {Qt::Key_PageUp, Qt::NoModifier, 3},
        {Qt::Key_End, Qt::ControlModifier, 1000},
        {Qt::Key_Down, Qt::NoModifier, 1000},
        {Qt::Key_Up, Qt::NoModifier, 999},
        {Qt::Key_Home, Qt::ControlModifier, 1},
    };
    for (const auto& step : steps) {
        Key(step.key, step.modifiers);
        EXPECT_EQ(Code(), step.code) << "key " << step.key;
        ExpectCurrentInWindow();
    }
    // Runs from record 1 after Ctrl+Home. With 10 rows, 15 steps reach 16, drawn on the last row
    // with codes 7 to 16 above it.
    for (int i = 0; i < rows + 5; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(Code(), rows + 6);
    ExpectCurrentInWindow();
    EXPECT_EQ(grid->currentIndex().row(), rows - 1) << "the window follows at its bottom edge";
}

TEST_F(GridTest, TheWheelMovesOneRecordPerNotch)
{
    // A turn of -3 goes from 1 to 4, and a turn of 1 back to 3.
    TurnWheel(grid->viewport(), -3);
    EXPECT_EQ(Code(), 4);
    TurnWheel(grid->viewport(), 1);
    EXPECT_EQ(Code(), 3);
    ExpectCurrentInWindow();
}

TEST_F(GridTest, TheScrollBarIsTheRecordNumberAndMovesTheDataset)
{
    QScrollBar* bar = grid->RecordScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar's value is the record number minus one, so a thousand records give a maximum of 999.
    EXPECT_EQ(bar->maximum(), 999);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Code(), 2);
    // Dragging to 499 makes record 500 current.
    bar->setSliderPosition(499); // dragging
    EXPECT_EQ(Code(), 500);
    ExpectCurrentInWindow();
    // A page step moves by VisibleRowCount records.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Code(), 500 + grid->VisibleRowCount());
    EXPECT_EQ(bar->value(), Code() - 1);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 999) << "the bar follows the keys";
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Code(), 1);
}

TEST_F(GridTest, MovesFromOutsideShowTheCurrentRecord)
{
    // Moves made on the dataset itself, not through the grid, must still bring the current record
    // into view and set the bar.
    table.MoveBy(300);
    EXPECT_EQ(Code(), 301);
    ExpectCurrentInWindow();
    ASSERT_TRUE(table.Locate(QStringLiteral("CODIGO"), {TVariant(777)}, 0));
    ExpectCurrentInWindow();
    EXPECT_EQ(grid->RecordScrollBar()->value(), 776);
    table.Last();
    ExpectCurrentInWindow();
    // After Last the current record sits on the bottom row.
    EXPECT_EQ(grid->currentIndex().row(), Model()->rowCount() - 1);
}

TEST_F(GridTest, TypingEditsAndMovingPosts)
{
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    grid->SetSelectedIndex(1);
    // The first character both opens the editor and puts the table in edit. It becomes the start
    // of the new text, as "Xyz" shows.
    QTest::keyClicks(grid, QStringLiteral("X"));
    ASSERT_TRUE(grid->EditorVisible());
    EXPECT_EQ(table.State(), dsEdit);
    QTest::keyClicks(grid->Editor(), QStringLiteral("yz"));
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor closes from a queued call
    EXPECT_FALSE(grid->EditorVisible());
    // Return only hands the text to the field. The record stays in edit until the cursor moves.
    EXPECT_EQ(table.State(), dsEdit) << "Enter hands the text over; moving posts";
    Key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    ASSERT_TRUE(table.Locate(QStringLiteral("CODIGO"), {TVariant(3)}, 0));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Xyz"));
    // One change in the log: the posted edit of record 3.
    EXPECT_EQ(table.ChangeCount(), 1);
}

TEST_F(GridTest, MovingWithTheEditorOpenPostsItsText)
{
    grid->SetSelectedIndex(1);
    QTest::keyClicks(grid, QStringLiteral("Q"));
    ASSERT_TRUE(grid->EditorVisible());
    // Down inside the editor posts its text and moves to the next record in one step.
    QTest::keyClick(grid->Editor(), Qt::Key_Down);
    EXPECT_FALSE(grid->EditorVisible());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Code(), 2);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Q"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Art2")) << "the next record was not touched";
}

TEST_F(GridTest, EscapeLeavesTheEditorThenCancelsTheEdit)
{
    grid->SetSelectedIndex(1);
    QTest::keyClicks(grid, QStringLiteral("Z"));
    // The first Escape closes the editor but keeps the edit. The second cancels it and brings back
    // "Art1".
    QTest::keyClick(grid->Editor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorVisible());
    EXPECT_EQ(table.State(), dsEdit);
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Art1"));
}

TEST_F(GridTest, TheEditorIsLimitedToTheFieldSize)
{
    grid->SetSelectedIndex(1); // NOMBRE, 20 characters
    QTest::keyClicks(grid, QStringLiteral("a"));
    // One character plus thirty typed leave 20, NOMBRE's size.
    QTest::keyClicks(grid->Editor(), QString(30, QLatin1Char('b')));
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid->Editor())->text().size(), 20);
}

TEST_F(GridTest, EditorKeyPressSeesEveryKeyAndCanDropOrReplaceIt)
{
    QString seen;
    // The handler sees every character, including the one that opens the editor. Setting a null
    // QChar drops the key, and another character replaces it. From "bxac", the result is "bAc".
    grid->SetOnEditorKeyPress([&](QObject* sender, QChar& key) {
        EXPECT_EQ(sender, grid);
        seen += key;
        if (key == QLatin1Char('x'))
            key = QChar();
        else if (key == QLatin1Char('a'))
            key = QLatin1Char('A');
    });
    grid->SetSelectedIndex(1);
    QTest::keyClicks(grid, QStringLiteral("b"));
    QTest::keyClicks(grid->Editor(), QStringLiteral("xac"));
    EXPECT_EQ(seen, QStringLiteral("bxac"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid->Editor())->text(), QStringLiteral("bAc"));
}

TEST_F(GridTest, AColumnEditorReplacesTheLineEdit)
{
    // The lower-case name still finds the NOMBRE column. The factory gets the parent and the
    // field.
    grid->SetColumnEditor(QStringLiteral("nombre"), [](QWidget* parent, TField& field) {
        auto* combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("Uno"), QStringLiteral("Dos"), field.AsString()});
        return combo;
    });
    grid->SetSelectedIndex(1);
    grid->edit(grid->currentIndex());
    auto* combo = qobject_cast<QComboBox*>(grid->Editor());
    ASSERT_NE(combo, nullptr);
    // The grid sets the combo to the field's text; otherwise its first item, "Uno", would show.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Art1")) << "the editor shows the field's text";
    combo->setCurrentIndex(1);
    // Moving off the record posts the combo's choice, "Dos".
    Key(Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Dos"));
}

TEST_F(GridTest, TitlesTakeTheFieldsAlignmentWhenAsked)
{
    const auto alignment = [&](int column) {
        // Only the horizontal part of the title's alignment is compared.
        return Qt::Alignment(Model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(2), Qt::AlignLeft) << "IMPORTE keeps the default";
    grid->SetXTitleAlignment(true);
    // When asked, the title takes IMPORTE's right alignment. NOMBRE's title stays left.
    EXPECT_EQ(alignment(2), Qt::AlignRight);
    EXPECT_EQ(alignment(1), Qt::AlignLeft);
}

TEST_F(GridTest, LeavingTheGridCancelsAnUntouchedInsert)
{
    // The window is made active and focus is awaited, so focus can really leave the grid.
    QApplication::setActiveWindow(window.get());
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    Key(Qt::Key_Insert);
    ASSERT_EQ(table.State(), dsInsert);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    // An insert with nothing typed is cancelled when the focus leaves, so no record is added.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecordCount(), 1000);
}

TEST_F(GridTest, ReadOnlyGridAndReadOnlyFieldsOpenNoEditor)
{
    grid->SetSelectedIndex(1);
    // Typing opens no editor, first with the grid read-only and then with only the field
    // read-only.
    grid->SetReadOnly(true);
    QTest::keyClicks(grid, QStringLiteral("X"));
    EXPECT_FALSE(grid->EditorVisible());
    grid->SetReadOnly(false);
    table.FieldByName(QStringLiteral("NOMBRE")).SetReadOnly(true);
    QTest::keyClicks(grid, QStringLiteral("X"));
    EXPECT_FALSE(grid->EditorVisible());
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(GridTest, InsertInsertsOrAppendsUnlessReadOnly)
{
    Key(Qt::Key_Down);
    Key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsInsert);
    // Without auto-append, the new record takes the current position, 2.
    EXPECT_EQ(table.RecNo(), 2) << "inserted where the cursor was";
    Key(Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);

    grid->SetXAutoAppend(true);
    Key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsInsert);
    // With auto-append it goes after the last, at 1001. It is drawn on the bottom row, below code
    // 1000.
    EXPECT_EQ(table.RecNo(), 1001) << "appended at the end";
    EXPECT_EQ(grid->currentIndex().row(), Model()->rowCount() - 1);
    EXPECT_EQ(Cell(Model()->rowCount() - 2, 0), QStringLiteral("1000"));
    Key(Qt::Key_Escape);

    grid->SetReadOnly(true);
    int seen = 0;
    // The key handler still runs on a read-only grid, before the grid refuses the insert.
    grid->SetOnKeyDown([&](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Insert)
            ++seen;
    });
    Key(Qt::Key_Insert);
    EXPECT_EQ(seen, 1) << "the user's handler runs first";
    EXPECT_EQ(table.State(), dsBrowse);
    grid->SetReadOnly(false);
    // The key options allow deleting but not inserting.
    grid->SetKeyOptions(dgAllowDelete);
    Key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsBrowse) << "inserting not allowed";
    grid->SetKeyOptions(dgAllowDelete | dgAllowInsert);
    // Setting the key to 0 in the handler keeps the grid from acting on it.
    grid->SetOnKeyDown([](QObject*, int& key, Qt::KeyboardModifiers) { key = 0; });
    Key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsBrowse) << "the handler took the key";
}

TEST_F(GridTest, CtrlDeleteAsksAndDeletes)
{
    Key(Qt::Key_Down);
    {
        // Pressing "Cancelar" on the confirmation leaves all thousand records.
        TMessageBoxAnswerer answer(QStringLiteral("Cancelar"));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(answer.Texts(), QStringList{QStringLiteral("¿Desea eliminar el registro?")});
    }
    EXPECT_EQ(table.RecordCount(), 1000);
    {
        TMessageBoxAnswerer answer(QStringLiteral("Aceptar"));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(answer.Texts().size(), 1);
    }
    EXPECT_EQ(table.RecordCount(), 999);
    // Record 2 is deleted and the next record, 3, becomes current.
    EXPECT_EQ(Code(), 3);
    ExpectCurrentInWindow();
}

TEST_F(GridTest, CtrlDeleteOnAnEmptyDatasetDoesNothing)
{
    table.EmptyDataSet();
    TMessageBoxAnswerer answer(QStringLiteral("Aceptar"));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // Waits a little so that a dialog raised late would still be recorded.
    QTest::qWait(50);
    EXPECT_TRUE(answer.Texts().isEmpty());
    EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(GridTest, CtrlDeleteDoesNothingWhereTheGridMayNotEdit)
{
    TMessageBoxAnswerer answer(QStringLiteral("Aceptar"));
    // Each blocker is undone before the next is set, so only one is active at each Ctrl+Delete:
    // read-only grid, editing option off, read-only dataset.
    grid->SetReadOnly(true);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    grid->SetReadOnly(false);
    grid->SetOptions(grid->Options() & ~dgEditing);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    grid->SetOptions(grid->Options() | dgEditing);
    table.SetReadOnly(true);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_TRUE(answer.Texts().isEmpty());
    EXPECT_EQ(table.RecordCount(), 1000);
}

TEST_F(GridTest, RunVerbHandsTheFieldTextAndTakesTheAnswer)
{
    grid->SetTipoEntidad(QStringLiteral("ARTICULO"));
    grid->SetSelectedIndex(1);
    QString entidad, campo;
    // Gets the entity type and the field name, and chooses the element type passed on to the verb.
    grid->SetOnGetTipoElemento([&](QObject*, const QString& e, const QString& c, TTipoElemento& tipo) {
        entidad = e;
        campo = c;
        tipo = TEArticulo;
    });
    // The starting values differ from the expected ones, so a handler that never runs fails the
    // checks.
    TTipoElemento gotTipo = TENo;
    TEditVerb gotVerb = bvAdd;
    QString gotText;
    QString answer = QStringLiteral("Elegido");
    // The handler gets the field's text in contenido, and whatever it leaves there is written
    // back. No dataset is passed here.
    grid->SetOnExecuteVerb([&](QObject* sender, TTipoElemento tipo, TEditVerb verb, QString& contenido, TDataSet* data,
                               bool, bool) {
        EXPECT_EQ(sender, grid);
        EXPECT_EQ(data, nullptr);
        gotTipo = tipo;
        gotVerb = verb;
        gotText = contenido;
        contenido = answer;
    });
    // A double click on the NOMBRE cell runs the search verb on record 1.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
    EXPECT_EQ(entidad, QStringLiteral("ARTICULO"));
    EXPECT_EQ(campo, QStringLiteral("NOMBRE"));
    EXPECT_EQ(gotTipo, TEArticulo);
    EXPECT_EQ(gotVerb, bvSearch);
    EXPECT_EQ(gotText, QStringLiteral("Art1"));
    // The changed answer puts the table in edit with the new text, which stays unposted until
    // Post.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Elegido"));
    table.Post();

    answer = QStringLiteral("Elegido");
    // The field already holds "Elegido", so the same answer leaves the table in browse.
    grid->RunVerb(bvEdit);
    EXPECT_EQ(gotVerb, bvEdit);
    EXPECT_EQ(table.State(), dsBrowse) << "an unchanged answer does not edit";
}

TEST_F(GridTest, DoubleClickWithBlankEntityAndNoHandlerDoesNothing)
{
    int verbs = 0;
    grid->SetOnExecuteVerb([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) { ++verbs; });
    // An entity of spaces only counts as blank, so the double click runs no verb.
    grid->SetTipoEntidad(QStringLiteral("   "));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
    EXPECT_EQ(verbs, 0);
    int clicks = 0;
    grid->SetTipoEntidad(QStringLiteral("ARTICULO"));
    // With an entity set, a user's double-click handler runs instead of the search.
    grid->SetOnDblClick([&](QObject*) { ++clicks; });
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(verbs, 0) << "the user's double click replaces the search";
}

TEST_F(GridTest, MarkedRecordsSurviveScrolling)
{
    grid->SetOptions(grid->Options() | dgMultiSelect | dgRowSelect);
    grid->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
    // With auto-unselect, a plain click moves to code 2 and marks it. The Ctrl-click adds code 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 0));
    EXPECT_EQ(Code(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(3, 0));
    EXPECT_EQ(grid->SelectedRows().size(), 2);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Space, Qt::ControlModifier); // marks record 1000
    for (int i = 0; i < 200 && Code() > 1; ++i)
        Key(Qt::Key_PageUp);
    EXPECT_EQ(Code(), 1);
    const QList<TBookmark> marks = grid->SelectedRows();
    ASSERT_EQ(marks.size(), 3);
    std::vector<int> codes;
    for (const TBookmark& b : marks) {
        table.GotoBookmark(b);
        codes.push_back(Code());
    }
    EXPECT_EQ(codes, (std::vector<int>{2, 4, 1000}));

    table.First();
    // The Shift-click on row 6 adds three records to the three marks.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(6, 0));
    EXPECT_EQ(grid->SelectedRows().size(), 3 + 3) << "records 5 to 7 join the run from the anchor";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 0));
    EXPECT_EQ(grid->SelectedRows().size(), 1) << "a plain click unmarks the others";
}

TEST_F(GridTest, TabStopsAtTheLastColumnAndTheFocusMovesOn)
{
    QApplication::setActiveWindow(window.get());
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    grid->SetSelectedIndex(2);
    // Tab moves one column to the right, from 2 to the last, 3.
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 3);
    EXPECT_TRUE(grid->hasFocus());
    // Tab on the last column neither wraps nor changes record. The focus passes on to the next
    // widget.
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), 3) << "no wrap to the next record";
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(other->hasFocus()) << "the focus went on";
}

TEST_F(GridTest, TotalWidthAndTheAdjustColumn)
{
    window->resize(700, 320);
    QCoreApplication::processEvents();
    int sum = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        sum += grid->horizontalHeader()->sectionSize(i);
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // The total width is the sum of the sections plus 4, 12 and the scroll bar's width.
    EXPECT_EQ(grid->TotalWidth(), 4 + 12 + bar + sum) << "sections include the column lines";
    // The adjust field stretches so that the columns fill the viewport exactly. Widening the
    // window by 100 widens NOMBRE by 100.
    grid->SetXAdjustField(&table.FieldByName(QStringLiteral("NOMBRE")));
    sum = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        sum += grid->horizontalHeader()->sectionSize(i);
    EXPECT_EQ(sum, grid->viewport()->width()) << "the columns fill the grid";
    const int before = grid->horizontalHeader()->sectionSize(1);
    window->resize(800, 320);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), before + 100);

    // A grid without a data source reports width 0.
    TExtDBGrid lone;
    EXPECT_EQ(lone.TotalWidth(), 0);
}

TEST_F(GridTest, AColumnTheUserResizesKeepsItsWidth)
{
    const int total = grid->TotalWidth();
    const int before = grid->horizontalHeader()->sectionSize(1);
    // The 30 extra pixels add to TotalWidth. The column keeps them after the dataset is closed and
    // reopened.
    grid->horizontalHeader()->resizeSection(1, before + 30); // as dragging the title's edge does
    EXPECT_EQ(grid->TotalWidth(), total + 30);
    table.Close();
    table.Open();
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), before + 30) << "kept when the columns are built again";
}

TEST_F(GridTest, SpreadWidthSharesTheDelta)
{
    std::vector<int> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(grid->horizontalHeader()->sectionSize(i));
    // Ten pixels over four columns give each 10 / 4 = 2. The last column also takes the remainder:
    // 2, 2, 2, 4.
    grid->SpreadWidth(10);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), before[0] + 2);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), before[1] + 2);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), before[2] + 2);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(3), before[3] + 4);
}

TEST_F(GridTest, ColumnListEntriesChooseTitlesWidthsAndReadOnlyColumns)
{
    // Each entry is tab-separated: field name, width, title, then an optional "T" that makes the
    // column read-only. A name with no field still makes a column, with no field and empty cells.
    grid->SetSelected({QStringLiteral("NOMBRE\t5\tNombre del artículo\tT"), QStringLiteral("CODIGO\t4\t#"),
        QStringLiteral("NO_EXISTE\t3\tNada")});
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->ColumnTitle(0), QStringLiteral("Nombre del artículo"));
    EXPECT_EQ(grid->ColumnField(2), nullptr);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 2), QString());
    grid->SetSelectedIndex(0);
    QTest::keyClicks(grid, QStringLiteral("X"));
    EXPECT_FALSE(grid->EditorVisible()) << "the list marks it read-only";
    grid->SetSelectedIndex(1);
    // CODIGO has no "T", so typing opens its editor.
    QTest::keyClicks(grid, QStringLiteral("7"));
    EXPECT_TRUE(grid->EditorVisible());
}

TEST_F(GridTest, DestroyingTheDatasetFirstLeavesTheGridEmpty)
{
    auto other = std::make_unique<TClientDataSet>();
    OpenArticles(*other, 10);
    TDataSource otherSource;
    otherSource.SetDataSet(other.get());
    grid->SetDataSource(&otherSource);
    grid->SetXSeparatorField(&other->FieldByName(QStringLiteral("NOMBRE")));
    EXPECT_EQ(Model()->rowCount(), 10);
    // The grid must notice the dataset's destruction: no rows, no separator field, and a repaint
    // with nothing to draw.
    other.reset();
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(grid->XSeparatorField(), nullptr);
    grid->viewport()->repaint();
}

// A grid over articles with a Boolean column and calculated fields.
class GridFieldsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Adds a Boolean column and three calculated fields to the articles before the dataset is
        // created.
        DefineArticles(table);
        table.AddField(QStringLiteral("ACTIVO"), ftBoolean);
        TField& nota = table.AddField(QStringLiteral("NOTA"), ftString, 30, fkCalculated);
        // A negative tag makes the calculated field editable up to that many characters, here 5.
        nota.SetTag(-5);
        // The editable calculated field writes its text into NOMBRE.
        nota.SetOnSetText([](TField& f, const QString& text) { f.DataSet().FieldByName(QStringLiteral("NOMBRE")).SetAsString(text); });
        table.AddField(QStringLiteral("DOBLE"), ftFloat, 0, fkCalculated);
        // Pairs of records share a group: 1-2, 3-4, ...
        table.AddField(QStringLiteral("GRUPO"), ftInteger, 0, fkCalculated);
        table.SetOnCalcFields([](TDataSet& ds) {
            // (CODIGO + 1) / 2 pairs records: codes 1 and 2 give 1, codes 3 and 4 give 2.
            ds.FieldByName(QStringLiteral("GRUPO")).SetAsInteger((ds.FieldByName(QStringLiteral("CODIGO")).AsInteger() + 1) / 2);
            ds.FieldByName(QStringLiteral("NOTA")).SetAsString(ds.FieldByName(QStringLiteral("NOMBRE")).AsString());
            ds.FieldByName(QStringLiteral("DOBLE")).SetAsFloat(ds.FieldByName(QStringLiteral("IMPORTE")).AsFloat() * 2);
        });
        table.CreateDataSet();
        FillArticles(table, 30);
        // Merging the change log keeps the filled rows from counting as pending changes.
        table.MergeChangeLog();
        table.First();
        source.SetDataSet(&table);
        owner = std::make_unique<TExtDBGrid>();
        grid = owner.get();
        // A wide top-level grid, so every column is visible.
        grid->resize(1000, 300);
        grid->SetDataSource(&source);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
    }

    int Column(const char* name) const
    {
        // Returns the first column whose field has the name, or -1. Columns without a field are
        // skipped.
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->ColumnField(i) && grid->ColumnField(i)->FieldName() == QLatin1String(name))
                return i;
        return -1;
    }

    QPoint CellCentre(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    TClientDataSet table;
    TDataSource source;
    std::unique_ptr<TExtDBGrid> owner;
    TExtDBGrid* grid = nullptr;
};

TEST_F(GridFieldsTest, OneClickTogglesTheCheckBox)
{
    const int column = Column("ACTIVO");
    ASSERT_GE(column, 0);
    EXPECT_EQ(grid->model()->index(2, column).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // One click on row 2 moves to code 3, puts it in edit and checks the box. A second click
    // clears it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, column));
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_TRUE(table.FieldByName(QStringLiteral("ACTIVO")).AsBoolean());
    EXPECT_EQ(grid->model()->index(2, column).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, column));
    EXPECT_FALSE(table.FieldByName(QStringLiteral("ACTIVO")).AsBoolean());
    grid->SetReadOnly(true);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, column));
    EXPECT_FALSE(table.FieldByName(QStringLiteral("ACTIVO")).AsBoolean()) << "a read-only grid does not toggle";
}

TEST_F(GridFieldsTest, ANegativeTagCalculatedFieldIsEditableUpToItsTag)
{
    grid->SetSelectedIndex(Column("NOTA"));
    QTest::keyClicks(grid, QStringLiteral("a"));
    ASSERT_TRUE(grid->EditorVisible());
    // "a" plus seven more characters are cut to "abcde" by the tag of -5.
    QTest::keyClicks(grid->Editor(), QStringLiteral("bcdefgh"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid->Editor())->text(), QStringLiteral("abcde"));
    QTest::keyClick(grid, Qt::Key_Down);
    table.First();
    // Posting writes the text into NOMBRE through OnSetText. The recalculated NOTA reads the same.
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("abcde"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOTA")).AsString(), QStringLiteral("abcde"));
}

TEST_F(GridFieldsTest, ACalculatedFieldWithTagZeroIsNotEditableAndDrawnReadOnly)
{
    const int column = Column("DOBLE");
    grid->SetSelectedIndex(column);
    // A calculated field with tag 0 opens no editor and leaves the table in browse.
    QTest::keyClicks(grid, QStringLiteral("1"));
    EXPECT_FALSE(grid->EditorVisible());
    EXPECT_EQ(table.State(), dsBrowse);

    const QColor readOnly(0xFF, 0xEE, 0x00);
    grid->SetXReadOnlyColor(readOnly);
    grid->clearFocus();
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(3, column));
    const QRect plain = grid->visualRect(grid->model()->index(3, Column("NOMBRE")));
    // Reads 2 pixels inside the cell's top-left corner. DOBLE gets the read-only colour and NOMBRE
    // does not.
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), readOnly);
    EXPECT_NE(image.pixelColor(plain.left() + 2, plain.top() + 2), readOnly);
}

TEST_F(GridFieldsTest, TheUsersColoursRunLast)
{
    // The handler runs after the grid's own colouring. Its background wins even on the read-only
    // DOBLE column.
    grid->SetOnCalcCellColors([](QObject*, TField& field, bool, QFont&, QColor& background, QColor&) {
        if (field.FieldName() == QLatin1String("DOBLE"))
            background = QColor(0x10, 0x20, 0x30);
    });
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(3, Column("DOBLE")));
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), QColor(0x10, 0x20, 0x30));
}

TEST_F(GridFieldsTest, SeparatorLinesWhereTheTextChanges)
{
    grid->SetXSeparatorColor(QColor(0xFF, 0, 0));
    grid->SetXSeparatorField(&table.FieldByName(QStringLiteral("GRUPO")));
    grid->clearFocus();
    const QImage image = grid->viewport()->grab().toImage();
    // Samples the NOMBRE column at the top edge of each row.
    const int x = grid->visualRect(grid->model()->index(0, Column("NOMBRE"))).center().x();
    const auto lineAbove = [&](int row) {
        return image.pixelColor(x, grid->visualRect(grid->model()->index(row, 0)).top()) == QColor(0xFF, 0, 0);
    };
    EXPECT_FALSE(lineAbove(0)) << "never above the first visible row";
    EXPECT_FALSE(lineAbove(1));
    // A line is drawn where GRUPO changes from the row above: above row 2 (code 3, group 2) and
    // row 4 (code 5, group 3).
    EXPECT_TRUE(lineAbove(2));
    EXPECT_FALSE(lineAbove(3));
    EXPECT_TRUE(lineAbove(4));
}

TEST(ExtDBGridAutoOpen, OpensOnShowButNotWhileTheWindowCloses)
{
    std::vector<std::vector<TVariant>> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({TVariant(i), TVariant(QStringLiteral("Art%1").arg(i))});
    TRowsProvider provider({{QStringLiteral("CODIGO"), ftInteger, 0, false}, {QStringLiteral("NOMBRE"), ftString, 20, false}},
        rows);
    TClientDataSet table;
    table.SetProvider(&provider);
    // With auto-open the grid opens the dataset from its provider when it is shown.
    table.SetAutoOpen(true);
    TDataSource source;
    source.SetDataSet(&table);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TExtDBGrid(&window);
    layout->addWidget(grid);
    grid->SetDataSource(&source);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(table.Active()) << "opened when shown";
    EXPECT_EQ(grid->model()->rowCount(), 5);

    // After Close, hiding only the grid while its window stays up leaves the table active again.
    table.Close();
    grid->hide();
    EXPECT_TRUE(table.Active()) << "hidden alone, the window still up";

    grid->show();
    table.Close();
    // Closing the window must not reopen a closed table.
    window.close();
    EXPECT_FALSE(table.Active()) << "not while the window is torn down";
}

TEST(ExtDBGridAutoOpen, ADatasetInTheMiddleOfOpeningIsNotOpenedAgain)
{
    TRowsProvider provider({{QStringLiteral("CODIGO"), ftInteger, 0, false}}, {{TVariant(1)}, {TVariant(2)}});
    TClientDataSet table;
    table.SetProvider(&provider);
    table.SetAutoOpen(true);
    TDataSource source;
    source.SetDataSet(&table);
    TExtDBGrid grid;
    grid.SetDataSource(&source);
    int opens = 0;
    // Opening brings up the window that holds the grid.
    table.SetBeforeOpen([&](TDataSet&) {
        ++opens;
        grid.show();
    });
    table.Open();
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 2);
}

} // namespace
