// The edit with verbs: a line edit carrying up to three small buttons at its
// right end (search, edit, add) that hand their action to the application
// through verb events naming the kind of record. Behind the shown text it
// keeps a stored value (a code), converted both ways by OnGetText and
// OnSetText, so that the edit can show a name while it holds a code. The
// shown text is committed back to the value when the user leaves the edit
// and after a verb changes it.
//
// The edit mask is kept as a property only: no form of the system sets one,
// and its syntax maps only partly onto Qt's input masks.
#pragma once

#include "data/dataset/Field.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "navigation/EditVerbs.h"

#include <QPixmap>

#include <memory>

class QComboBox;

class TFunctionEdit : public TExtControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TFunctionEdit(QWidget* parent = nullptr);
    ~TFunctionEdit() override;

    // The stored value. Setting it shows it through OnGetText (or as it is).
    QString Value() const;
    void SetValue(const QString& value);

    // The touch layout: height 30, a 14-point font and one big search
    // button; off, height 21 and the 8-point font.
    bool BotonesGrandes() const;
    void SetBotonesGrandes(bool value);

    // Which buttons show (only search, edit and add count).
    TButtonVerbSet VisibleButtons() const;
    void SetVisibleButtons(TButtonVerbSet value);
    TTipoElemento TipoElemento() const;
    void SetTipoElemento(TTipoElemento value);
    // Handed to the verbs as their data; cleared when the dataset is
    // destroyed.
    TDataSet* Dataset() const;
    void SetDataset(TDataSet* value);
    // The Qt edit is read-only when ReadOnly is set or DirectInput is off;
    // verbs may still change the text.
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // Typing, cutting and pasting allowed.
    bool DirectInput() const;
    void SetDirectInput(bool value);
    // All three buttons disabled, no verb dispatched, no search on a
    // double click.
    bool DisableSearchs() const;
    void SetDisableSearchs(bool value);
    TEditStyleButton StyleButton() const;
    void SetStyleButton(TEditStyleButton value);
    TShadeStyle ShadeStyle() const;
    void SetShadeStyle(TShadeStyle value);
    // The shape of the big search button (the styles give the small ones
    // their own shapes).
    TButtonShape Shape() const;
    void SetShape(TButtonShape value);
    // Kept for the application; nothing is drawn with it.
    QColor ColorFlood() const;
    void SetColorFlood(const QColor& value);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    // Kept for the application; the edit does not act on it.
    TModoFunctionEdit ModoFunctionEdit() const;
    void SetModoFunctionEdit(TModoFunctionEdit value);
    bool AutoSelect() const;
    void SetAutoSelect(bool value);
    QString EditMask() const;
    void SetEditMask(const QString& value);

    // The glyph strips of the three buttons (normal and disabled images).
    QPixmap GlyphSearch() const;
    void SetGlyphSearch(const QPixmap& glyph);
    QPixmap GlyphEdit() const;
    void SetGlyphEdit(const QPixmap& glyph);
    QPixmap GlyphAdd() const;
    void SetGlyphAdd(const QPixmap& glyph);

    // The button of a verb (search, edit or add); none for the others.
    TExtSpeedButton* Button(TEditVerb verb) const;

    const TProcExecuteVerb& OnExecuteSearch() const;
    void SetOnExecuteSearch(TProcExecuteVerb handler);
    const TProcExecuteVerb& OnExecuteEdit() const;
    void SetOnExecuteEdit(TProcExecuteVerb handler);
    const TProcExecuteVerb& OnExecuteAdd() const;
    void SetOnExecuteAdd(TProcExecuteVerb handler);
    // Raised after every key press, with the stored value as the text.
    const TProcExecuteVerb& OnKeyDownVerb() const;
    void SetOnKeyDownVerb(TProcExecuteVerb handler);
    // Raised when the shown text is committed, with the stored value as the
    // text; the handler may change the value, or raise to refuse it.
    const TProcExecuteVerb& OnValidate() const;
    void SetOnValidate(TProcExecuteVerb handler);
    const TProcGetText& OnGetText() const;
    void SetOnGetText(TProcGetText handler);
    const TProcSetText& OnSetText() const;
    void SetOnSetText(TProcSetText handler);
    // Kept for the application; the edit never raises it.
    const TProcValidChar& OnGetMask() const;
    void SetOnGetMask(TProcValidChar handler);
    // Every change of the shown text.
    const TNotifyEvent& OnChange() const;
    void SetOnChange(TNotifyEvent handler);

    // A button's click: focuses the edit, then (unless searches are
    // disabled) raises the button's verb with the shown text and takes back
    // what the handler answered, committing it when it changed.
    virtual void ButtonClick(QObject* sender);
    // Runs OnValidate, then turns the shown text into the stored value
    // through OnSetText (or takes it as it is).
    virtual void CommitText();
    // Called before a verb's answer replaces the shown text.
    virtual void BeforeChange() {}
    // Shows `value` when it differs from the shown text, marking the edit
    // modified.
    virtual void SetFromVariant(const QString& value);

    void Loaded() override;
    QSize sizeHint() const override;

protected:
    // The button of a click's sender: search, edit or add; -1 for none.
    int ButtonIndex(const QObject* sender) const;
    // Raises the verb of button `index` with `contenido`; false when the
    // edit was destroyed by the handler.
    bool RaiseVerb(int index, QString& contenido);

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayOut();
    void LoadGlyphs();
    void UpdateButtonsEnabled();
    void UpdateMinimumHeight();
    int FrameWidth() const;

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// A function edit standing in for a combo box: its search verb gets the
// combo's items as a small memory table ("Codigo", the item index, hidden;
// "Nombre", the item's text up to its first tab) and the chosen code
// becomes the combo's selected item. It shows the selected item's text and
// holds its index as the value.
class TComboFunctionEdit : public TFunctionEdit {
    Q_OBJECT
public:
    explicit TComboFunctionEdit(QWidget* parent = nullptr);
    ~TComboFunctionEdit() override;

    // Cleared when the combo box is destroyed.
    QComboBox* ComboBox() const;
    void SetComboBox(QComboBox* comboBox);

    void ButtonClick(QObject* sender) override;
    // Selects the item whose index the value holds (none when the value is
    // not an item's index), tells the combo box as a user's choice does, and
    // shows the item's text.
    void CommitText() override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
