// The look is a proxy style over the application's style, set on the menu
// and on each of its sub-menus; the menu removes it from the sub-menus again
// when it goes, since they may outlive it.
#include "framework/widgets/ExtPopupMenu.h"

#include <QActionEvent>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// With the 26-pixel gutter, the caption starts 30 pixels right of the item's left edge.
constexpr int kTextIndent = 4;  // caption after the gutter
constexpr int kTextTop = 4;
constexpr int kShortcutEnd = 16; // shortcut text ends this far from the right
// Added to every item's width on top of caption, shortcut and gutter.
constexpr int kExtraWidth = 40;
// Edge of the square pixmap taken from an item's icon.
constexpr int kGlyphSize = 16;

struct TItemTexts {
    QString caption;
    QString shortcut;
};

// QMenu hands an item's caption and shortcut text joined by a tab.
TItemTexts SplitItemText(const QString& text)
{
    // Only the first tab splits the text. Without a tab the whole text is the caption and the
    // shortcut is empty.
    const qsizetype tab = text.indexOf(u'\t');
    if (tab < 0)
        return {text, QString()};
    return {text.left(tab), text.mid(tab + 1)};
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    // Measured with mnemonic handling, the same flags the caption is drawn with, so a width taken
    // here matches the drawn text.
    return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

// A black tick with a white edge, in a 17 x 17 box at `topLeft`.
void DrawCheckMark(QPainter& painter, QPoint topLeft)
{
    // The same path is stroked twice, a 4-pixel white pen under a 2-pixel black one, which leaves
    // a white edge (4 − 2) / 2 = 1 pixel wide on each side of the black tick.
    QPainterPath tick;
    tick.moveTo(topLeft + QPointF(4.5, 8.5));
    tick.lineTo(topLeft + QPointF(7.5, 11.5));
    tick.lineTo(topLeft + QPointF(12.5, 5.5));
    // Save and restore keep the caller's pen, brush and antialiasing setting unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPath(tick);
    painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPath(tick);
    painter.restore();
}

// Outline of exactly `rect` with a one-pixel pen.
void FrameRect(QPainter& painter, const QRect& rect, QColor color)
{
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen on drawRect covers one pixel more than the rectangle in each direction, so
    // it is shrunk first. A 19 x 19 rect then outlines exactly 19 x 19 pixels.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Proxy over the application's style. It changes the menu metrics and item sizes and draws the
// panel, frame and items itself; every other element goes to the base style.
class TExtMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // The one-pixel panel width matches the outline PE_FrameMenu draws. A zero horizontal
        // margin puts the gutter right inside the frame. Each of the two vertical margins is 2
        // pixels.
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
            return 0;
        case PM_MenuVMargin:
            return 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The menu's own size is left as QMenu computed it from its items, with nothing added.
        if (type == CT_Menu)
            return size;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // QMenu itself widens every item by the widest shortcut text of the
        // menu, so only the caption is measured here.
        const TItemTexts texts = SplitItemText(item->text);
        // A separator is 5 high and any other item 21. The shortcut width is passed as 0 because
        // QMenu adds it itself. A 60-pixel caption gives 60 + 0 + 26 + 40 = 126.
        return MeasureMenuItem(item->menuItemType == QStyleOptionMenuItem::Separator,
                               TextWidth(QFontMetrics(ItemFont(*item)), texts.caption), 0);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelMenu: {
            // The panel is filled white, then the gutter column in the button colour is laid
            // inside the frame over the full inner height. This also colours areas no item covers,
            // such as the vertical margins.
            painter->fillRect(option->rect, QColor(kMenuBackgroundColor));
            const int frame = pixelMetric(PM_MenuPanelWidth, option, widget);
            painter->fillRect(QRect(option->rect.left() + frame, option->rect.top() + frame, kMenuGutterWidth,
                                    option->rect.height() - 2 * frame),
                              option->palette.button());
            return;
        }
        case PE_FrameMenu:
            // The outline uses the separator grey.
            FrameRect(*painter, option->rect, QColor(kMenuSeparatorColor));
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Painting nothing here leaves the background PE_PanelMenu already drew.
        if (element == CE_MenuEmptyArea)
            return;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // DrawItem changes the pen and font, and save/restore keep that from reaching whatever is
        // painted after the item.
        painter->save();
        DrawItem(*item, *painter, widget);
        painter->restore();
    }

private:
    static QFont ItemFont(const QStyleOptionMenuItem& item)
    {
        // Measuring and drawing both take the font from here, so a bold default item is measured
        // at its bold width.
        QFont font = item.font;
        if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
            font.setBold(true);
        return font;
    }

    void DrawItem(const QStyleOptionMenuItem& item, QPainter& painter, const QWidget* widget) const
    {
        const TMenuItemGeometry geometry = MenuItemGeometry(item.rect);
        const bool enabled = item.state & State_Enabled;
        // Only an enabled item shows the selection, and it covers the whole row including the
        // gutter. Any other item repaints the gutter and white background so the row is clean.
        if (enabled && (item.state & State_Selected)) {
            painter.fillRect(item.rect, QColor(kMenuSelectionFillColor));
            FrameRect(painter, item.rect, QColor(kMenuSelectionFrameColor));
        } else {
            painter.fillRect(geometry.gutter, item.palette.button());
            painter.fillRect(geometry.background, QColor(kMenuBackgroundColor));
        }
        // A separator consists of its line alone, with no text or glyph.
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            painter.setPen(QColor(kMenuSeparatorColor));
            painter.drawLine(geometry.separator);
            return;
        }

        const TItemTexts texts = SplitItemText(item.text);
        painter.setFont(ItemFont(item));
        painter.setPen(QColor(!enabled ? kMenuDisabledTextColor : kMenuTextColor));
        painter.drawText(geometry.caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                         texts.caption);
        if (!texts.shortcut.isEmpty()) {
            // The shortcut box starts at the caption's left edge and ends at shortcutRight, and is
            // right-aligned. The shortcut text therefore ends 16 pixels before the item's edge,
            // leaving that strip for a sub-menu arrow.
            const QRect shortcut(geometry.caption.left(), geometry.shortcutTop,
                                 geometry.shortcutRight - geometry.caption.left(), geometry.caption.height());
            painter.drawText(shortcut, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, texts.shortcut);
        }

        const bool hasImage = !item.icon.isNull();
        // A checked item gets the framed, filled box. The tick is drawn only when there is no
        // icon; otherwise the icon sits in the box.
        if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
            FrameRect(painter, geometry.checkFrame, QColor(kMenuSelectionFrameColor));
            painter.fillRect(geometry.checkFill, QColor(kMenuSelectionFillColor));
            if (!hasImage)
                DrawCheckMark(painter, geometry.glyph);
        }
        if (hasImage)
            painter.drawPixmap(geometry.glyph,
                               item.icon.pixmap(kGlyphSize, kGlyphSize, enabled ? QIcon::Normal : QIcon::Disabled));
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The arrow takes the 16-pixel strip right of shortcutRight. Its ButtonText colour is
            // set to the current pen, so it is black or grey like the text. It is drawn through
            // the base style rather than this one.
            QStyleOption arrow = item;
            arrow.rect = QRect(geometry.shortcutRight, item.rect.top(), kShortcutEnd, item.rect.height());
            arrow.palette.setColor(QPalette::ButtonText, painter.pen().color());
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, &painter, widget);
        }
    }
};

} // namespace

