// The framework's popup menu: a QMenu drawn with the framework's own look
// (white items beside a button-face image column, a framed blue selection,
// a check box around a tick of our own drawing). The item arithmetic is in
// plain functions so it can be checked without a display.
#pragma once

#include "framework/widgets/LoadPending.h"

#include <QLine>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRgb>
#include <QSize>

inline constexpr int kMenuItemHeight = 21;
inline constexpr int kMenuSeparatorHeight = 5;
inline constexpr int kMenuGutterWidth = 26;

inline constexpr QRgb kMenuBackgroundColor = qRgb(255, 255, 255);
inline constexpr QRgb kMenuSeparatorColor = qRgb(132, 130, 132);
inline constexpr QRgb kMenuSelectionFrameColor = qRgb(49, 105, 198);
inline constexpr QRgb kMenuSelectionFillColor = qRgb(198, 211, 239);
inline constexpr QRgb kMenuTextColor = qRgb(0, 0, 0);
inline constexpr QRgb kMenuDisabledTextColor = qRgb(128, 128, 128);

// Size of one item from the widths of its caption and shortcut texts.
QSize MeasureMenuItem(bool separator, int captionWidth, int shortcutWidth);

// Where the parts of an item go inside the item's rectangle.
struct TMenuItemGeometry {
    QRect gutter;       // image column, in the gutter colour
    QRect background;   // the rest, in the background colour
    QLine separator;    // the line a separator item consists of
    QRect caption;      // caption, one line from the top left
    int shortcutRight;  // the shortcut text ends here (exclusive)
    int shortcutTop;
    QRect checkFrame;   // outline of the check box
    QRect checkFill;    // inside of the check box
    QPoint glyph;       // top left of the check mark or the item's image
};

TMenuItemGeometry MenuItemGeometry(const QRect& item);

class TExtPopupMenu : public QMenu, public TLoadPending {
    Q_OBJECT
public:
    explicit TExtPopupMenu(QWidget* parent = nullptr);
    ~TExtPopupMenu() override;

    // Load completion: every item, through the sub-menus, takes the look.
    void Loaded() override;

    // Opens the menu at `globalPos` for `component`, the control whose menu
    // it is at that moment; menus shared by several controls act on it.
    void Popup(QWidget* component, const QPoint& globalPos);
    QWidget* PopupComponent() const { return popupComponent_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyLook(QMenu* menu);
    void ApplyLookToSubMenus(const QMenu* menu);
    void ApplyLookToNewSubMenu(QEvent* event);

    class QStyle* look_;
    QList<QPointer<QMenu>> subMenus_;
    QPointer<QWidget> popupComponent_;
};
