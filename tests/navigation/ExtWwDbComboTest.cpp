// The look-up combo box: the mapping both ways, the button, the field link on
// a real client dataset (never erasing a value it cannot show), and its use
// as a data grid's column editor and as the combo of the combo edit.
#include "navigation/ExtWwDbCombo.h"

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "navigation/ExtGrids.h"
#include "navigation/FunctionEdit.h"
#include "tests/common/DataTestSupport.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QStringList kTypes = {"Numero\tN", "Texto\tT", "numero\tn", "Doble\tN", "Texto\tX", "Suelto"};

// Each item is "shown\tstored". The list holds two items shown as "Texto", two stored as "N",
// lower-case "numero"/"n" to test case, and "Suelto" with no tab. The mapping tests and the
// OpenList fixture both use it.
TEST(ComboMapping, StoredValueOfAShownText)
{
    // One row per lookup: the shown text, whether the list is mapped, and the stored value
    // ComboStoredValueOf must return.
    const struct {
        const char* text;
        bool mapped;
        const char* stored;
    } cases[] = {
        {"Texto", true, "T"},      // the first of two equal shown texts
        {"numero", true, "n"},     // case counts
        {"NUMERO", true, "NUMERO"}, // no match: the text itself
        {"Libre", true, "Libre"},
        {"Suelto", true, "Suelto"}, // an item without a tab maps to itself
        {"", true, ""},
        {"Texto", false, "Texto"},  // not mapped
    };
    // A failure message names the text and adds " mapped" for mapped rows, because two rows share
    // the text "Texto".
    for (const auto& c : cases)
        EXPECT_EQ(ComboStoredValueOf(kTypes, QString::fromUtf8(c.text), c.mapped), QString::fromUtf8(c.stored))
            << c.text << (c.mapped ? " mapped" : "");
}

// Mapped lookups differ by direction. A shown text with no item comes back as itself. A stored
// value with no item comes back as an empty shown text, which is what the bound combo shows for
// Art3.
TEST(ComboMapping, ShownTextOfAStoredValue)
{
    const struct {
        const char* stored;
        bool mapped;
        const char* shown;
    } cases[] = {
        {"N", true, "Numero"}, // the first of two equal stored values
        {"n", true, "numero"}, // case counts
        {"X", true, "Texto"},
        {"Z", true, ""},       // no match: empty
        {"Suelto", true, "Suelto"},
        {"", true, ""},
        {"Z", false, "Z"},     // not mapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboDisplayTextOf(kTypes, QString::fromUtf8(c.stored), c.mapped), QString::fromUtf8(c.shown))
            << c.stored << (c.mapped ? " mapped" : "");
    // The shown part is everything before the first tab, and the stored part is everything after
    // it. Later tabs stay in the stored part: "a\tb\tc" gives "a" and "b\tc".
    EXPECT_EQ(ComboDisplayPart(QStringLiteral("a\tb\tc")), QStringLiteral("a"));
    EXPECT_EQ(ComboStoredPart(QStringLiteral("a\tb\tc")), QStringLiteral("b\tc"));
}

// Traced from the rows: the container is 17 pixels high and max(extent + 4, 17) wide, so extent 14
// gives 18 and extent 10 gives 17. With a width of 0 the button takes max(extent, 15). An explicit
// width wins whether larger (25) or smaller (8), and the container does not change.
TEST(ComboMapping, ButtonGeometry)
{
    const struct {
        int extent, buttonWidth;
        QSize container;
        int button;
    } cases[] = {
        {16, 0, {20, 17}, 16}, {14, 0, {18, 17}, 15}, {13, 0, {17, 17}, 15},
        {10, 0, {17, 17}, 15}, {16, 25, {20, 17}, 25}, {16, 8, {20, 17}, 8},
    };
    for (const auto& c : cases) {
        const TComboButtonGeometry g = ComboButtonGeometry(c.extent, c.buttonWidth);
        EXPECT_EQ(g.container, c.container) << c.extent << "," << c.buttonWidth;
        EXPECT_EQ(g.buttonWidth, c.button) << c.extent << "," << c.buttonWidth;
    }
}

// A new combo is an editable drop-down: unmapped, button shown, eight rows, no current item,
// down-arrow button, default unbound type. Setting the list-only style removes the line edit.
TEST(ExtwwDBComboBox, Defaults)
{
    TExtwwDBComboBox combo;
    EXPECT_EQ(combo.Style(), csDropDown);
    EXPECT_TRUE(combo.isEditable());
    EXPECT_FALSE(combo.MapList());
    EXPECT_TRUE(combo.ShowButton());
    EXPECT_EQ(combo.DropDownCount(), 8);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.ButtonStyle(), cbsDownArrow);
    EXPECT_EQ(combo.UnboundDataType(), wwDefault);
    combo.SetStyle(csDropDownList);
    EXPECT_FALSE(combo.isEditable());
}

