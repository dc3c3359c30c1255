/*
 * Checks the popup menu's item sizes and drawing. Two tests call the plain geometry helpers
 * directly. The fixture then draws single items with the menu's own style into a white image and
 * probes pixel colours against the menu colour constants. The last test covers how submenus borrow
 * the menu's style until the menu is destroyed.
 */
#include "framework/widgets/ExtPopupMenu.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MenuItemArithmetic, MeasuresItemsFromTheirTexts)
{
    // Widths are caption + shortcut + 66, where 66 is the 26-pixel gutter plus 40 extra: 50 + 30 +
    // 66 = 146 and 61 + 66 = 127. Heights are 21, or 5 for a separator.
    const struct {
        const char* name;
        bool separator;
        int caption, shortcut;
        QSize expected;
    } cases[] = {
        {"caption and shortcut", false, 50, 30, {146, 21}},
        {"caption only", false, 61, 0, {127, 21}},
        {"empty caption keeps gutter and extra", false, 0, 0, {66, 21}},
        {"separator is five high", true, 0, 0, {66, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureMenuItem(c.separator, c.caption, c.shortcut), c.expected);
    }
}

TEST(MenuItemArithmetic, PlacesThePartsOfAnItem)
{
    // For an item at x 10, y 20 and 120 wide, the gutter is the first 26 pixels and the background
    // the other 94. The caption starts 30 in and 4 down and is 90 by 17.
    const TMenuItemGeometry g = MenuItemGeometry(QRect(10, 20, 120, 21));
    EXPECT_EQ(g.gutter, QRect(10, 20, 26, 21));
    EXPECT_EQ(g.background, QRect(36, 20, 94, 21));
    // From L + 30 to just before R - 2, two pixels down.
    EXPECT_EQ(g.separator, QLine(40, 22, 127, 22));
    EXPECT_EQ(g.caption, QRect(40, 24, 90, 17));
    EXPECT_EQ(g.shortcutRight, 114);
    EXPECT_EQ(g.shortcutTop, 24);
    // The check frame is 19 square at 2 right and 1 down, the fill is the frame inset by one, and
    // the glyph sits at 4, 3.
    EXPECT_EQ(g.checkFrame, QRect(12, 21, 19, 19));
    EXPECT_EQ(g.checkFill, QRect(13, 22, 17, 17));
    EXPECT_EQ(g.glyph, QPoint(14, 23));
}

class ExtPopupMenu : public testing::Test {
protected:
    int CaptionWidth(const QString& caption) const
    {
        // Measures the caption with the same mnemonic handling as the menu, so the expected width
        // matches actionGeometry.
        return menu_.fontMetrics().boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width();
    }

    // Draws one item as the menu does into a white image of the item's size.
    QImage DrawItem(const QString& text, QStyleOptionMenuItem::MenuItemType type, QStyle::State state,
                    bool checked = false)
    {
        // Heights match MeasureMenuItem: 5 for a separator and 21 otherwise.
        QImage image(160, type == QStyleOptionMenuItem::Separator ? 5 : 21, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionMenuItem option;
        // initFrom takes palette and state from the menu; the fields below then override what one
        // item needs.
        option.initFrom(&menu_);
        option.rect = image.rect();
        option.text = text;
        option.menuItemType = type;
        option.state = state;
        option.checkType = QStyleOptionMenuItem::NonExclusive;
        option.checked = checked;
        option.font = menu_.font();
        QPainter painter(&image);
        // Drawn through the menu's style rather than the application's, so the custom look is what
        // gets tested.
        menu_.style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &menu_);
        return image;
    }

    static bool HasColor(const QImage& image, QRgb color)
    {
        // Compares RGB only, with the top byte masked off on both sides.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == (color & 0xffffff))
                    return true;
        return false;
    }

    QRgb ButtonFace() const { return menu_.palette().button().color().rgb(); }

    TExtPopupMenu menu_;
};

TEST_F(ExtPopupMenu, LaysOutItemsWithTheFrameworkSizes)
{
    QAction* open = menu_.addAction(QStringLiteral("Abrir\tCtrl+O"));
    QAction* separator = menu_.addSeparator();
    QAction* save = menu_.addAction(QStringLiteral("Guardar como...\tCtrl+Mayús+G"));
    EXPECT_EQ(menu_.actionGeometry(open).height(), 21);
    EXPECT_EQ(menu_.actionGeometry(separator).height(), 5);
    // Items stack without gaps, so the item after the separator starts right below it.
    EXPECT_EQ(menu_.actionGeometry(save).top(), menu_.actionGeometry(separator).bottom() + 1);
    // The widest item decides the width of all of them.
    const int widest = CaptionWidth(QStringLiteral("Guardar como...")) +
                       menu_.fontMetrics().horizontalAdvance(QStringLiteral("Ctrl+Mayús+G")) + 26 + 40;
    EXPECT_EQ(menu_.actionGeometry(save).width(), widest);
    EXPECT_EQ(menu_.actionGeometry(open).width(), widest);
}

TEST_F(ExtPopupMenu, NormalItemHasGutterBackgroundAndBlackText)
{
    const QImage item = DrawItem(QStringLiteral("Copiar\tCtrl+C"), QStyleOptionMenuItem::Normal, QStyle::State_Enabled);
    // Columns 0 to 25 are the gutter in button-face colour; the menu background starts at x 26 and
    // runs to the far corner.
    EXPECT_EQ(item.pixel(5, 10), ButtonFace());
    EXPECT_EQ(item.pixel(25, 10), ButtonFace());
    EXPECT_EQ(item.pixel(26, 1), kMenuBackgroundColor);
    EXPECT_EQ(item.pixel(159, 20), kMenuBackgroundColor);
    EXPECT_TRUE(HasColor(item, kMenuTextColor));
    EXPECT_FALSE(HasColor(item, kMenuSelectionFillColor));
}

TEST_F(ExtPopupMenu, SelectedItemIsFilledAndFramed)
{
    const QImage item = DrawItem(QStringLiteral("Copiar"), QStyleOptionMenuItem::Normal,
                                 QStyle::State_Enabled | QStyle::State_Selected);
    // A selected item is framed on its outer edge and filled inside, gutter included.
    EXPECT_EQ(item.pixel(0, 0), kMenuSelectionFrameColor);
    EXPECT_EQ(item.pixel(159, 20), kMenuSelectionFrameColor);
    EXPECT_EQ(item.pixel(5, 10), kMenuSelectionFillColor);
    EXPECT_EQ(item.pixel(150, 10), kMenuSelectionFillColor);
}

TEST_F(ExtPopupMenu, DisabledCheckedItemGetsTheCheckBoxAndGreyTextButNoSelection)
{
    const QImage item =
        DrawItem(QStringLiteral("Negrita"), QStyleOptionMenuItem::Normal, QStyle::State_Selected, true);
    // Without State_Enabled no selection is drawn, so the right side keeps the background. The
    // check frame spans 2,1 to 20,19, the 19-square frame MenuItemGeometry gives an item at the
    // origin.
    EXPECT_EQ(item.pixel(150, 10), kMenuBackgroundColor);
    EXPECT_EQ(item.pixel(2, 1), kMenuSelectionFrameColor);
    EXPECT_EQ(item.pixel(20, 19), kMenuSelectionFrameColor);
    EXPECT_EQ(item.pixel(3, 2), kMenuSelectionFillColor);
    EXPECT_EQ(item.pixel(0, 10), ButtonFace());
    EXPECT_TRUE(HasColor(item, kMenuDisabledTextColor));
    // Right of the gutter only the disabled text colour appears, never the normal one.
    EXPECT_FALSE(HasColor(item.copy(26, 0, 134, 21), kMenuTextColor));
    // The tick is our own black stroke inside the box.
    EXPECT_TRUE(HasColor(item.copy(4, 3, 17, 17), qRgb(0, 0, 0)));
}

TEST_F(ExtPopupMenu, UncheckedItemHasNoCheckBox)
{
    const QImage item = DrawItem(QStringLiteral("Negrita"), QStyleOptionMenuItem::Normal, QStyle::State_Enabled);
    // Without a check, the gutter is plain button face and holds no frame colour.
    EXPECT_EQ(item.pixel(2, 1), ButtonFace());
    EXPECT_FALSE(HasColor(item.copy(0, 0, 26, 21), kMenuSelectionFrameColor));
}

TEST_F(ExtPopupMenu, SeparatorIsALineAfterTheGutter)
{
    const QImage item = DrawItem(QString(), QStyleOptionMenuItem::Separator, QStyle::State_Enabled);
    // The line runs from x 30 (L + 30) to 157 (R - 2 with R = 159) at y 2.
    EXPECT_EQ(item.pixel(30, 2), kMenuSeparatorColor);
    EXPECT_EQ(item.pixel(157, 2), kMenuSeparatorColor);
    EXPECT_EQ(item.pixel(158, 2), kMenuBackgroundColor);
    EXPECT_EQ(item.pixel(29, 2), kMenuBackgroundColor);
    EXPECT_EQ(item.pixel(30, 1), kMenuBackgroundColor);
    EXPECT_EQ(item.pixel(10, 2), ButtonFace());
}

TEST_F(ExtPopupMenu, LoadingAtFirstPaintStylesSubMenusAndDestructionGivesThemBack)
{
    QMenu outside(QStringLiteral("Más"));
    outside.addAction(QStringLiteral("Uno"));
    auto menu = std::make_unique<TExtPopupMenu>();
    menu->addAction(QStringLiteral("Abrir"));
    menu->addMenu(&outside);
    EXPECT_TRUE(menu->LoadPending());
    // Adding a submenu gives it the popup's style at once, even before loading.
    EXPECT_EQ(outside.style(), menu->style());

    QMenu later(QStringLiteral("Después"));
    outside.addMenu(&later);
    // A submenu added to a submenu later is styled too.
    EXPECT_EQ(later.style(), menu->style());

    menu->resize(menu->sizeHint());
    // Painting completes the pending load.
    menu->grab();
    EXPECT_FALSE(menu->LoadPending());

    // Destroying the popup gives both submenus the application style back.
    menu.reset();
    EXPECT_EQ(outside.style(), QApplication::style());
    EXPECT_EQ(later.style(), QApplication::style());
}

} // namespace
