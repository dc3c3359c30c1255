/*
 * A data-aware combo box: it shows a dataset field's text through a link, lets the user pick from
 * or type over a list of items, and writes the choice back to the field when focus leaves or when
 * the link asks for it. An item may hold a shown part and a stored part, split at its first tab.
 * With MapList or TwoColumnDisplay the list shows the shown parts while the field gets the stored
 * ones. The value from the field is kept apart until the user edits, so a value that matches no
 * item survives refills of the list. A speed button in a small container over the style's arrow
 * opens and closes the list, and a delegate draws the rows in one or two columns.
 */
#include "navigation/ExtWwDbCombo.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/ExtButt.h"
#include "resources/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

// Everything before the first tab; an item with no tab is shown whole. "Madrid\tMAD" gives
// "Madrid".
QString ComboDisplayPart(const QString& item)
{
    const qsizetype tab = item.indexOf(QLatin1Char('\t'));
    return tab < 0 ? item : item.left(tab);
}

// Everything after the first tab, later tabs included; with no tab it is the whole item, so an
// item without a tab stores exactly what it shows.
QString ComboStoredPart(const QString& item)
{
    const qsizetype tab = item.indexOf(QLatin1Char('\t'));
    return tab < 0 ? item : item.mid(tab + 1);
}

// Maps shown text to the stored part of the first item whose shown part matches exactly. Text that
// matches no item, or any text when not mapped, passes through unchanged.
QString ComboStoredValueOf(const QStringList& items, const QString& text, bool mapped)
{
    if (!mapped)
        return text;
    for (const QString& item : items)
        if (ComboDisplayPart(item) == text)
            return ComboStoredPart(item);
    return text;
}

// The reverse lookup, by stored part. Unlike ComboStoredValueOf, a value that matches no item
// gives an empty string, so the combo then shows nothing.
QString ComboDisplayTextOf(const QStringList& items, const QString& value, bool mapped)
{
    if (!mapped)
        return value;
    for (const QString& item : items)
        if (ComboStoredPart(item) == value)
            return ComboDisplayPart(item);
    return QString();
}

TComboButtonGeometry ComboButtonGeometry(int scrollBarExtent, int buttonWidth)
{
    // A set button width wins; otherwise the scroll bar's thickness, at least 15. The container is
    // 4 wider than that thickness, at least 17, and 17 high. An extent of 16 gives a 20×17
    // container and a 16-wide button; an extent of 10 gives 17×17 and 15.
    const int inner = buttonWidth > 0 ? buttonWidth : qMax(scrollBarExtent, 15);
    return {QSize(qMax(scrollBarExtent + 4, 17), 17), inner};
}

namespace {

// Two images side by side, normal and disabled: a down arrow, or three dots.
QPixmap DrawnGlyph(TwwComboButtonStyle style, const QColor& normal, const QColor& disabled)
{
    // Each image is 9 pixels square, so the strip is 18×9; SetButtonStyle tells the button it
    // holds 2 glyphs.
    constexpr int kSize = 9;
    QPixmap strip(2 * kSize, kSize);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setPen(Qt::NoPen);
    for (int image = 0; image < 2; ++image) {
        painter.setBrush(image == 0 ? normal : disabled);
        const int x = image * kSize;
        if (style == cbsEllipsis) {
            // Three 2×2 dots along y 6, at x offsets 1, 4 and 7 within the image.
            for (int dot = 0; dot < 3; ++dot)
                painter.drawRect(x + 1 + 3 * dot, 6, 2, 2);
        } else {
            const QPointF arrow[] = {{x + 1.0, 3.0}, {x + 8.0, 3.0}, {x + 4.5, 6.5}};
            painter.drawPolygon(arrow, 3);
        }
    }
    return strip;
}

// The stored part of an item, kept on its row for the second column.
constexpr int kStoredRole = Qt::UserRole + 1;
constexpr int kColumnMargin = 4;

// Draws the list's rows: one plain column, or the shown text and the stored
// value side by side; rows take the set height. Used in every style, so the
// height holds where a style would draw the list as a menu.
class TComboListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int rowHeight = 0;   // 0: the style's
    int column1 = 0;     // > 0: two columns, the first this wide

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With two columns the width is the first column, a margin on either side of the divider,
        // and the stored text; showPopup sizes the list from this.
        if (column1 > 0)
            size.setWidth(column1 + 2 * kColumnMargin
                          + option.fontMetrics.horizontalAdvance(index.data(kStoredRole).toString()));
        if (rowHeight > 0)
            size.setHeight(rowHeight);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (column1 <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background, focus and selection with the text removed; the text of
        // both columns is then drawn by hand inside the style's text rectangle.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString shown = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // The divider sits column1 past the text's left edge. The first column stops a margin
        // short of it, and the second starts a margin after it and takes the rest, never less than
        // 0 wide.
        const QRect first(text.left(), text.top(), column1 - kColumnMargin, text.height());
        const QRect second(text.left() + column1 + kColumnMargin, text.top(),
                           qMax(0, text.right() - column1 - kColumnMargin - text.left() + 1), text.height());
        painter->save();
        painter->setPen(item.palette.color(QPalette::Mid));
        // The divider spans the whole row height, not just the text rectangle.
        painter->drawLine(text.left() + column1, option.rect.top(), text.left() + column1, option.rect.bottom());
        const bool selected = item.state & QStyle::State_Selected;
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(item.font);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // Each column is elided on its own, so a long shown text never pushes the stored one out.
        painter->drawText(first, flags, item.fontMetrics.elidedText(shown, Qt::ElideRight, first.width()));
        const QString stored = index.data(kStoredRole).toString();
        painter->drawText(second, flags, item.fontMetrics.elidedText(stored, Qt::ElideRight, second.width()));
        painter->restore();
    }
};

} // namespace