// Items() always returns the whole strings. The Qt item texts are the whole strings until
// two-column display is turned on, with no map list set. SetStoredText("n") picks the lower-case
// "numero" row by its stored part.
TEST(ExtwwDBComboBox, MappedItemsShowTheirShownPartsAndTwoColumnsAloneMapsToo)
{
    TExtwwDBComboBox combo;
    combo.SetItems(kTypes);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Texto\tT")) << "not mapped: whole items";
    combo.SetTwoColumnDisplay(true);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Texto"));
    combo.SetStoredText(QStringLiteral("n"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("numero"));
    EXPECT_EQ(combo.StoredText(), QStringLiteral("n"));
    EXPECT_EQ(combo.Items(), kTypes);
}

// Faces are classed from the image: "custom" equals the red pixmap, "none" is a null image,
// "drawn" is any other non-null image. images is the button's NumGlyphs after the switch. Only the
// ellipsis row sets no glyph before switching to custom.
TEST(ExtwwDBComboBox, TheCustomButtonStyleShowsTheButtonGlyph)
{
    QPixmap custom(24, 12);
    custom.fill(Qt::red);
    const struct {
        TwwComboButtonStyle before, style;
        bool glyphSet;
        const char* face; // "custom", "none" or "drawn"
        int images;
    } cases[] = {
        {cbsDownArrow, cbsCustom, true, "custom", 2},
        {cbsEllipsis, cbsCustom, false, "none", 1}, // the ellipsis does not stay
        {cbsCustom, cbsDownArrow, true, "drawn", 2},
        {cbsCustom, cbsEllipsis, true, "drawn", 2},
    };
    for (const auto& c : cases) {
        TExtwwDBComboBox combo;
        combo.SetButtonStyle(c.before);
        // This is the face drawn for the starting style, taken before a custom glyph is set. It is
        // what a "drawn" case is compared against when the start was not custom.
        const QImage drawn = combo.Button()->Glyph().toImage();
        if (c.glyphSet)
            combo.SetButtonGlyph(custom);
        combo.SetButtonStyle(c.style);
        const QImage face = combo.Button()->Glyph().toImage();
        const std::string expected = c.face;
        // Both sides are booleans, so each case checks both directions: the face equals the custom
        // pixmap exactly when "custom" is expected, and is null exactly when "none" is expected.
        EXPECT_EQ(face == custom.toImage(), expected == "custom") << c.before << "->" << c.style;
        EXPECT_EQ(face.isNull(), expected == "none") << c.before << "->" << c.style;
        if (expected == "drawn") {
            EXPECT_FALSE(face.isNull());
            // Leaving the custom style must replace the custom pixmap. Switching between drawn
            // styles must change the drawn face.
            EXPECT_NE(face, c.before == cbsCustom ? custom.toImage() : drawn) << c.before << "->" << c.style;
        }
        EXPECT_EQ(combo.Button()->NumGlyphs(), c.images) << c.before << "->" << c.style;
    }
}

// Pixels dark enough to be text or a style's arrow, lighter than the text.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    // Clipping to the image means a rect that reaches past it, like the one built from row.width()
    // below, reads only pixels that exist.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 150 ? 1 : 0;
    return dark;
}

