// The page control keeps its sheets in order and one tab strip laid out by
// LayOutTabStrip; every change of size, tabs or settings lays the strip out
// again and places the sheets in its page area. Tabs are painted with the
// style's tab and button primitives. The notebook is a stack of pages of
// which one is shown.
#include "navigation/ExtTabs.h"

#include "framework/core/Exceptions.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

namespace {

// Size of a new page control, and also what sizeHint returns, whatever its sheets hold.
constexpr QSize kNewPageControlSize(289, 193);
// Size of a new notebook, set in its constructor.
constexpr QSize kNewNotebookSize(150, 150);
// Space a row of tabs keeps around the font's height.
constexpr int kRowExtra = 7;
// The sheets sit this far inside the frame of the tab style.
constexpr int kSheetInset = 4;

// The handler is copied before it is called, so a handler that replaces or clears its own event
// while running still runs to the end. An empty event does nothing.
void Fire(const TNotifyEvent& event, QObject* sender)
{
    if (const TNotifyEvent handler = event)
        handler(sender);
}

// Gives the focus to the first control of `container` that takes it by
// Tab, or to `fallback` when there is none.
void FocusFirstChild(QWidget* container, QWidget* fallback)
{
    // Walks the window's focus chain from the container. The walk ends when the chain returns to
    // the container or runs out. Widgets outside the container are skipped instead of ending the
    // walk.
    for (QWidget* w = container->nextInFocusChain(); w != nullptr && w != container; w = w->nextInFocusChain()) {
        if (!container->isAncestorOf(w))
            continue;
        // Only a widget that accepts Tab focus, would be visible once the container is shown, and
        // is enabled can take the focus.
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(container) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // The callers pass the page control or the notebook itself as the fallback.
    if (fallback != nullptr)
        fallback->setFocus(Qt::TabFocusReason);
}

// True when the application's focus widget is `widget` or lies inside it. False for a null widget
// or when nothing has the focus.
bool HoldsFocus(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget != nullptr && focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

// Maps the tab position to the style's rounded tab shape. tpTop, and any value not listed, gives
// RoundedNorth.
QTabBar::Shape TabShape(TExtTabPosition position)
{
    switch (position) {
    case tpBottom:
        return QTabBar::RoundedSouth;
    case tpLeft:
        return QTabBar::RoundedWest;
    case tpRight:
        return QTabBar::RoundedEast;
    case tpTop:
        break;
    }
    return QTabBar::RoundedNorth;
}

// Text along the tab: turned to read upwards on the left, downwards on the
// right.
void DrawTabText(QPainter& painter, const QRect& rect, const QString& text, TExtTabPosition position)
{
    // The translation and rotation are undone by restore, so they never reach later drawing.
    painter.save();
    QRect target = rect;
    if (position == tpLeft || position == tpRight) {
        // Rotates about the rect's exact centre, then draws into the rect with width and height
        // swapped and centred on the origin. Example: QRect(0,0,20,80) has center() (9,39); the
        // 0.5 makes it (9.5,39.5), and the target is (-40,-10,80,20).
        painter.translate(rect.center() + QPointF(0.5, 0.5));
        painter.rotate(position == tpLeft ? -90 : 90);
        target = QRect(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    }
    // With TextShowMnemonic, an & in the caption underlines the next character instead of being
    // printed.
    painter.drawText(target, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    painter.restore();
}

} // namespace

// pageControl is a QPointer, so it reads null once the control is destroyed; the control's
// destructor also clears it. imageIndex -1 means no image, because TabImage returns a null pixmap
// for negative indexes. padding is the count handed to PaddedCaption for the tab's text.
struct TExtTabSheet::TPrivate {
    QPointer<TExtPageControl> pageControl;
    QString caption;
    bool tabVisible = true;
    bool highlighted = false;
    int imageIndex = -1;
    bool opaco = false;
    int padding = 0;
    TNotifyEvent onShow;
    TNotifyEvent onHide;
};

// The sheet is hidden first, so that only the control's ShowSheet ever shows it. SetPageControl
// then registers it with the control. With a null control the sheet stays detached.
TExtTabSheet::TExtTabSheet(TExtPageControl* pageControl) : QWidget(pageControl), d_(std::make_unique<TPrivate>())
{
    hide();
    SetPageControl(pageControl);
}

// Unregisters from the control so that it keeps no pointer to a dead sheet. If this was the active
// sheet, the control picks another one.
TExtTabSheet::~TExtTabSheet()
{
    if (TExtPageControl* control = d_->pageControl)
        control->RemoveSheet(this);
}

TExtPageControl* TExtTabSheet::PageControl() const
{
    return d_->pageControl;
}

// The pointer is cleared before RemoveSheet, so while the old control rearranges its pages this
// sheet already reads as detached. InsertSheet appends the sheet after all others and shows it
// only when the control has no active page.
void TExtTabSheet::SetPageControl(TExtPageControl* pageControl)
{
    if (d_->pageControl == pageControl)
        return;
    if (TExtPageControl* old = d_->pageControl) {
        d_->pageControl = nullptr;
        old->RemoveSheet(this);
    }
    if (parentWidget() != pageControl)
        setParent(pageControl);
    d_->pageControl = pageControl;
    if (pageControl != nullptr)
        pageControl->InsertSheet(this);
}

QString TExtTabSheet::Caption() const
{
    return d_->caption;
}

void TExtTabSheet::SetCaption(const QString& caption)
{
    // Same caption: no accessible-name change and no relayout.
    if (d_->caption == caption)
        return;
    d_->caption = caption;
    setAccessibleName(caption);
    if (TExtPageControl* control = d_->pageControl)
        control->ReLayOut();
}

// The text the tab shows and is measured by: the caption padded by ApplyTabRows. Caption itself
// always stays unpadded.
QString TExtTabSheet::TabCaption() const
{
    return PaddedCaption(d_->caption, d_->padding);
}

bool TExtTabSheet::TabVisible() const
{
    return d_->tabVisible;
}

// Through TabsChanged, hiding the tab of the active sheet moves the control to its first visible
// sheet.
void TExtTabSheet::SetTabVisible(bool value)
{
    if (d_->tabVisible == value)
        return;
    d_->tabVisible = value;
    if (TExtPageControl* control = d_->pageControl)
        control->TabsChanged();
}

bool TExtTabSheet::Highlighted() const
{
    return d_->highlighted;
}

// Highlighting does not change a tab's size, so only a repaint follows.
void TExtTabSheet::SetHighlighted(bool value)
{
    d_->highlighted = value;
    if (TExtPageControl* control = d_->pageControl)
        control->update();
}

int TExtTabSheet::ImageIndex() const
{
    return d_->imageIndex;
}

// An image changes the tab's length, so the strip is laid out again.
void TExtTabSheet::SetImageIndex(int value)
{
    d_->imageIndex = value;
    if (TExtPageControl* control = d_->pageControl)
        control->ReLayOut();
}

// Linear search through the control's sheets, counting sheets with hidden tabs. Returns -1 when
// detached.
int TExtTabSheet::PageIndex() const
{
    TExtPageControl* control = d_->pageControl;
    if (control == nullptr)
        return -1;
    for (int i = 0; i < control->PageCount(); ++i)
        if (control->Pages(i) == this)
            return i;
    return -1;
}

// Detached sheets and out-of-range indexes are ignored by MoveSheet.
void TExtTabSheet::SetPageIndex(int value)
{
    if (TExtPageControl* control = d_->pageControl)
        control->MoveSheet(this, value);
}

// Position among the visible tabs only. Example: sheets A, B (tab hidden), C give C a PageIndex of
// 2 and a TabIndex of 1. Returns -1 for a hidden tab or a detached sheet.
int TExtTabSheet::TabIndex() const
{
    TExtPageControl* control = d_->pageControl;
    return control != nullptr && d_->tabVisible ? int(control->VisibleSheets().indexOf(this)) : -1;
}

bool TExtTabSheet::Opaco() const
{
    return d_->opaco;
}

void TExtTabSheet::SetOpaco(bool value)
{
    d_->opaco = value;
}

const TNotifyEvent& TExtTabSheet::OnShow() const
{
    return d_->onShow;
}

void TExtTabSheet::SetOnShow(TNotifyEvent handler)
{
    d_->onShow = std::move(handler);
}

const TNotifyEvent& TExtTabSheet::OnHide() const
{
    return d_->onHide;
}

void TExtTabSheet::SetOnHide(TNotifyEvent handler)
{
    d_->onHide = std::move(handler);
}

int TExtTabSheet::Padding() const
{
    return d_->padding;
}

// No relayout here: ApplyTabRows sets every pad and then lays out once.
void TExtTabSheet::SetPadding(int pad)
{
    d_->padding = pad;
}

// sheets is page order and includes sheets with hidden tabs. active is null or one of sheets.
// strip holds the last LayOutTabStrip result, and its tabs are indexed by visible tab.
// lineasMultiLine is the row count that caption padding aims for.
struct TExtPageControl::TPrivate {
    QList<TExtTabSheet*> sheets;
    TExtTabSheet* active = nullptr;
    TExtTabStyle style = tsTabs;
    TExtTabPosition position = tpTop;
    bool multiLine = false;
    int tabWidth = 0;
    int tabHeight = 0;
    bool tabJustify = true;
    int lineasMultiLine = 1;
    bool ownerDraw = false;
    QList<QPixmap> images;
    QColor borderColor = Qt::black;
    bool opaco = false;
    TTabStrip strip;
    TNotifyEvent onChange;
    TExtTabChangingEvent onChanging;
    TExtDrawTabEvent onDrawTab;
    TExtTabGetImageEvent onGetImageIndex;
};

// The first ReLayOut gives painting and hit tests a strip even before any sheet exists.
TExtPageControl::TExtPageControl(QWidget* parent)
    : QWidget(parent), TLoadPending(this), d_(std::make_unique<TPrivate>())
{
    resize(kNewPageControlSize);
    setFocusPolicy(Qt::StrongFocus);
    ReLayOut();
}

TExtPageControl::~TExtPageControl()
{
    // The sheets are destroyed with this widget's children, after this
    // object is gone: they must not call back.
    for (TExtTabSheet* sheet : d_->sheets)
        sheet->d_->pageControl = nullptr;
}

int TExtPageControl::PageCount() const
{
    return int(d_->sheets.size());
}

// Returns null outside 0..PageCount()-1.
TExtTabSheet* TExtPageControl::Pages(int index) const
{
    return index >= 0 && index < d_->sheets.size() ? d_->sheets[index] : nullptr;
}

TExtTabSheet* TExtPageControl::ActivePage() const
{
    return d_->active;
}

// A sheet of another control is ignored, and null hides the current sheet. This goes straight to
// ShowSheet, so OnChanging and OnChange are not raised. A sheet whose tab is hidden can be made
// active here and stays active until the next TabsChanged.
void TExtPageControl::SetActivePage(TExtTabSheet* sheet)
{
    if (sheet != nullptr && !d_->sheets.contains(sheet))
        return;
    ShowSheet(sheet);
}

// -1 when no sheet is active.
int TExtPageControl::ActivePageIndex() const
{
    return int(d_->sheets.indexOf(d_->active));
}

// An out-of-range index gives a null page, which hides the current sheet and leaves none active.
void TExtPageControl::SetActivePageIndex(int index)
{
    SetActivePage(Pages(index));
}

// -1 when no sheet is active or when the active sheet's tab is hidden.
int TExtPageControl::TabIndex() const
{
    return d_->active != nullptr ? int(VisibleSheets().indexOf(d_->active)) : -1;
}

int TExtPageControl::VisibleTabCount() const
{
    return int(VisibleSheets().size());
}

TExtTabStyle TExtPageControl::Style() const
{
    return d_->style;
}

void TExtPageControl::SetStyle(TExtTabStyle value)
{
    if (d_->style == value)
        return;
    d_->style = value;
    TabsChanged();
}

TExtTabPosition TExtPageControl::TabPosition() const
{
    return d_->position;
}

void TExtPageControl::SetTabPosition(TExtTabPosition value)
{
    if (d_->position == value)
        return;
    d_->position = value;
    TabsChanged();
}

bool TExtPageControl::MultiLine() const
{
    return d_->multiLine;
}

// There is no equality check, so every call recomputes caption padding and the layout.
void TExtPageControl::SetMultiLine(bool value)
{
    d_->multiLine = value;
    ApplyTabRows();
}

int TExtPageControl::TabWidth() const
{
    return d_->tabWidth;
}

// A negative width is reported through RaiseVlException with the class name. A width of 0 lets
// captions size the tabs, and then justification is switched off.
void TExtPageControl::SetTabWidth(int value)
{
    if (value < 0)
        RaiseVlException(LoadStr(sidPropertyOutOfRange).arg(QString::fromLatin1(metaObject()->className())));
    if (d_->tabWidth == value)
        return;
    d_->tabWidth = value;
    if (value == 0)
        d_->tabJustify = false;
    ReLayOut();
}

int TExtPageControl::TabHeight() const
{
    return d_->tabHeight;
}

// Negative values are clamped to 0. 0 makes StripSettings take the row height from the font.
void TExtPageControl::SetTabHeight(int value)
{
    d_->tabHeight = std::max(0, value);
    ReLayOut();
}

bool TExtPageControl::TabJustify() const
{
    return d_->tabJustify;
}

// Switching justification off keeps the width that was last justified.
void TExtPageControl::SetTabJustify(bool value)
{
    d_->tabJustify = value;
    Justify();
}

int TExtPageControl::LineasMultiLine() const
{
    return d_->lineasMultiLine;
}

// There is no range check. Values below 2 make ApplyTabRows leave every caption unpadded.
void TExtPageControl::SetLineasMultiLine(int value)
{
    d_->lineasMultiLine = value;
    ApplyTabRows();
}

bool TExtPageControl::OwnerDraw() const
{
    return d_->ownerDraw;
}

// Only painting depends on this, so a repaint is enough.
void TExtPageControl::SetOwnerDraw(bool value)
{
    d_->ownerDraw = value;
    update();
}

QList<QPixmap> TExtPageControl::Images() const
{
    return d_->images;
}

// TabImage looks images up by index. Their widths enter the tab lengths, hence the relayout.
void TExtPageControl::SetImages(const QList<QPixmap>& images)
{
    d_->images = images;
    ReLayOut();
}

QColor TExtPageControl::BorderColor() const
{
    return d_->borderColor;
}

void TExtPageControl::SetBorderColor(const QColor& value)
{
    d_->borderColor = value;
}

bool TExtPageControl::Opaco() const
{
    return d_->opaco;
}

void TExtPageControl::SetOpaco(bool value)
{
    d_->opaco = value;
}

// Number of tab rows at the last layout.
int TExtPageControl::RowCount() const
{
    return d_->strip.rows;
}

// Indexed by visible tab. An index out of range gives an empty rect.
QRect TExtPageControl::TabRect(int tabIndex) const
{
    return tabIndex >= 0 && size_t(tabIndex) < d_->strip.tabs.size() ? d_->strip.tabs[size_t(tabIndex)] : QRect();
}

// Returns the first visible tab whose rect, in widget coordinates, contains pos, or -1.
int TExtPageControl::IndexOfTabAt(const QPoint& pos) const
{
    for (size_t i = 0; i < d_->strip.tabs.size(); ++i)
        if (d_->strip.tabs[i].contains(pos))
            return int(i);
    return -1;
}

// Wraps around. Adding count-1 modulo count steps back one place: with 3 tabs and the current one
// at 0, going back gives (0+2)%3 = 2. With no current tab it picks 0. A single current tab gives
// next == current and returns false. The change goes through ChangeActivePage, so OnChanging can
// veto it.
bool TExtPageControl::SelectNextPage(bool forward)
{
    const QList<TExtTabSheet*> visible = VisibleSheets();
    if (visible.isEmpty())
        return false;
    const int count = int(visible.size());
    const int current = TabIndex();
    const int next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
    if (next == current)
        return false;
    return ChangeActivePage(visible[next]);
}

const TNotifyEvent& TExtPageControl::OnChange() const
{
    return d_->onChange;
}

void TExtPageControl::SetOnChange(TNotifyEvent handler)
{
    d_->onChange = std::move(handler);
}

const TExtTabChangingEvent& TExtPageControl::OnChanging() const
{
    return d_->onChanging;
}

void TExtPageControl::SetOnChanging(TExtTabChangingEvent handler)
{
    d_->onChanging = std::move(handler);
}

const TExtDrawTabEvent& TExtPageControl::OnDrawTab() const
{
    return d_->onDrawTab;
}

void TExtPageControl::SetOnDrawTab(TExtDrawTabEvent handler)
{
    d_->onDrawTab = std::move(handler);
}

const TExtTabGetImageEvent& TExtPageControl::OnGetImageIndex() const
{
    return d_->onGetImageIndex;
}

void TExtPageControl::SetOnGetImageIndex(TExtTabGetImageEvent handler)
{
    d_->onGetImageIndex = std::move(handler);
}

// Justification and row padding were skipped while loading, and ApplyTabRows returns early then.
// Both run here, after TLoadPending has cleared the pending state.
void TExtPageControl::Loaded()
{
    TLoadPending::Loaded();
    Justify();
    ApplyTabRows();
}

QSize TExtPageControl::sizeHint() const
{
    return kNewPageControlSize;
}

// A sheet already held is ignored. The new sheet is hidden, so that only the active one shows. The
// first sheet with a visible tab becomes active when none is.
void TExtPageControl::InsertSheet(TExtTabSheet* sheet)
{
    if (d_->sheets.contains(sheet))
        return;
    d_->sheets.append(sheet);
    sheet->hide();
    if (d_->active == nullptr && sheet->TabVisible())
        ShowSheet(sheet);
    TabsChanged();
}

// When the active sheet leaves, the visible sheet at its old index, clamped to the last one, is
// shown. Example: A, B, C all visible, B active and removed at index 1; the visible list is A, C,
// and C is shown.
void TExtPageControl::RemoveSheet(TExtTabSheet* sheet)
{
    const qsizetype index = d_->sheets.indexOf(sheet);
    if (index < 0)
        return;
    d_->sheets.removeAt(index);
    if (d_->active == sheet) {
        d_->active = nullptr;
        const QList<TExtTabSheet*> visible = VisibleSheets();
        if (!visible.isEmpty())
            ShowSheet(visible[std::min(qsizetype(visible.size()) - 1, index)]);
    }
    TabsChanged();
}

// QList::move leaves the sheet at `index`. The active sheet does not change. An unknown sheet, an
// out-of-range index or the same index does nothing.
void TExtPageControl::MoveSheet(TExtTabSheet* sheet, int index)
{
    const qsizetype from = d_->sheets.indexOf(sheet);
    if (from < 0 || index < 0 || index >= d_->sheets.size() || index == from)
        return;
    d_->sheets.move(from, index);
    TabsChanged();
}

void TExtPageControl::TabsChanged()
{
    // A hidden tab's sheet cannot stay the shown one.
    if (d_->active != nullptr && !d_->active->TabVisible()) {
        const QList<TExtTabSheet*> visible = VisibleSheets();
        ShowSheet(visible.isEmpty() ? nullptr : visible.first());
    }
    // Justify may change TabWidth, which lays out by itself. The final ReLayOut covers the case
    // where the width did not change.
    Justify();
    ReLayOut();
}

// This is the path for user changes. OnChanging gets `allow` by reference, and false vetoes the
// change. The QPointer detects a handler that destroyed the control. OnChange fires only after the
// sheet is shown and only when the control still exists. Returns false for null, for the current
// sheet or for a veto.
bool TExtPageControl::ChangeActivePage(TExtTabSheet* sheet)
{
    if (sheet == nullptr || sheet == d_->active)
        return false;
    const QPointer<TExtPageControl> self(this);
    if (const TExtTabChangingEvent handler = d_->onChanging) {
        bool allow = true;
        handler(this, allow);
        if (!self || !allow)
            return false;
    }
    ShowSheet(sheet);
    if (self)
        Fire(d_->onChange, this);
    return true;
}

// The new sheet is shown before the old one is hidden. OnHide fires after the hide, and a handler
// that destroys the control ends the method. When OnHide made another sheet active, the focus move
// and OnShow are skipped for this sheet. Justify and ReLayOut run again at the end because the
// handlers may have changed the tabs.
void TExtPageControl::ShowSheet(TExtTabSheet* sheet)
{
    TExtTabSheet* old = d_->active;
    if (old == sheet)
        return;
    // The focus is read before the old sheet hides, because hiding it moves the focus somewhere
    // else.
    const bool focusInside = HoldsFocus(old);
    const QPointer<TExtPageControl> self(this);
    d_->active = sheet;
    // Laying out now gives the strip the new current tab before any handler runs.
    ReLayOut();
    if (sheet != nullptr) {
        sheet->raise();
        sheet->show();
    }
    if (old != nullptr) {
        old->hide();
        Fire(old->d_->onHide, old);
        if (!self)
            return;
    }
    if (sheet != nullptr && d_->active == sheet) {
        if (focusInside)
            FocusFirstChild(sheet, this);
        Fire(sheet->d_->onShow, sheet);
        if (!self)
            return;
    }
    Justify();
    ReLayOut();
}

void TExtPageControl::Justify()
{
    // Sizes before the control is first shown are transient: justifying
    // with them could give 0 and switch TabJustify off for good.
    if (!d_->tabJustify || !isVisible())
        return;
    // A nullopt result keeps the current width.
    if (const std::optional<int> width = JustifiedTabWidth(size(), d_->position, d_->style, VisibleTabCount()))
        SetTabWidth(*width);
}

// Pads the captions of the visible tabs so that multi-line tabs fill lineasMultiLine rows. The
// layout callback counts the rows each padded set would take. Every sheet, hidden tabs included,
// is reset to 0 first, so no stale pad survives when the conditions fail.
void TExtPageControl::ApplyTabRows()
{
    // Loaded runs this again once loading is over.
    if (Loading())
        return;
    for (TExtTabSheet* sheet : d_->sheets)
        sheet->SetPadding(0);
    const QList<TExtTabSheet*> visible = VisibleSheets();
    if (!visible.isEmpty() && d_->multiLine && d_->lineasMultiLine > 1 && d_->tabWidth == 0) {
        std::vector<QString> captions;
        for (const TExtTabSheet* sheet : visible)
            captions.push_back(sheet->Caption());
        const TTabStripSettings settings = StripSettings();
        const int current = TabIndex();
        const QFontMetrics metrics = fontMetrics();
        const TTabPadding padding = PadTabCaptions(
            captions, d_->lineasMultiLine, TabEdgeLength(size(), d_->position),
            [&](const QString& caption) { return metrics.horizontalAdvance(caption); },
            [&](const std::vector<QString>& padded) {
                return LayOutTabStrip(size(), settings, TabLengths(padded), current).rows;
            });
        for (qsizetype i = 0; i < visible.size(); ++i)
            visible[i]->SetPadding(padding.pads[size_t(i)]);
    }
    ReLayOut();
}

// True while this control's own load is pending or while its window's form is loading.
bool TExtPageControl::Loading() const
{
    return LoadPending() || IsFormLoading(window());
}

// The sheets whose tabs show, in page order; this list defines every tab index used here.
QList<TExtTabSheet*> TExtPageControl::VisibleSheets() const
{
    QList<TExtTabSheet*> visible;
    for (TExtTabSheet* sheet : d_->sheets)
        if (sheet->TabVisible())
            visible.append(sheet);
    return visible;
}

// Starts from the sheet's ImageIndex; OnGetImageIndex, given the visible tab index, may change it
// by reference. An index outside Images gives a null pixmap.
QPixmap TExtPageControl::TabImage(int tabIndex)
{
    const QList<TExtTabSheet*> visible = VisibleSheets();
    if (tabIndex < 0 || tabIndex >= visible.size())
        return {};
    int imageIndex = visible[tabIndex]->ImageIndex();
    if (const TExtTabGetImageEvent handler = d_->onGetImageIndex)
        handler(this, tabIndex, imageIndex);
    return imageIndex >= 0 && imageIndex < d_->images.size() ? d_->images[imageIndex] : QPixmap();
}

// captions[i] must belong to visible tab i, because TabImage(i) looks the image up by visible
// index. Without images TabImage is never called, so OnGetImageIndex is not raised here.
std::vector<int> TExtPageControl::TabLengths(const std::vector<QString>& captions)
{
    const QFontMetrics metrics = fontMetrics();
    std::vector<int> lengths;
    for (size_t i = 0; i < captions.size(); ++i) {
        const QPixmap image = d_->images.isEmpty() ? QPixmap() : TabImage(int(i));
        const int imageWidth = image.isNull() ? 0 : int(image.deviceIndependentSize().width());
        lengths.push_back(TabLengthForCaption(metrics.horizontalAdvance(captions[i]), imageWidth));
    }
    return lengths;
}

TTabStripSettings TExtPageControl::StripSettings() const
{
    TTabStripSettings settings;
    settings.position = d_->position;
    settings.style = d_->style;
    settings.multiLine = d_->multiLine;
    settings.tabWidth = d_->tabWidth;
    // Example: a font 13 pixels high with TabHeight 0 gives rows 13 + 7 = 20 high.
    settings.rowHeight = d_->tabHeight > 0 ? d_->tabHeight : fontMetrics().height() + kRowExtra;
    return settings;
}

// Every sheet, hidden ones included, gets the same page rect, so switching pages needs no resize.
// The inset applies only to tsTabs, where a frame is painted around the page.
void TExtPageControl::ReLayOut()
{
    std::vector<QString> captions;
    for (const TExtTabSheet* sheet : VisibleSheets())
        captions.push_back(sheet->TabCaption());
    d_->strip = LayOutTabStrip(size(), StripSettings(), TabLengths(captions), TabIndex());
    const int inset = d_->style == tsTabs ? kSheetInset : 0;
    const QRect sheetRect = d_->strip.page.adjusted(inset, inset, -inset, -inset);
    for (TExtTabSheet* sheet : d_->sheets)
        sheet->setGeometry(sheetRect);
    update();
}

void TExtPageControl::paintEvent(QPaintEvent*)
{
    // While loading completes, the helper takes over and nothing is painted here.
    if (CompleteLoadingInsteadOfPaint(this))
        return;
    QPainter painter(this);
    const int current = TabIndex();
    if (d_->style == tsTabs) {
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = d_->strip.page;
        frame.shape = TabShape(d_->position);
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // The selected tab rect lets the style open the page frame where the current tab joins it.
        frame.selectedTabRect = TabRect(current);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }
    // As a tab bar, the tabs end where the page starts, less the overlap the
    // style gives the current tab over the page's frame.
    const int overlap = d_->style == tsTabs ? style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this) : 0;
    const QRect page = d_->strip.page;
    switch (d_->position) {
    case tpTop:
        // Example: a page top of 30 and an overlap of 2 let tabs paint down to y = 32.
        painter.setClipRect(0, 0, width(), page.top() + overlap);
        break;
    case tpBottom:
        painter.setClipRect(0, page.bottom() + 1 - overlap, width(), height());
        break;
    case tpLeft:
        painter.setClipRect(0, 0, page.left() + overlap, height());
        break;
    case tpRight:
        painter.setClipRect(page.right() + 1 - overlap, 0, width(), height());
        break;
    }
    // The current tab last, over its neighbours.
    for (int i = 0; i < int(d_->strip.tabs.size()); ++i)
        if (i != current)
            PaintTab(painter, i, false);
    // -1 means no current tab, so every tab painted unselected.
    if (current >= 0)
        PaintTab(painter, current, true);
}

// Owner drawing needs both OwnerDraw and a handler. The handler is copied and runs inside
// save/restore, so its painter changes never reach the next tab.
void TExtPageControl::PaintTab(QPainter& painter, int tabIndex, bool active)
{
    const QRect rect = d_->strip.tabs[size_t(tabIndex)];
    const TExtTabSheet* sheet = VisibleSheets()[tabIndex];
    if (d_->ownerDraw && d_->onDrawTab) {
        const TExtDrawTabEvent handler = d_->onDrawTab;
        painter.save();
        handler(*this, painter, tabIndex, rect, active);
        painter.restore();
        return;
    }
    const QPixmap image = TabImage(tabIndex);
    // The palette's highlight colour at alpha 70 of 255, laid over the tab so that the tab still
    // shows through.
    const QColor highlight = [&] {
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlpha(70);
        return colour;
    }();
    if (d_->style == tsTabs) {
        // The style draws a tab as a tab bar does: at its bar's origin, so
        // that its turning of bottom and side tabs lands in place.
        painter.save();
        painter.translate(rect.topLeft());
        QStyleOptionTab option;
        option.initFrom(this);
        option.rect = QRect(QPoint(0, 0), rect.size());
        option.shape = TabShape(d_->position);
        option.text = sheet->TabCaption();
        if (!image.isNull()) {
            option.icon = QIcon(image);
            option.iconSize = image.deviceIndependentSize().toSize();
        }
        // initFrom sets the focus flag for the whole control. Only the current tab gets it back,
        // and only while the control has the focus.
        option.state &= ~QStyle::State_HasFocus;
        if (active)
            option.state |= QStyle::State_Selected;
        if (active && hasFocus())
            option.state |= QStyle::State_HasFocus;
        const std::vector<int>& rowOf = d_->strip.rowOf;
        // A tab begins or ends its row when its neighbour lies in another row. Example: rowOf
        // {0,0,1} makes tab 0 Beginning, tab 1 End and tab 2 OnlyOneTab.
        const bool first = tabIndex == 0 || rowOf[size_t(tabIndex) - 1] != rowOf[size_t(tabIndex)];
        const bool last = size_t(tabIndex) + 1 == rowOf.size() || rowOf[size_t(tabIndex) + 1] != rowOf[size_t(tabIndex)];
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
            : first                     ? QStyleOptionTab::Beginning
            : last                      ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // Shape, then highlight, then label, so the highlight sits under the text.
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
        if (sheet->Highlighted())
            painter.fillRect(option.rect.adjusted(3, 3, -3, -3), highlight);
        style()->drawControl(QStyle::CE_TabBarTabLabel, &option, &painter, this);
        painter.restore();
        return;
    }

    // Button looks: the current tab pressed; flat buttons show only the
    // current one's bevel and a separator between neighbours.
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = rect.adjusted(1, 1, -1, -1);
    // The focus flag from initFrom is cleared here too; a focus rect is drawn at the end for the
    // current tab instead.
    button.state &= ~QStyle::State_HasFocus;
    button.state |= active ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
    // Flat buttons draw a bevel only for the current tab.
    if (d_->style == tsButtons || active)
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
    if (sheet->Highlighted())
        painter.fillRect(rect.adjusted(3, 3, -3, -3), highlight);
    // A separator is drawn only between neighbours in the same row, halfway across the gap.
    // Example: a right edge of 79 and a next left edge of 82 give x = 80.
    if (d_->style == tsFlatButtons && size_t(tabIndex) + 1 < d_->strip.tabs.size()) {
        const QRect next = d_->strip.tabs[size_t(tabIndex) + 1];
        painter.setPen(palette().color(QPalette::Mid));
        if (d_->position == tpLeft || d_->position == tpRight) {
            if (next.left() == rect.left())
                painter.drawLine(rect.left() + 3, (rect.bottom() + next.top()) / 2, rect.right() - 3,
                                 (rect.bottom() + next.top()) / 2);
        } else if (next.top() == rect.top()) {
            painter.drawLine((rect.right() + next.left()) / 2, rect.top() + 3, (rect.right() + next.left()) / 2,
                             rect.bottom() - 3);
        }
    }
    QRect label = rect;
    // The image sits at the left padding, centred vertically, and the label starts after it.
    if (!image.isNull()) {
        const QSize size = image.deviceIndependentSize().toSize();
        painter.drawPixmap(QPoint(rect.left() + kTabTextPadding, rect.top() + (rect.height() - size.height()) / 2),
                           image);
        label.setLeft(rect.left() + kTabTextPadding + size.width());
    }
    // The current tab's label moves one pixel down and right to look pressed.
    if (active)
        label.translate(1, 1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    DrawTabText(painter, label, sheet->TabCaption(), d_->position);
    if (active && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// Justify goes before ReLayOut; when the width does not change, only the final ReLayOut lays out.
void TExtPageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Justify();
    ReLayOut();
}

// Showing is the first moment Justify accepts, because it needs isVisible.
void TExtPageControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Justify();
    ReLayOut();
}

void TExtPageControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Font and style changes alter row height, tab lengths and frame metrics.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ReLayOut();
}

void TExtPageControl::mousePressEvent(QMouseEvent* event)
{
    // Only a left click on a tab is taken. Any other click goes to QWidget.
    const int tab = event->button() == Qt::LeftButton ? IndexOfTabAt(event->position().toPoint()) : -1;
    if (tab < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Clicking the current tab only takes the focus, because ChangeActivePage ignores the current
    // sheet. Any other tab's change can be vetoed.
    setFocus(Qt::MouseFocusReason);
    ChangeActivePage(VisibleSheets()[tab]);
}

void TExtPageControl::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked, so the keypad's PageUp and PageDown count too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Ctrl without Alt: Tab or PageDown moves forward, and Shift+Tab, Backtab or PageUp moves
    // back, both wrapping.
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier)) {
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        if ((key == Qt::Key_Tab && !shift) || key == Qt::Key_PageDown) {
            SelectNextPage(true);
            return;
        }
        if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift) || key == Qt::Key_PageUp) {
            SelectNextPage(false);
            return;
        }
    }
    // Arrows move along the tab row while it has the focus, without wrapping.
    if (modifiers == Qt::NoModifier && hasFocus()) {
        // Left and Up step back, and Right and Down step forward, whatever the tab position.
        const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
        if (step != 0) {
            const QList<TExtTabSheet*> visible = VisibleSheets();
            const int next = TabIndex() + step;
            if (next >= 0 && next < visible.size())
                ChangeActivePage(visible[next]);
            // The arrow is consumed even at the first or last tab, so it never reaches the parent.
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

struct TExtPage::TPrivate {
    QString caption;
    bool opaco = false;
};

// A plain child widget that only carries a caption for its notebook.
TExtPage::TExtPage(const QString& caption, QWidget* parent) : QWidget(parent), d_(std::make_unique<TPrivate>())
{
    d_->caption = caption;
}

TExtPage::~TExtPage() = default;

QString TExtPage::Caption() const
{
    return d_->caption;
}

void TExtPage::SetCaption(const QString& caption)
{
    // No repaint: the notebook paints no captions.
    d_->caption = caption;
}

bool TExtPage::Opaco() const
{
    return d_->opaco;
}

void TExtPage::SetOpaco(bool value)
{
    d_->opaco = value;
}

// pageIndex is -1 only while there are no pages. The pages are child widgets, deleted by SetPages
// or with the notebook.
struct TExtNotebook::TPrivate {
    QList<TExtPage*> pages;
    int pageIndex = -1;
    bool opaco = false;
    TNotifyEvent onPageChanged;
};

TExtNotebook::TExtNotebook(QWidget* parent) : QWidget(parent), TLoadPending(this), d_(std::make_unique<TPrivate>())
{
    resize(kNewNotebookSize);
    // The notebook starts with one page, which SetPages makes current and shows.
    SetPages({QStringLiteral("Por omisión")});
}

TExtNotebook::~TExtNotebook() = default;

QStringList TExtNotebook::Pages() const
{
    QStringList names;
    for (const TExtPage* page : d_->pages)
        names << page->Caption();
    return names;
}

// Existing pages are reused by position and only renamed, so their children stay. New pages are
// created hidden and fill the notebook. Surplus pages are deleted from the end, children and all.
void TExtNotebook::SetPages(const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i < d_->pages.size()) {
            d_->pages[i]->SetCaption(names[i]);
            continue;
        }
        auto* page = new TExtPage(names[i], this);
        page->setGeometry(rect());
        page->hide();
        d_->pages.append(page);
    }
    while (d_->pages.size() > names.size())
        delete d_->pages.takeLast();
    const int last = int(d_->pages.size()) - 1;
    // The index is fixed only when it points past the end, or when there is none and pages exist.
    // Example: 3 pages, current 2, two names: page 2 is deleted, and index 1 is chosen and shown.
    // OnPageChanged is not raised here.
    if (d_->pageIndex > last || (d_->pageIndex < 0 && last >= 0)) {
        d_->pageIndex = last < 0 ? -1 : std::min(std::max(d_->pageIndex, 0), last);
        if (TExtPage* page = Page(d_->pageIndex)) {
            page->setGeometry(rect());
            page->show();
        }
    }
}

