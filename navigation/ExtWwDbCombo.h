// The look-up combo box: a combo bound to a field whose items may be mapped
// pairs, "shown text TAB stored value", so that it shows names and stores
// codes. Its drop-down button is one of our speed buttons laid over the
// arrow. It writes to the field only what the user changed: a stored value
// that matches no item shows empty but is never erased by passing through.
// As a data grid's column editor its user property is the stored value.
#pragma once

#include "data/dataset/DataSource.h"
#include "framework/widgets/ExtOtros.h"

#include <QPixmap>
#include <QSize>
#include <QStringList>

#include <memory>

class TExtSpeedButton;

// The shown part of an item (the whole item without a tab) and its stored
// part (the whole item without a tab: it maps to itself).
QString ComboDisplayPart(const QString& item);
QString ComboStoredPart(const QString& item);
// Mapped: the stored part of the first item whose shown part is `text`
// exactly (case counts), else the text itself. Not mapped: the text.
QString ComboStoredValueOf(const QStringList& items, const QString& text, bool mapped);
// Mapped: the shown part of the first item whose stored part is `value`
// exactly, else empty. Not mapped: the value.
QString ComboDisplayTextOf(const QStringList& items, const QString& value, bool mapped);

struct TComboButtonGeometry {
    QSize container;
    int buttonWidth;
};
// The button's container and the button's width for a style whose vertical
// scroll bar is `scrollBarExtent` wide; `buttonWidth` 0 is unset.
TComboButtonGeometry ComboButtonGeometry(int scrollBarExtent, int buttonWidth);

enum TComboStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TwwUnboundDataType { wwDefault, wwEdtDate, wwEdtTime, wwEdtDateTime };
enum TwwComboButtonStyle { cbsDownArrow, cbsEllipsis, cbsCustom };

class TExtwwDBComboBox : public TExtControl<QComboBox> {
    Q_OBJECT
    // What a data grid reads and writes when the combo is its column editor.
    Q_PROPERTY(QString storedText READ StoredText WRITE SetStoredText USER true)
public:
    explicit TExtwwDBComboBox(QWidget* parent = nullptr);
    ~TExtwwDBComboBox() override;

    // Not owned; cleared when the data source is destroyed.
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    QString DataField() const;
    void SetDataField(const QString& name);
    TField* Field() const;

    TComboStyle Style() const;
    void SetStyle(TComboStyle value);
    bool MapList() const;
    void SetMapList(bool value);
    // The open list shows the stored value in a second column.
    bool TwoColumnDisplay() const;
    void SetTwoColumnDisplay(bool value);
    // Width of the first column; 0: the widest shown text's.
    int Column1Width() const;
    void SetColumn1Width(int value);
    bool AllowClearKey() const;
    void SetAllowClearKey(bool value);
    bool ShowButton() const;
    void SetShowButton(bool value);
    int DropDownCount() const;
    void SetDropDownCount(int value);
    // Height of a list row; 0: the style's.
    int ItemHeight() const;
    void SetItemHeight(int value);
    bool Sorted() const;
    void SetSorted(bool value);
    TwwUnboundDataType UnboundDataType() const;
    void SetUnboundDataType(TwwUnboundDataType value);
    // cbsDownArrow and cbsEllipsis draw their own face; cbsCustom shows
    // ButtonGlyph (normal and disabled images side by side, as the speed
    // button takes them), nothing when it is unset.
    TwwComboButtonStyle ButtonStyle() const;
    void SetButtonStyle(TwwComboButtonStyle value);
    QPixmap ButtonGlyph() const;
    void SetButtonGlyph(const QPixmap& glyph);
    // 0: the style's width.
    int ButtonWidth() const;
    void SetButtonWidth(int value);

    // The items as given ("shown TAB stored" when mapped); the list shows
    // the shown parts.
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);

    // The value the shown text stands for; until the user changes the text,
    // the value last set, even when no item shows it.
    QString StoredText() const;
    void SetStoredText(const QString& value);
    // The user changed the text since it was last set.
    bool UserChanged() const;

    TExtSpeedButton* Button() const;
    QWidget* ButtonContainer() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillList();
    void ShowText(const QString& display);
    void ShowField();
    void UserEdited();
    void WriteField();
    void PlaceButton();
    bool Mapped() const;

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