// A shown combo with the types as items, its list open.
class OpenList : public testing::Test {
protected:
    // The combo is placed at a fixed 200 x 24 on a shown form. The wait for exposure gives grabs
    // and popups real geometry.
    void SetUp() override
    {
        combo = new TExtwwDBComboBox(&form);
        combo->setGeometry(10, 10, 200, 24);
        combo->SetItems(kTypes);
        form.resize(240, 60);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The view becomes visible through events, so rows are measured only after the wait.
    void Open()
    {
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    }
    // Grabbing the viewport at the row's visual rect puts the row's left edge at x = 0 in the
    // returned image.
    QImage Row(int row) const
    {
        const QRect rect = combo->view()->visualRect(combo->model()->index(row, 0));
        return combo->view()->viewport()->grab(rect).toImage();
    }

    TExtForm form;
    TExtwwDBComboBox* combo = nullptr;
};

TEST_F(OpenList, TwoColumnsShowTheStoredValueBesideTheShownText)
{
    const QFontMetrics metrics(combo->view()->font());
    // Ink is counted from 8 pixels past the advance of "numero" to the row's end.
    const int widestShown = metrics.horizontalAdvance(QStringLiteral("numero"));
    const struct {
        bool mapList, twoColumns;
        bool storedShown;
    } cases[] = {{true, false, false}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        combo->SetMapList(c.mapList);
        combo->SetTwoColumnDisplay(c.twoColumns);
        Open();
        // Row 1 is "Texto\tT": past the widest shown text only the stored
        // value can have ink.
        const QImage row = Row(1);
        const int pastShown = DarkPixels(row, QRect(widestShown + 8, 0, row.width(), row.height()));
        EXPECT_EQ(pastShown > 0, c.storedShown) << c.mapList << c.twoColumns << " ink " << pastShown;
        // In all three cases the item text stays the shown part. Only the drawn row adds the
        // stored value.
        EXPECT_EQ(combo->itemText(1), QStringLiteral("Texto")) << "the edit shows the shown part only";
        combo->hidePopup();
    }
}

// The combo is only 60 pixels wide. With two columns the list's viewport must still be wider than
// both parts' advances added together.
TEST_F(OpenList, TwoColumnsWidenTheListToShowBoth)
{
    combo->setGeometry(10, 10, 60, 24);
    combo->SetItems({QStringLiteral("Un nombre largo\tUn código más largo aún")});
    combo->SetTwoColumnDisplay(true);
    Open();
    const QFontMetrics metrics(combo->view()->font());
    const int both = metrics.horizontalAdvance(QStringLiteral("Un nombre largo"))
        + metrics.horizontalAdvance(QStringLiteral("Un código más largo aún"));
    EXPECT_GT(combo->view()->viewport()->width(), both);
}

// A second combo with no ItemHeight gives the style's own row height, measured once per style.
TEST_F(OpenList, RowsTakeTheItemHeightWhenSet)
{
    auto* plain = new TExtwwDBComboBox(&form);
    plain->SetItems(kTypes);
    // A list-only combo takes the menu look in some styles: both kinds.
    for (const TComboStyle style : {csDropDown, csDropDownList}) {
        plain->SetStyle(style);
        plain->showPopup();
        const int styleHeight = plain->view()->visualRect(plain->model()->index(0, 0)).height();
        plain->hidePopup();
        ASSERT_GT(styleHeight, 0);
        combo->SetStyle(style);
        // 30 and 41 are taken as given, and 0 goes back to the style's height. Rows must stack
        // with no gaps: row n starts at top + n * height. ItemHeight() then reports the height
        // actually used.
        for (const int height : {30, 41, 0}) {
            combo->SetItemHeight(height);
            Open();
            const int expected = height > 0 ? height : styleHeight;
            const int top = combo->view()->visualRect(combo->model()->index(0, 0)).top();
            for (int row = 0; row < 3; ++row) {
                const QRect rect = combo->view()->visualRect(combo->model()->index(row, 0));
                EXPECT_EQ(rect.height(), expected) << "style " << style << " ItemHeight " << height << " row " << row;
                EXPECT_EQ(rect.top(), top + row * expected);
            }
            EXPECT_EQ(combo->ItemHeight(), expected);
            combo->hidePopup();
        }
    }
}

TEST_F(OpenList, WithoutTheButtonNoArrowShowsAndTheKeysStillOpenTheList)
{
    for (const TComboStyle style : {csDropDown, csDropDownList}) {
        combo->SetStyle(style);
        combo->SetShowButton(false);
        // The option is built as for a plain combo of this style, so the rect is where the style's
        // own arrow would be drawn.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        EXPECT_FALSE(combo->ButtonContainer()->isVisible());
        const QImage bare = combo->grab().toImage();
        // The 3-pixel inset keeps the frame's edge out of the count.
        EXPECT_EQ(DarkPixels(bare, arrow.adjusted(3, 3, -3, -3)), 0) << "style " << style;
        // No bevel either: across the arrow's place and the text's end each
        // line of pixels is one colour.
        const QRect across = arrow.adjusted(-4, 3, -3, -3);
        for (int y = across.top(); y <= across.bottom(); ++y)
            for (int x = across.left(); x <= across.right(); ++x)
                ASSERT_EQ(bare.pixel(x, y), bare.pixel(across.left(), y)) << "style " << style << " at " << x << "," << y;
        combo->SetShowButton(true);
        // Showing the button must put ink in the same area. That proves the zero count above was
        // measured where an arrow would appear.
        EXPECT_GT(DarkPixels(combo->grab().toImage(), arrow.adjusted(3, 3, -3, -3)), 0) << "our button's arrow";
        combo->SetShowButton(false);
        // A click where the arrow was opens only a list-only combo.
        QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
        EXPECT_EQ(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 200), style == csDropDownList)
            << "style " << style;
        combo->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}};
        for (const auto& k : keys) {
            QTest::keyClick(combo, k.key, k.modifiers);
            EXPECT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); })) << "key " << k.key;
            combo->hidePopup();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
        }
    }
}

