// The framework's paged containers. TExtPageControl shows one sheet at a
// time under a row (or rows) of tabs along one edge; it draws its own tabs,
// so that they can form several rows, look like buttons, fill the edge with
// equal widths (TabJustify) or be padded out to a wanted number of rows
// (LineasMultiLine). The user switches sheets with the mouse, with
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp anywhere inside,
// and with the arrow keys on the focused tab row; OnChanging may refuse the
// change. Sheets chosen from code change without OnChanging and OnChange.
// TExtNotebook switches pages without tabs, from code only.
#pragma once

#include "framework/widgets/LoadPending.h"
#include "framework/widgets/NotifyEvent.h"
#include "navigation/TabLayout.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class TExtPageControl;

class TExtTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TExtTabSheet(TExtPageControl* pageControl = nullptr);
    ~TExtTabSheet() override;

    TExtPageControl* PageControl() const;
    void SetPageControl(TExtPageControl* pageControl);
    QString Caption() const;
    void SetCaption(const QString& caption);
    // The caption as its tab shows it, with the spaces the row rule added.
    QString TabCaption() const;
    bool TabVisible() const;
    void SetTabVisible(bool value);
    bool Highlighted() const;
    void SetHighlighted(bool value);
    int ImageIndex() const;
    void SetImageIndex(int value);
    // Position among the page control's sheets.
    int PageIndex() const;
    void SetPageIndex(int value);
    // Position among the visible tabs; -1 while the tab is hidden.
    int TabIndex() const;
    // Kept for the skinned look, which this system does not have.
    bool Opaco() const;
    void SetOpaco(bool value);

    // When the sheet becomes the shown one, and when it stops being it.
    const TNotifyEvent& OnShow() const;
    void SetOnShow(TNotifyEvent handler);
    const TNotifyEvent& OnHide() const;
    void SetOnHide(TNotifyEvent handler);

private:
    friend class TExtPageControl;
    int Padding() const;
    void SetPadding(int pad);

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// Sender, and whether to let the change happen (true on entry).
using TExtTabChangingEvent = std::function<void(QObject* sender, bool& allowChange)>;
// Draws tab `tabIndex` (among the visible ones) in `rect` with `canvas`
// while OwnerDraw is on.
using TExtDrawTabEvent
    = std::function<void(TExtPageControl& control, QPainter& canvas, int tabIndex, const QRect& rect, bool active)>;
// The image of tab `tabIndex`, an index into Images; comes in as the
// sheet's ImageIndex.
using TExtTabGetImageEvent = std::function<void(QObject* sender, int tabIndex, int& imageIndex)>;

class TExtPageControl : public QWidget, public TLoadPending {
    Q_OBJECT
public:
    explicit TExtPageControl(QWidget* parent = nullptr);
    ~TExtPageControl() override;

    int PageCount() const;
    TExtTabSheet* Pages(int index) const;
    TExtTabSheet* ActivePage() const;
    void SetActivePage(TExtTabSheet* sheet);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    // The current tab among the visible ones; -1 for none.
    int TabIndex() const;
    int VisibleTabCount() const;

    TExtTabStyle Style() const;
    void SetStyle(TExtTabStyle value);
    TExtTabPosition TabPosition() const;
    void SetTabPosition(TExtTabPosition value);
    bool MultiLine() const;
    void SetMultiLine(bool value);
    // A fixed length for every tab along the edge; 0 lets each tab take its
    // caption's. Negative values are refused; setting 0 in place of another
    // width switches TabJustify off.
    int TabWidth() const;
    void SetTabWidth(int value);
    // Thickness of a row of tabs; 0 takes it from the font.
    int TabHeight() const;
    void SetTabHeight(int value);
    // Tabs of equal width filling the edge, recomputed on every resize and
    // change of sheet once the control is shown.
    bool TabJustify() const;
    void SetTabJustify(bool value);
    // Rows wanted with MultiLine; captions are padded with spaces until the
    // tabs take them (TabWidth 0 only).
    int LineasMultiLine() const;
    void SetLineasMultiLine(int value);
    bool OwnerDraw() const;
    void SetOwnerDraw(bool value);
    QList<QPixmap> Images() const;
    void SetImages(const QList<QPixmap>& images);
    // Kept for the skinned look, which this system does not have.
    QColor BorderColor() const;
    void SetBorderColor(const QColor& value);
    bool Opaco() const;
    void SetOpaco(bool value);

    // Rows of tabs shown now.
    int RowCount() const;
    // Rectangle of visible tab `tabIndex`; empty when there is none.
    QRect TabRect(int tabIndex) const;
    // The visible tab at `pos`; -1 for none.
    int IndexOfTabAt(const QPoint& pos) const;
    // Moves to the next (or previous) visible tab, wrapping round, as the
    // user does; false when OnChanging refused or there was nowhere to go.
    bool SelectNextPage(bool forward);

    const TNotifyEvent& OnChange() const;
    void SetOnChange(TNotifyEvent handler);
    const TExtTabChangingEvent& OnChanging() const;
    void SetOnChanging(TExtTabChangingEvent handler);
    const TExtDrawTabEvent& OnDrawTab() const;
    void SetOnDrawTab(TExtDrawTabEvent handler);
    const TExtTabGetImageEvent& OnGetImageIndex() const;
    void SetOnGetImageIndex(TExtTabGetImageEvent handler);

    void Loaded() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TExtTabSheet;
    void InsertSheet(TExtTabSheet* sheet);
    void RemoveSheet(TExtTabSheet* sheet);
    void MoveSheet(TExtTabSheet* sheet, int index);
    void TabsChanged();
    // The change the user asks for: OnChanging, the change, OnChange.
    bool ChangeActivePage(TExtTabSheet* sheet);
    void ShowSheet(TExtTabSheet* sheet);
    void Justify();
    void ApplyTabRows();
    void ReLayOut();
    bool Loading() const;
    QList<TExtTabSheet*> VisibleSheets() const;
    // The image of visible tab `tabIndex`, through OnGetImageIndex.
    QPixmap TabImage(int tabIndex);
    std::vector<int> TabLengths(const std::vector<QString>& captions);
    TTabStripSettings StripSettings() const;
    void PaintTab(QPainter& painter, int tabIndex, bool active);

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

class TExtPage : public QWidget {
    Q_OBJECT
public:
    explicit TExtPage(const QString& caption, QWidget* parent = nullptr);
    ~TExtPage() override;

    // The page's name in the notebook's Pages.
    QString Caption() const;
    void SetCaption(const QString& caption);
    // Kept for the skinned look, which this system does not have.
    bool Opaco() const;
    void SetOpaco(bool value);

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

class TExtNotebook : public QWidget, public TLoadPending {
    Q_OBJECT
public:
    // A new notebook has one page, "Por omisión".
    explicit TExtNotebook(QWidget* parent = nullptr);
    ~TExtNotebook() override;

    // The pages' names, in order. Setting it renames the pages in place,
    // adds pages for new names and removes the pages beyond the list.
    QStringList Pages() const;
    void SetPages(const QStringList& names);
    int PageCount() const;
    TExtPage* Page(int index) const;
    // Shows page `index`; values outside the pages are ignored.
    int PageIndex() const;
    void SetPageIndex(int index);
    // The shown page's name; setting it shows the first page of that name
    // (compared without regard to case), or nothing happens.
    QString ActivePage() const;
    void SetActivePage(const QString& name);
    bool Opaco() const;
    void SetOpaco(bool value);

    const TNotifyEvent& OnPageChanged() const;
    void SetOnPageChanged(TNotifyEvent handler);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