int TExtNotebook::PageCount() const
{
    return int(d_->pages.size());
}

TExtPage* TExtNotebook::Page(int index) const
{
    return index >= 0 && index < d_->pages.size() ? d_->pages[index] : nullptr;
}

int TExtNotebook::PageIndex() const
{
    return d_->pageIndex;
}

// Out-of-range indexes and the current index are ignored. The new page shows before the old one
// hides. The focus follows to the new page only when it was inside the old one, and then
// OnPageChanged fires.
void TExtNotebook::SetPageIndex(int index)
{
    if (index < 0 || index >= d_->pages.size() || index == d_->pageIndex)
        return;
    TExtPage* old = Page(d_->pageIndex);
    TExtPage* page = d_->pages[index];
    const bool focusInside = HoldsFocus(old);
    d_->pageIndex = index;
    page->setGeometry(rect());
    page->raise();
    page->show();
    if (old != nullptr)
        old->hide();
    if (focusInside)
        FocusFirstChild(page, this);
    Fire(d_->onPageChanged, this);
}

QString TExtNotebook::ActivePage() const
{
    const TExtPage* page = Page(d_->pageIndex);
    return page != nullptr ? page->Caption() : QString();
}

// Takes the first page whose caption matches without regard to case. No match leaves the page
// unchanged.
void TExtNotebook::SetActivePage(const QString& name)
{
    for (qsizetype i = 0; i < d_->pages.size(); ++i) {
        if (d_->pages[i]->Caption().compare(name, Qt::CaseInsensitive) == 0) {
            SetPageIndex(int(i));
            return;
        }
    }
}

bool TExtNotebook::Opaco() const
{
    return d_->opaco;
}

void TExtNotebook::SetOpaco(bool value)
{
    d_->opaco = value;
}

const TNotifyEvent& TExtNotebook::OnPageChanged() const
{
    return d_->onPageChanged;
}

void TExtNotebook::SetOnPageChanged(TNotifyEvent handler)
{
    d_->onPageChanged = std::move(handler);
}

void TExtNotebook::paintEvent(QPaintEvent* event)
{
    // While loading completes, the helper takes over from painting.
    if (!CompleteLoadingInsteadOfPaint(this))
        QWidget::paintEvent(event);
}

void TExtNotebook::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every page, hidden or not, follows the notebook's size.
    for (TExtPage* page : d_->pages)
        page->setGeometry(rect());
}