// A form with the combo bound to NOMBRE of three articles, mapped names.
class BoundCombo : public testing::Test {
protected:
    void SetUp() override
    {
        // The items cover only Art1 and Art2. The tests expect the third record's NOMBRE, Art3, to
        // have no item.
        OpenArticles(table, 3);
        source.SetDataSet(&table);
        auto* layout = new QVBoxLayout(&form);
        combo = new TExtwwDBComboBox(&form);
        other = new QLineEdit(&form);
        layout->addWidget(combo);
        layout->addWidget(other);
        combo->SetMapList(true);
        combo->SetItems({QStringLiteral("Artículo uno\tArt1"), QStringLiteral("Artículo dos\tArt2")});
        combo->SetDataSource(&source);
        combo->SetDataField(QStringLiteral("NOMBRE"));
        form.resize(240, 90);
        form.show();
        // The form must be active so the Focus helper can move focus between the combo and the
        // line edit.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QString Nombre() const { return table.FieldByName(QStringLiteral("NOMBRE")).AsString(); }
    // Focus moves through events, so each change is waited for before the test goes on.
    void Focus(QWidget* widget)
    {
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }

    TClientDataSet table;
    TDataSource source;
    TExtForm form;
    TExtwwDBComboBox* combo = nullptr;
    QLineEdit* other = nullptr;
};

// Moving the record updates the combo. A value with no item shows as empty text, as
// ComboDisplayTextOf gives for mapped lists.
TEST_F(BoundCombo, ShowsTheShownTextOfTheFieldsValue)
{
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo uno"));
    table.Next();
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo dos"));
    table.Next();
    EXPECT_EQ(combo->currentText(), QString()) << "Art3 matches no item";
}

// Art3 shows as empty. Entering and leaving must not put the table in edit state or write the
// empty text back.
TEST_F(BoundCombo, PassingThroughNeverErasesAValueItCannotShow)
{
    table.Last();
    ASSERT_EQ(combo->currentText(), QString());
    Focus(combo);
    Focus(other);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Nombre(), QStringLiteral("Art3"));
    // The record is being edited through another field meanwhile.
    table.Edit();
    table.FieldByName(QStringLiteral("IMPORTE")).SetAsFloat(7);
    Focus(combo);
    Focus(other);
    table.Post();
    EXPECT_EQ(Nombre(), QStringLiteral("Art3"));
}

// The Down key picks the next item and puts the table in edit state at once. The stored value Art2
// reaches the field when focus leaves, and Post keeps it.
TEST_F(BoundCombo, ChoosingAnItemWritesItsStoredValue)
{
    Focus(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo dos"));
    EXPECT_EQ(table.State(), dsEdit);
    Focus(other);
    EXPECT_EQ(Nombre(), QStringLiteral("Art2"));
    table.Post();
    EXPECT_EQ(Nombre(), QStringLiteral("Art2"));
}

// The typed text matches no shown part, so the stored-value rule stores it unchanged.
TEST_F(BoundCombo, TypedTextWithoutAMatchIsStoredAsTyped)
{
    Focus(combo);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Libre"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Libre")) << "entering edit state kept the typed text";
    table.Post();
    EXPECT_EQ(Nombre(), QStringLiteral("Libre"));
}

// With NOMBRE read-only, the choice made with the Down key is undone. UserChanged stays false, the
// table stays in browse state, and the field keeps Art1.
TEST_F(BoundCombo, AReadOnlyFieldTakesBackWhatTheUserChose)
{
    table.FieldByName(QStringLiteral("NOMBRE")).SetReadOnly(true);
    Focus(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo uno"));
    EXPECT_FALSE(combo->UserChanged());
    EXPECT_EQ(table.State(), dsBrowse);
    Focus(other);
    EXPECT_EQ(Nombre(), QStringLiteral("Art1"));
}

TEST_F(BoundCombo, TheButtonIsASpeedButtonOverTheArrowThatOpensAndClosesTheList)
{
    TExtSpeedButton* button = combo->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->NumGlyphs(), 2);
    QWidget* box = combo->ButtonContainer();
    // The expected sizes come from ComboButtonGeometry fed with the style's scroll-bar extent. The
    // container may be larger, but it must stay inside the combo's right edge with the button
    // flush against its right side.
    const TComboButtonGeometry wanted
        = ComboButtonGeometry(combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo), 0);
    EXPECT_GE(box->width(), wanted.container.width());
    EXPECT_GE(box->height(), wanted.container.height());
    EXPECT_LE(box->geometry().right(), combo->rect().right());
    EXPECT_EQ(button->width(), wanted.buttonWidth);
    EXPECT_EQ(button->geometry().right(), box->rect().right());
    combo->SetButtonWidth(30);
    EXPECT_EQ(button->width(), 30);
    // A 30-pixel button grows its container to fit.
    EXPECT_GE(box->width(), 30);
    // A mouse click on the button opens the list, and a second click through Click() closes it.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }));
    button->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
    combo->SetShowButton(false);
    EXPECT_TRUE(box->isHidden());
}