QSize MeasureMenuItem(bool separator, int captionWidth, int shortcutWidth)
{
    // Example: caption 60, shortcut 20, not a separator → {60 + 20 + 26 + 40, 21} = {146, 21}.
    return {captionWidth + shortcutWidth + kMenuGutterWidth + kExtraWidth,
            separator ? kMenuSeparatorHeight : kMenuItemHeight};
}

TMenuItemGeometry MenuItemGeometry(const QRect& item)
{
    const int left = item.left();
    const int top = item.top();
    // Example: an item at left 0 and width 200 gives right 200, shortcutRight 184 and a separator
    // ending at 197.
    const int right = left + item.width(); // exclusive, as the arithmetic counts
    const int textLeft = left + kMenuGutterWidth + kTextIndent;
    TMenuItemGeometry geometry;
    geometry.gutter = QRect(left, top, kMenuGutterWidth, item.height());
    geometry.background = QRect(left + kMenuGutterWidth, top, item.width() - kMenuGutterWidth, item.height());
    // The separator line runs 2 pixels below the item's top, from where the text starts to 3
    // pixels short of the right edge.
    geometry.separator = QLine(textLeft, top + 2, right - 3, top + 2);
    geometry.caption = QRect(textLeft, top + kTextTop, right - textLeft, item.height() - kTextTop);
    geometry.shortcutRight = right - kShortcutEnd;
    geometry.shortcutTop = top + kTextTop;
    // The fill lies one pixel inside the 19 x 19 frame. The glyph starts one pixel further in, so
    // a 16-pixel icon fits inside the 17 x 17 fill.
    geometry.checkFrame = QRect(left + 2, top + 1, 19, 19);
    geometry.checkFill = QRect(left + 3, top + 2, 17, 17);
    geometry.glyph = QPoint(left + 4, top + 3);
    return geometry;
}