struct TExtwwDBComboBox::TPrivate {
    TFieldDataLink link;
    QStringList items;
    TComboStyle style = csDropDown;
    bool mapList = false;
    bool twoColumnDisplay = false;
    bool allowClearKey = false;
    bool showButton = true;
    bool sorted = false;
    int itemHeight = 0;
    int column1Width = 0;
    int buttonWidth = 0;
    TwwUnboundDataType unboundDataType = wwDefault;
    TwwComboButtonStyle buttonStyle = cbsDownArrow;
    QPixmap buttonGlyph;
    // The value last shown from the field or set, kept until the user
    // changes the text: it may match no item.
    QString stored;
    // Set by any edit or pick the user makes; cleared only when a value comes from the field or
    // from SetStoredText.
    bool userChanged = false;
    // A child of the combo, placed over the style's arrow; hiding it hides the button.
    QWidget* container = nullptr;
    TExtSpeedButton* button = nullptr;
    TComboListDelegate* delegate = nullptr;
};

TExtwwDBComboBox::TExtwwDBComboBox(QWidget* parent)
    : TExtControl<QComboBox>(parent), d_(std::make_unique<TPrivate>())
{
    // Typed text is never added to the list as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    d_->delegate = new TComboListDelegate(this);
    setItemDelegate(d_->delegate);
    d_->container = new QWidget(this);
    d_->container->setAutoFillBackground(true);
    d_->button = new TExtSpeedButton(d_->container);
    d_->button->setFocusPolicy(Qt::NoFocus);
    d_->button->SetFocusControl(this);
    // The button takes no focus and passes it to the combo; a click toggles the list.
    d_->button->SetOnClick([this](QObject*) {
        if (view()->isVisible())
            hidePopup();
        else
            showPopup();
    });
    SetButtonStyle(cbsDownArrow);
    // The style is first set to another value, so that SetStyle gets past its equality check,
    // makes the combo editable and hooks up its line edit.
    d_->style = csDropDownList;
    SetStyle(csDropDown);
    // activated fires for the user's picks in the list and not for setCurrentIndex from code, so
    // changes made from code never count as user edits.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { UserEdited(); });
    d_->link.SetOnDataChange([this] { ShowField(); });
    // Writes the mapped current text whenever the link asks, whether or not the user changed it.
    d_->link.SetOnUpdateData([this] {
        if (TField* field = d_->link.Field())
            field->SetText(ComboStoredValueOf(d_->items, currentText(), Mapped()));
    });
}

TExtwwDBComboBox::~TExtwwDBComboBox() = default;

TDataSource* TExtwwDBComboBox::DataSource() const
{
    return d_->link.DataSource();
}

void TExtwwDBComboBox::SetDataSource(TDataSource* source)
{
    d_->link.SetDataSource(source);
    // Shows the new field's value at once; with no field, ShowField clears the text.
    ShowField();
}