// The Delete key does nothing in a list-only combo until AllowClearKey is set. It then clears the
// current index, and Post writes an empty NOMBRE.
TEST_F(BoundCombo, TheClearKeyEmptiesAListOnlyComboWhenAllowed)
{
    combo->SetStyle(csDropDownList);
    Focus(combo);
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo uno")) << "not allowed";
    combo->SetAllowClearKey(true);
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->currentIndex(), -1);
    table.Post();
    EXPECT_EQ(Nombre(), QString());
}

TEST_F(BoundCombo, TheComboEditOffersTheShownParts)
{
    // The combo edit starts by showing the combo's current shown text.
    auto* edit = new TComboFunctionEdit(&form);
    edit->SetComboBox(combo);
    form.layout()->addWidget(edit);
    edit->show();
    Focus(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Artículo uno"));
    QStringList names;
    // The search handler walks the dataset it is given, whose Nombre field holds the shown parts
    // in item order. Answering "1" picks the item at index 1, "Artículo dos".
    edit->SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString& contenido, TDataSet* data, bool, bool) {
        for (data->First(); !data->Eof(); data->Next())
            names << data->FieldByName(QStringLiteral("Nombre")).AsString();
        contenido = QStringLiteral("1");
    });
    edit->Button(bvSearch)->Click();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Artículo uno"), QStringLiteral("Artículo dos")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo dos"));
    table.Post();
    EXPECT_EQ(Nombre(), QStringLiteral("Art2")) << "the choice reaches the field as its stored value";
}

// The combo as the editor of the grid's NOMBRE column.
class ComboInGrid : public testing::Test {
protected:
    void SetUp() override
    {
        OpenArticles(table, 3);
        source.SetDataSet(&table);
        // Members are destroyed in reverse order, so the window, and with it the grid and any
        // editor, goes before the source and table it is bound to.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TExtDBGrid(window.get());
        layout->addWidget(grid);
        window->resize(420, 200);
        grid->SetDataSource(&source);
        // The factory builds a new mapped combo for each editor the grid opens on NOMBRE.
        grid->SetColumnEditor(QStringLiteral("NOMBRE"), [](QWidget* parent, TField&) {
            auto* combo = new TExtwwDBComboBox(parent);
            combo->SetMapList(true);
            combo->SetItems({QStringLiteral("Artículo uno\tArt1"), QStringLiteral("Artículo dos\tArt2")});
            return combo;
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        grid->setFocus();
        grid->SetSelectedIndex(1);
    }

    // The cast returns null when the current cell's editor is not a combo, and each test asserts
    // against that.
    TExtwwDBComboBox* OpenEditor()
    {
        grid->edit(grid->currentIndex());
        return qobject_cast<TExtwwDBComboBox*>(grid->Editor());
    }
    QString Nombre() const { return table.FieldByName(QStringLiteral("NOMBRE")).AsString(); }

    TClientDataSet table;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    TExtDBGrid* grid = nullptr;
};

// Down in the editor picks Art2. Down on the grid moves to the next record, which leaves the table
// in browse state. The test then goes back to check the first record.
TEST_F(ComboInGrid, WritesTheStoredValueOfTheChosenItem)
{
    TExtwwDBComboBox* combo = OpenEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Artículo uno"));
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(table.State(), dsBrowse);
    table.First();
    EXPECT_EQ(Nombre(), QStringLiteral("Art2"));
}

// The editor shows Art3 as empty text. Leaving with Up must not change the record: it stays in
// browse state with Art3.
TEST_F(ComboInGrid, AValueWithoutAnItemSurvivesTheEditor)
{
    table.Last();
    TExtwwDBComboBox* combo = OpenEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QString());
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(table.State(), dsBrowse);
    table.Last();
    EXPECT_EQ(Nombre(), QStringLiteral("Art3"));
}

} // namespace