TExtPopupMenu::TExtPopupMenu(QWidget* parent) : QMenu(parent), TLoadPending(this), look_(new TExtMenuStyle)
{
    // A child of the menu, so it outlives every use the menu makes of it.
    look_->setParent(this);
    // The look is applied to the menu itself at construction; sub-menus get it in Loaded or as
    // they are added.
    setStyle(look_);
}

TExtPopupMenu::~TExtPopupMenu()
{
    // Sub-menus still alive drop this menu's event filter and have their style cleared. The look
    // they were given is deleted together with this menu.
    for (const QPointer<QMenu>& menu : std::as_const(subMenus_)) {
        if (!menu)
            continue;
        menu->removeEventFilter(this);
        menu->setStyle(nullptr);
    }
}

void TExtPopupMenu::Loaded()
{
    // The base call clears the pending flag before the look is spread through the sub-menus.
    TLoadPending::Loaded();
    ApplyLookToSubMenus(this);
}

void TExtPopupMenu::Popup(QWidget* component, const QPoint& globalPos)
{
    // Held in a QPointer, so PopupComponent returns null if that control is destroyed.
    popupComponent_ = component;
    popup(globalPos);
}

bool TExtPopupMenu::event(QEvent* event)
{
    // The check runs before QMenu handles the event, for this menu's own item changes.
    ApplyLookToNewSubMenu(event);
    return QMenu::event(event);
}

bool TExtPopupMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Sub-menus report their own item changes here.
    ApplyLookToNewSubMenu(event);
    return QMenu::eventFilter(watched, event);
}

void TExtPopupMenu::ApplyLookToNewSubMenu(QEvent* event)
{
    // Only these two event types are QActionEvents, which the cast below relies on.
    if (event->type() != QEvent::ActionAdded && event->type() != QEvent::ActionChanged)
        return;
    // ActionChanged also covers an action that receives its sub-menu after it was added.
    if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu())
        ApplyLook(menu);
}

void TExtPopupMenu::paintEvent(QPaintEvent* event)
{
    // Items are drawn by the look, so loading completes before this paint
    // instead of replacing it.
    if (LoadPending())
        Loaded();
    QMenu::paintEvent(event);
}

void TExtPopupMenu::ApplyLook(QMenu* menu)
{
    // A sub-menu already styled watches its own changes; stopping here also
    // ends the walk on menus that contain each other.
    if (menu == this || subMenus_.contains(menu))
        return;
    // The menu is listed before recursing, so a walk that reaches it again stops at the check
    // above.
    menu->setStyle(look_);
    menu->installEventFilter(this);
    subMenus_.append(menu);
    ApplyLookToSubMenus(menu);
}

void TExtPopupMenu::ApplyLookToSubMenus(const QMenu* menu)
{
    // Only the menu's direct actions are read here; deeper levels are reached by ApplyLook
    // recursing.
    for (QAction* action : menu->actions())
        if (QMenu* subMenu = action->menu())
            ApplyLook(subMenu);
}