QString TExtwwDBComboBox::DataField() const
{
    return d_->link.FieldName();
}

void TExtwwDBComboBox::SetDataField(const QString& name)
{
    d_->link.SetFieldName(name);
    ShowField();
}

TField* TExtwwDBComboBox::Field() const
{
    return d_->link.Field();
}

TComboStyle TExtwwDBComboBox::Style() const
{
    return d_->style;
}

void TExtwwDBComboBox::SetStyle(TComboStyle value)
{
    if (value == d_->style)
        return;
    d_->style = value;
    // Taken before setEditable, which can replace or drop the line edit and with it the text on
    // show.
    const QString shown = currentText();
    setEditable(value == csDropDown || value == csSimple);
    if (QLineEdit* line = lineEdit()) {
        // textEdited fires only when the user types, not on setEditText, so ShowText never marks
        // the value as changed by the user.
        connect(line, &QLineEdit::textEdited, this, [this] { UserEdited(); });
        if (QCompleter* completer = this->completer())
            completer->setCaseSensitivity(Qt::CaseSensitive);
    }
    ShowText(shown);
    PlaceButton();
}

bool TExtwwDBComboBox::MapList() const
{
    return d_->mapList;
}

void TExtwwDBComboBox::SetMapList(bool value)
{
    if (value == d_->mapList)
        return;
    d_->mapList = value;
    FillList();
}

bool TExtwwDBComboBox::TwoColumnDisplay() const
{
    return d_->twoColumnDisplay;
}

void TExtwwDBComboBox::SetTwoColumnDisplay(bool value)
{
    if (value == d_->twoColumnDisplay)
        return;
    d_->twoColumnDisplay = value;
    FillList();
}

int TExtwwDBComboBox::Column1Width() const
{
    return d_->column1Width;
}

void TExtwwDBComboBox::SetColumn1Width(int value)
{
    // Negative widths become 0, which sizes the first column from the widest shown text.
    value = qMax(0, value);
    if (value == d_->column1Width)
        return;
    d_->column1Width = value;
    FillList();
}

bool TExtwwDBComboBox::AllowClearKey() const
{
    return d_->allowClearKey;
}

void TExtwwDBComboBox::SetAllowClearKey(bool value)
{
    d_->allowClearKey = value;
}

bool TExtwwDBComboBox::ShowButton() const
{
    return d_->showButton;
}

void TExtwwDBComboBox::SetShowButton(bool value)
{
    d_->showButton = value;
    d_->container->setVisible(value);
    update();
}

int TExtwwDBComboBox::DropDownCount() const
{
    return maxVisibleItems();
}

void TExtwwDBComboBox::SetDropDownCount(int value)
{
    setMaxVisibleItems(qMax(1, value));
}

int TExtwwDBComboBox::ItemHeight() const
{
    // With no height set, this reports the style's height for the first row.
    return d_->itemHeight > 0 ? d_->itemHeight : view()->sizeHintForRow(0);
}

void TExtwwDBComboBox::SetItemHeight(int value)
{
    if (value == d_->itemHeight)
        return;
    d_->itemHeight = qMax(0, value);
    FillList();
}

bool TExtwwDBComboBox::Sorted() const
{
    return d_->sorted;
}

void TExtwwDBComboBox::SetSorted(bool value)
{
    if (value == d_->sorted)
        return;
    d_->sorted = value;
    // Turning sorting on sorts the items again; turning it off keeps their present order.
    if (value)
        SetItems(d_->items);
}

TwwUnboundDataType TExtwwDBComboBox::UnboundDataType() const
{
    return d_->unboundDataType;
}

void TExtwwDBComboBox::SetUnboundDataType(TwwUnboundDataType value)
{
    d_->unboundDataType = value;
}

TwwComboButtonStyle TExtwwDBComboBox::ButtonStyle() const
{
    return d_->buttonStyle;
}

void TExtwwDBComboBox::SetButtonStyle(TwwComboButtonStyle value)
{
    d_->buttonStyle = value;
    // A custom glyph is used as given; an empty one still counts as one image.
    if (value == cbsCustom) {
        d_->button->SetGlyph(d_->buttonGlyph);
        d_->button->SetNumGlyphs(d_->buttonGlyph.isNull() ? 1 : GlyphImageCount(d_->buttonGlyph));
        return;
    }
    // Drawn in the palette's colours as they are at the time of the call.
    d_->button->SetGlyph(DrawnGlyph(value, palette().color(QPalette::ButtonText),
                                    palette().color(QPalette::Disabled, QPalette::ButtonText)));
    d_->button->SetNumGlyphs(2);
}

QPixmap TExtwwDBComboBox::ButtonGlyph() const
{
    return d_->buttonGlyph;
}

void TExtwwDBComboBox::SetButtonGlyph(const QPixmap& glyph)
{
    d_->buttonGlyph = glyph;
    SetButtonStyle(d_->buttonStyle);
}

int TExtwwDBComboBox::ButtonWidth() const
{
    return d_->buttonWidth;
}

void TExtwwDBComboBox::SetButtonWidth(int value)
{
    d_->buttonWidth = qMax(0, value);
    PlaceButton();
}

QStringList TExtwwDBComboBox::Items() const
{
    return d_->items;
}

void TExtwwDBComboBox::SetItems(const QStringList& items)
{
    d_->items = items;
    if (d_->sorted)
        std::stable_sort(d_->items.begin(), d_->items.end(), [](const QString& a, const QString& b) {
            return QString::localeAwareCompare(a, b) < 0;
        });
    FillList();
}

int TExtwwDBComboBox::ItemIndex() const
{
    return currentIndex();
}

void TExtwwDBComboBox::SetItemIndex(int index)
{
    // An index outside the rows clears the selection.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

QString TExtwwDBComboBox::StoredText() const
{
    // Until the user edits, this is the value kept from the field, even one that matches no item;
    // after an edit, it is the current text mapped through the items.
    return d_->userChanged ? ComboStoredValueOf(d_->items, currentText(), Mapped()) : d_->stored;
}

void TExtwwDBComboBox::SetStoredText(const QString& value)
{
    d_->stored = value;
    d_->userChanged = false;
    // When mapped and no item stores the value, the shown text is empty while StoredText still
    // returns the value.
    ShowText(ComboDisplayTextOf(d_->items, value, Mapped()));
}

bool TExtwwDBComboBox::UserChanged() const
{
    return d_->userChanged;
}

TExtSpeedButton* TExtwwDBComboBox::Button() const
{
    return d_->button;
}

QWidget* TExtwwDBComboBox::ButtonContainer() const
{
    return d_->container;
}

bool TExtwwDBComboBox::Mapped() const
{
    return d_->mapList || d_->twoColumnDisplay;
}

// The list shows the shown parts; the text on show stays as it was.
void TExtwwDBComboBox::FillList()
{
    // clear() wipes the current text, so the text and the flag are both taken first.
    const bool userChanged = d_->userChanged;
    const QString shown = currentText();
    clear();
    int widestShown = 0;
    const QFontMetrics metrics(view()->font());
    for (const QString& item : d_->items) {
        const QString shown = Mapped() ? ComboDisplayPart(item) : item;
        addItem(shown);
        // Every row keeps its stored part, which the delegate reads for the second column.
        setItemData(count() - 1, ComboStoredPart(item), kStoredRole);
        widestShown = qMax(widestShown, metrics.horizontalAdvance(shown));
    }
    d_->delegate->rowHeight = d_->itemHeight;
    // With no width set, the first column is the widest shown text plus a margin on each side: 60
    // pixels of text give 68.
    d_->delegate->column1
        = d_->twoColumnDisplay ? (d_->column1Width > 0 ? d_->column1Width : widestShown + 2 * kColumnMargin) : 0;
    // The user's text is put back as it was. Otherwise the stored value is mapped again against
    // the new items, so it may now show, or stop showing.
    if (userChanged)
        ShowText(shown);
    else
        SetStoredText(d_->stored);
}

void TExtwwDBComboBox::ShowText(const QString& display)
{
    // With no exact, case-sensitive match there is no current row; an editable combo still shows
    // the text, while a list-only one shows nothing.
    setCurrentIndex(findText(display, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (isEditable())
        setEditText(display);
}

void TExtwwDBComboBox::ShowField()
{
    TField* field = d_->link.Field();
    SetStoredText(field ? field->Text() : QString());
}

// The first change puts the dataset into editing, which shows the field's
// text again: the user's text is put back over it.
void TExtwwDBComboBox::UserEdited()
{
    // Taken before Edit, because the data change that Edit causes runs ShowField and replaces the
    // text.
    const QString text = currentText();
    if (d_->link.Field() && !d_->link.Editing()) {
        bool editing = false;
        try {
            editing = d_->link.Edit();
        } catch (...) {
            ShowCurrentException();
        }
        // A refused or failed Edit puts back the field's value and leaves the change unrecorded.
        if (!editing) {
            ShowField();
            return;
        }
        ShowText(text);
    }
    d_->userChanged = true;
    if (d_->link.Field())
        d_->link.SetModified();
}

void TExtwwDBComboBox::WriteField()
{
    TField* field = d_->link.Field();
    // Nothing is written unless the user changed the value; errors from the field are shown and
    // not passed on.
    if (!field || !d_->userChanged)
        return;
    try {
        field->SetText(ComboStoredValueOf(d_->items, currentText(), Mapped()));
    } catch (...) {
        ShowCurrentException();
    }
}

void TExtwwDBComboBox::PlaceButton()
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style's arrow rectangle depends on size, style and font, so the resize and change events
    // call this again.
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const TComboButtonGeometry geometry
        = ComboButtonGeometry(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), d_->buttonWidth);
    // The container covers the style's arrow whatever its size.
    const int width = std::max({geometry.container.width(), geometry.buttonWidth, arrow.width()});
    const int height = qMax(geometry.container.height(), arrow.height());
    // The container is right-aligned to the arrow's right edge, and the button is right-aligned
    // inside it: an arrow 20 wide and a button 16 wide put the button at x 4.
    d_->container->setGeometry(arrow.right() + 1 - width, arrow.top(), width, height);
    d_->button->setGeometry(width - geometry.buttonWidth, 0, geometry.buttonWidth, height);
}

// Two columns may need a list wider than the combo.
void TExtwwDBComboBox::showPopup()
{
    TExtControl<QComboBox>::showPopup();
    if (!d_->twoColumnDisplay)
        return;
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    int scrollBar = 0;
    // A scroll bar appears only when there are more rows than the list shows at once.
    if (count() > maxVisibleItems())
        scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The widest row from the delegate, plus the popup's frame around the viewport; the popup is
    // only ever widened, never narrowed.
    const int wanted = list->sizeHintForColumn(0) + scrollBar + popup->width() - list->viewport()->width();
    if (wanted > popup->width())
        popup->resize(wanted, popup->height());
}

// Without the button no arrow at all: the style's is left out too.
void TExtwwDBComboBox::paintEvent(QPaintEvent* event)
{
    if (d_->showButton) {
        TExtControl<QComboBox>::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    if (isEditable()) {
        // Some styles draw the arrow's bevel whatever the sub-controls: a
        // plain edit's panel instead, under the frameless line edit.
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
        return;
    }
    // The pen for the label text drawn below.
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The arrow is left out of the frame that the style draws.
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// With the button hidden an editable combo has no arrow to click: a press
// where it was opens nothing.
void TExtwwDBComboBox::mousePressEvent(QMouseEvent* event)
{
    if (!d_->showButton && isEditable()) {
        // QWidget's handler skips the combo's own, which would open the list.
        QWidget::mousePressEvent(event);
        return;
    }
    TExtControl<QComboBox>::mousePressEvent(event);
}

void TExtwwDBComboBox::resizeEvent(QResizeEvent* event)
{
    TExtControl<QComboBox>::resizeEvent(event);
    PlaceButton();
}

void TExtwwDBComboBox::changeEvent(QEvent* event)
{
    TExtControl<QComboBox>::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        PlaceButton();
}

void TExtwwDBComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool clearKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Applies only without modifiers and only in list-only styles; in editable styles these keys
    // edit the text as usual. Clearing counts as the user's change.
    if (clearKey && d_->allowClearKey && !isEditable() && event->modifiers() == Qt::NoModifier) {
        setCurrentIndex(-1);
        UserEdited();
        event->accept();
        return;
    }
    TExtControl<QComboBox>::keyPressEvent(event);
}

// Leaving hands a changed text to the field; the list opening is not leaving.
void TExtwwDBComboBox::focusOutEvent(QFocusEvent* event)
{
    TExtControl<QComboBox>::focusOutEvent(event);
    // PopupFocusReason is the list taking focus as it opens.
    if (event->reason() != Qt::PopupFocusReason)
        WriteField();
}
