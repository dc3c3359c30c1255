// The buttons are children of the line edit, placed by LayoutButtons in the
// client area inside the edit's frame; the text stops short of them through
// the edit's right text margin. The layout's numbers are those of an edit
// with a 2-pixel border; a style's frame may be thinner or thicker, so the
// edit hands over the size its client area would have inside such a border,
// which keeps the buttons flush with the client area's right edge. The dataset is held by a private data
// source, which the dataset clears when it is destroyed.
#include "navigation/FunctionEdit.h"

#include "data/dataset/DataSource.h"
#include "data/dataset/VlMemQuery.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/DesignFont.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/KeyboardUtils.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextUtils.h"
#include "navigation/FunctionEditLayout.h"
#include "resources/Glyphs.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

#include <array>

namespace {

// Sizes of a new edit: the small layout's height, the touch layout's height and font size, and the
// starting width. sizeHint never goes below minimumHeight, so a large system font can still make
// the edit taller than these heights.
constexpr int kSmallHeight = 21;
constexpr int kBigHeight = 30;
constexpr int kBigPointSize = 14;
constexpr int kNewWidth = 121;
// The system's border height, counted four times in the least height.
constexpr int kBorderHeight = 1;
// The border the layout's numbers are made for.
constexpr int kDesignBorder = 2;

// Every alignment centres the text vertically. taLeftJustify, and any value not listed in the
// switch, falls through to left alignment.
Qt::Alignment QtAlignment(TAlignment value)
{
    switch (value) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// The buttons are indexed by verb: buttons[bvSearch], buttons[bvEdit] and buttons[bvAdd] are
// created in that order by the constructor. RaiseVerb relies on the same order, mapping index 0, 1
// and 2 to the search, edit and add handlers. value is the stored code and is kept apart from the
// line edit's text.
struct TFunctionEdit::TPrivate {
    std::array<TExtSpeedButton*, 3> buttons{};
    QString value;
    bool botonesGrandes = false;
    TButtonVerbSet visibleButtons{bvSearch, bvEdit, bvAdd};
    TTipoElemento tipoElemento = TECombo;
    TDataSource dataset;
    bool readOnly = false;
    bool directInput = true;
    bool disableSearchs = false;
    TEditStyleButton styleButton = sbLinealRectangular;
    TShadeStyle shadeStyle = fbsNormal;
    TButtonShape shape = bsRoundRect;
    QColor colorFlood = Qt::black;
    TAlignment alignment = taLeftJustify;
    TModoFunctionEdit modoFunctionEdit = tmModoSimple;
    bool autoSelect = true;
    QString editMask;
    TProcExecuteVerb onExecuteSearch;
    TProcExecuteVerb onExecuteEdit;
    TProcExecuteVerb onExecuteAdd;
    TProcExecuteVerb onKeyDownVerb;
    TProcExecuteVerb onValidate;
    TProcGetText onGetText;
    TProcSetText onSetText;
    TProcValidChar onGetMask;
    TNotifyEvent onChange;
};

// Each button's click goes to the virtual ButtonClick, chosen when the click happens, so a
// subclass's override such as TComboFunctionEdit's is the one that runs. The font is set before
// the minimum height is worked out, and LayOut runs last so the buttons are placed for the final
// size.
TFunctionEdit::TFunctionEdit(QWidget* parent) : TExtControl<QLineEdit>(parent), d_(std::make_unique<TPrivate>())
{
    const quint16 names[] = {sidVerbSearch, sidVerbEdit, sidVerbAdd};
    for (int i = 0; i < 3; ++i) {
        auto* button = new TExtSpeedButton(this);
        button->setAccessibleName(LoadStr(names[i]));
        button->setCursor(Qt::ArrowCursor);
        button->SetOnClick([this](QObject* sender) { ButtonClick(sender); });
        d_->buttons[size_t(i)] = button;
    }
    setFont(DesignFont());
    resize(kNewWidth, kSmallHeight);
    // The handler is copied before it is called, so a handler that replaces or clears OnChange
    // while it runs does not destroy the callable that is executing.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (const TNotifyEvent handler = d_->onChange)
            handler(this);
    });
    UpdateMinimumHeight();
    LayOut();
}

TFunctionEdit::~TFunctionEdit() = default;

QString TFunctionEdit::Value() const
{
    return d_->value;
}

// Without OnGetText the value is shown as it is. With OnGetText, the handler starts from the
// current shown text and may overwrite it. If the handler destroys the edit, the method returns
// without touching any member. setText then fires OnChange through textChanged.
void TFunctionEdit::SetValue(const QString& value)
{
    d_->value = value;
    QString shown = value;
    if (const TProcGetText handler = d_->onGetText) {
        shown = text();
        const QPointer<TFunctionEdit> self(this);
        handler(this, d_->tipoElemento, QString(value), shown);
        if (!self)
            return;
    }
    setText(shown);
}

bool TFunctionEdit::BotonesGrandes() const
{
    return d_->botonesGrandes;
}

// The font is rebuilt from DesignFont each time, so turning the touch layout off restores the
// design size. The font change also reaches changeEvent, which recomputes the minimum height. Only
// the height is reset; the width is kept.
void TFunctionEdit::SetBotonesGrandes(bool value)
{
    d_->botonesGrandes = value;
    QFont font = DesignFont();
    if (value)
        font.setPointSize(kBigPointSize);
    setFont(font);
    resize(width(), value ? kBigHeight : kSmallHeight);
    LayOut();
    update();
}

TButtonVerbSet TFunctionEdit::VisibleButtons() const
{
    return d_->visibleButtons;
}

// Buttons() reduces the set to search, edit and add before the comparison. This way, a set that
// differs only in other verbs causes no relayout.
void TFunctionEdit::SetVisibleButtons(TButtonVerbSet value)
{
    value = value.Buttons();
    if (d_->visibleButtons == value)
        return;
    d_->visibleButtons = value;
    LayOut();
}

TTipoElemento TFunctionEdit::TipoElemento() const
{
    return d_->tipoElemento;
}

void TFunctionEdit::SetTipoElemento(TTipoElemento value)
{
    d_->tipoElemento = value;
}

TDataSet* TFunctionEdit::Dataset() const
{
    return d_->dataset.DataSet();
}

void TFunctionEdit::SetDataset(TDataSet* value)
{
    d_->dataset.SetDataSet(value);
}

bool TFunctionEdit::ReadOnly() const
{
    return d_->readOnly;
}

// ReadOnly and DirectInput both feed the same expression, so the order in which they are set does
// not matter. For example, ReadOnly off with DirectInput off still makes the Qt edit read-only.
void TFunctionEdit::SetReadOnly(bool value)
{
    d_->readOnly = value;
    setReadOnly(d_->readOnly || !d_->directInput);
}

bool TFunctionEdit::DirectInput() const
{
    return d_->directInput;
}

void TFunctionEdit::SetDirectInput(bool value)
{
    d_->directInput = value;
    setReadOnly(d_->readOnly || !d_->directInput);
}

bool TFunctionEdit::DisableSearchs() const
{
    return d_->disableSearchs;
}

void TFunctionEdit::SetDisableSearchs(bool value)
{
    d_->disableSearchs = value;
    UpdateButtonsEnabled();
}

TEditStyleButton TFunctionEdit::StyleButton() const
{
    return d_->styleButton;
}

void TFunctionEdit::SetStyleButton(TEditStyleButton value)
{
    if (d_->styleButton == value)
        return;
    d_->styleButton = value;
    LayOut();
}

TShadeStyle TFunctionEdit::ShadeStyle() const
{
    return d_->shadeStyle;
}

void TFunctionEdit::SetShadeStyle(TShadeStyle value)
{
    if (d_->shadeStyle == value)
        return;
    d_->shadeStyle = value;
    LayOut();
}

TButtonShape TFunctionEdit::Shape() const
{
    return d_->shape;
}

// The shape is given to all three buttons at once. LayOut then gives each visible button its own
// place.shape, so only what the layout keeps of it shows.
void TFunctionEdit::SetShape(TButtonShape value)
{
    d_->shape = value;
    for (TExtSpeedButton* button : d_->buttons)
        button->SetShape(value);
    LayOut();
}

QColor TFunctionEdit::ColorFlood() const
{
    return d_->colorFlood;
}

void TFunctionEdit::SetColorFlood(const QColor& value)
{
    d_->colorFlood = value;
    LayOut();
}

TAlignment TFunctionEdit::Alignment() const
{
    return d_->alignment;
}

void TFunctionEdit::SetAlignment(TAlignment value)
{
    d_->alignment = value;
    setAlignment(QtAlignment(value));
}

TModoFunctionEdit TFunctionEdit::ModoFunctionEdit() const
{
    return d_->modoFunctionEdit;
}

void TFunctionEdit::SetModoFunctionEdit(TModoFunctionEdit value)
{
    d_->modoFunctionEdit = value;
}

bool TFunctionEdit::AutoSelect() const
{
    return d_->autoSelect;
}

void TFunctionEdit::SetAutoSelect(bool value)
{
    d_->autoSelect = value;
}

QString TFunctionEdit::EditMask() const
{
    return d_->editMask;
}

void TFunctionEdit::SetEditMask(const QString& value)
{
    d_->editMask = value;
}

namespace {

// The number of images is derived from the strip itself. Swapping a glyph strip with a different
// number of images therefore needs no separate call.
void SetButtonGlyph(TExtSpeedButton* button, const QPixmap& glyph)
{
    button->SetGlyph(glyph);
    button->SetNumGlyphs(GlyphImageCount(glyph));
}

} // namespace

QPixmap TFunctionEdit::GlyphSearch() const
{
    return d_->buttons[bvSearch]->Glyph();
}

void TFunctionEdit::SetGlyphSearch(const QPixmap& glyph)
{
    SetButtonGlyph(d_->buttons[bvSearch], glyph);
}

QPixmap TFunctionEdit::GlyphEdit() const
{
    return d_->buttons[bvEdit]->Glyph();
}

void TFunctionEdit::SetGlyphEdit(const QPixmap& glyph)
{
    SetButtonGlyph(d_->buttons[bvEdit], glyph);
}

QPixmap TFunctionEdit::GlyphAdd() const
{
    return d_->buttons[bvAdd]->Glyph();
}

void TFunctionEdit::SetGlyphAdd(const QPixmap& glyph)
{
    SetButtonGlyph(d_->buttons[bvAdd], glyph);
}

TExtSpeedButton* TFunctionEdit::Button(TEditVerb verb) const
{
    // Verbs after bvAdd, such as bvKeyDown and bvOnValidate, have no button, and nullptr is
    // returned for them.
    return verb <= bvAdd ? d_->buttons[verb] : nullptr;
}

const TProcExecuteVerb& TFunctionEdit::OnExecuteSearch() const
{
    return d_->onExecuteSearch;
}

void TFunctionEdit::SetOnExecuteSearch(TProcExecuteVerb handler)
{
    d_->onExecuteSearch = std::move(handler);
}

const TProcExecuteVerb& TFunctionEdit::OnExecuteEdit() const
{
    return d_->onExecuteEdit;
}

void TFunctionEdit::SetOnExecuteEdit(TProcExecuteVerb handler)
{
    d_->onExecuteEdit = std::move(handler);
}

const TProcExecuteVerb& TFunctionEdit::OnExecuteAdd() const
{
    return d_->onExecuteAdd;
}

void TFunctionEdit::SetOnExecuteAdd(TProcExecuteVerb handler)
{
    d_->onExecuteAdd = std::move(handler);
}

const TProcExecuteVerb& TFunctionEdit::OnKeyDownVerb() const
{
    return d_->onKeyDownVerb;
}

void TFunctionEdit::SetOnKeyDownVerb(TProcExecuteVerb handler)
{
    d_->onKeyDownVerb = std::move(handler);
}

const TProcExecuteVerb& TFunctionEdit::OnValidate() const
{
    return d_->onValidate;
}

void TFunctionEdit::SetOnValidate(TProcExecuteVerb handler)
{
    d_->onValidate = std::move(handler);
}

const TProcGetText& TFunctionEdit::OnGetText() const
{
    return d_->onGetText;
}

void TFunctionEdit::SetOnGetText(TProcGetText handler)
{
    d_->onGetText = std::move(handler);
}

const TProcSetText& TFunctionEdit::OnSetText() const
{
    return d_->onSetText;
}

void TFunctionEdit::SetOnSetText(TProcSetText handler)
{
    d_->onSetText = std::move(handler);
}

const TProcValidChar& TFunctionEdit::OnGetMask() const
{
    return d_->onGetMask;
}

void TFunctionEdit::SetOnGetMask(TProcValidChar handler)
{
    d_->onGetMask = std::move(handler);
}

const TNotifyEvent& TFunctionEdit::OnChange() const
{
    return d_->onChange;
}

void TFunctionEdit::SetOnChange(TNotifyEvent handler)
{
    d_->onChange = std::move(handler);
}

int TFunctionEdit::ButtonIndex(const QObject* sender) const
{
    for (int i = 0; i < 3; ++i)
        if (d_->buttons[size_t(i)] == sender)
            return i;
    return -1;
}

// index must be 0, 1 or 2, because it indexes the three-element handler array directly. The
// handlers are copied so that one replacing itself does not destroy the running callable. A
// missing handler counts as success and leaves contenido as it was.
bool TFunctionEdit::RaiseVerb(int index, QString& contenido)
{
    const TProcExecuteVerb handlers[] = {d_->onExecuteSearch, d_->onExecuteEdit, d_->onExecuteAdd};
    const TProcExecuteVerb& handler = handlers[index];
    if (!handler)
        return true;
    const QPointer<TFunctionEdit> self(this);
    handler(this, d_->tipoElemento, TEditVerb(index), contenido, Dataset(), d_->botonesGrandes, IsOnModalForm(this));
    return !self.isNull();
}

// The edit takes the focus even when searches are disabled. The handler's answer is always written
// back, but BeforeChange and CommitText run only when it differs from the current text. end(false)
// puts the cursor after the text without selecting it.
void TFunctionEdit::ButtonClick(QObject* sender)
{
    SafeFocus(this);
    if (d_->disableSearchs)
        return;
    const int index = ButtonIndex(sender);
    if (index < 0)
        return;
    QString contenido = text();
    if (!RaiseVerb(index, contenido))
        return;
    const bool changed = text() != contenido;
    if (changed)
        BeforeChange();
    setText(contenido);
    if (changed)
        CommitText();
    end(false);
}

// OnValidate receives the stored value, not the shown text. Any exception it raises propagates to
// the caller; focusOutEvent catches it there. OnSetText receives both the value and the shown
// text, and its result goes through SetValue, so OnGetText re-shows it. Without OnSetText, the
// shown text itself becomes the value.
void TFunctionEdit::CommitText()
{
    const QPointer<TFunctionEdit> self(this);
    if (const TProcExecuteVerb handler = d_->onValidate) {
        QString value = d_->value;
        handler(this, d_->tipoElemento, bvOnValidate, value, nullptr, false, false);
        if (!self)
            return;
        d_->value = value;
    }
    if (const TProcSetText handler = d_->onSetText) {
        QString value = d_->value;
        handler(this, d_->tipoElemento, value, text());
        if (!self)
            return;
        SetValue(value);
    } else {
        SetValue(text());
    }
}

// Comparing first means that putting back the same text neither fires textChanged nor marks the
// edit modified.
void TFunctionEdit::SetFromVariant(const QString& value)
{
    if (text() == value)
        return;
    setText(value);
    setModified(true);
}

void TFunctionEdit::Loaded()
{
    TExtControl<QLineEdit>::Loaded();
    LoadGlyphs();
    LayOut();
}

QSize TFunctionEdit::sizeHint() const
{
    return QSize(TExtControl<QLineEdit>::sizeHint().width(),
                 std::max(minimumHeight(), d_->botonesGrandes ? kBigHeight : kSmallHeight));
}

// The base handler runs first, so OnKeyDownVerb sees the text after the key. The handler works on
// a copy of the value, and the copy is stored back only if the edit survived.
void TFunctionEdit::keyPressEvent(QKeyEvent* event)
{
    const QPointer<TFunctionEdit> self(this);
    TExtControl<QLineEdit>::keyPressEvent(event);
    if (!self)
        return;
    // Enter and Escape go on to the form, whose default and cancel buttons
    // act on them.
    if (const TProcExecuteVerb handler = d_->onKeyDownVerb) {
        QString value = d_->value;
        handler(this, d_->tipoElemento, bvKeyDown, value, nullptr, false, false);
        if (self)
            d_->value = value;
    }
}

// The base handler's word selection happens first. The search then goes through the button's
// click, so it follows the same path as a real click.
void TFunctionEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointer<TFunctionEdit> self(this);
    TExtControl<QLineEdit>::mouseDoubleClickEvent(event);
    if (self && !d_->disableSearchs)
        d_->buttons[bvSearch]->Click();
}

namespace {

// The focus coming back with the window or leaving for a popup for a while
// is neither entering nor leaving the edit.
bool MovesBetweenControls(Qt::FocusReason reason)
{
    // Focus returning with the window or leaving for a popup is excluded. Without this, switching
    // windows would select text again, or commit it, and raise OnValidate.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// Only focus that arrives by keyboard changes the selection. A mouse click leaves the caret where
// the user clicked. Without AutoSelect, or with typing disabled, any selection left from before is
// cleared.
void TFunctionEdit::focusInEvent(QFocusEvent* event)
{
    TExtControl<QLineEdit>::focusInEvent(event);
    // Qt names the mouse as the reason where the platform had to look at the
    // mouse button.
    const bool byKeyboard = MovesBetweenControls(event->reason()) && event->reason() != Qt::MouseFocusReason;
    if (!byKeyboard)
        return;
    if (d_->autoSelect && d_->directInput)
        selectAll();
    else if (hasSelectedText())
        deselect();
}

// The base handler runs after the commit. A refusal cannot stop the focus from moving, so it is
// shown later from the event loop. Because the queued call is bound to this edit, Qt drops it if
// the edit is destroyed before it runs.
void TFunctionEdit::focusOutEvent(QFocusEvent* event)
{
    if (MovesBetweenControls(event->reason())) {
        try {
            CommitText();
        } catch (...) {
            // The focus has already moved on: show the refusal once this
            // change is over, then bring the user back to the typed text.
            QMetaObject::invokeMethod(
                this,
                [this, error = std::current_exception()] {
                    try {
                        std::rethrow_exception(error);
                    } catch (...) {
                        ShowCurrentException();
                    }
                    SafeFocus(this);
                },
                Qt::QueuedConnection);
        }
    }
    TExtControl<QLineEdit>::focusOutEvent(event);
}

void TFunctionEdit::resizeEvent(QResizeEvent* event)
{
    TExtControl<QLineEdit>::resizeEvent(event);
    LayOut();
}

void TFunctionEdit::changeEvent(QEvent* event)
{
    TExtControl<QLineEdit>::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        UpdateMinimumHeight();
        LayOut();
    }
}

// An edit without a frame has a frame width of 0, so the client area is the whole widget.
int TFunctionEdit::FrameWidth() const
{
    return hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
}

// Example: with width 121, height 21 and a 1-pixel frame, the client area is 119 by 19, and the
// layout receives 123 by 23, as for a 2-pixel border around the same client area. The rectangles
// it returns are in client coordinates and are shifted by the frame. If textRight came back as
// 100, the right text margin would be 19, and the text would stop where the buttons start.
void TFunctionEdit::LayOut()
{
    const int frame = FrameWidth();
    const int clientWidth = width() - 2 * frame;
    const int clientHeight = height() - 2 * frame;
    const TFunctionEditLayout layout
        = LayoutButtons(clientWidth + 2 * kDesignBorder, clientWidth, clientHeight + 2 * kDesignBorder,
                        d_->styleButton, d_->visibleButtons, d_->botonesGrandes, d_->shape);
    // The shade style is set on hidden buttons too, so they are ready if they are shown later.
    // raise keeps each visible button above the line edit's own children.
    for (int i = 0; i < 3; ++i) {
        TExtSpeedButton* button = d_->buttons[size_t(i)];
        const TVerbButtonPlacement& place = layout.buttons[size_t(i)];
        button->SetShadeStyle(d_->shadeStyle);
        if (place.visible) {
            button->setGeometry(place.rect.translated(frame, frame));
            button->SetShape(place.shape);
            button->SetOrientation(place.orientation);
            button->raise();
        }
        button->setVisible(place.visible);
    }
    setTextMargins(0, 0, clientWidth - layout.textRight, 0);
}

// The images are loaded for the screen's pixel ratio. Date kinds get a date image on the search
// button. This runs from Loaded, so changing TipoElemento afterwards does not change the glyphs.
void TFunctionEdit::LoadGlyphs()
{
    const qreal ratio = devicePixelRatioF();
    const bool date = d_->tipoElemento == TEFecha || d_->tipoElemento == TEFechaHora;
    SetGlyphSearch(LoadGlyph(date ? QStringLiteral("XDBN_DATE") : QStringLiteral("XDBN_SEARCH_15"), ratio));
    SetGlyphEdit(LoadGlyph(QStringLiteral("XDBN_EDIT_10"), ratio));
    SetGlyphAdd(LoadGlyph(QStringLiteral("XDBN_INSERT_10"), ratio));
}

void TFunctionEdit::UpdateButtonsEnabled()
{
    // A disabled edit disables its children whatever they say, so a button
    // is usable only while the edit is enabled and searches are allowed.
    for (TExtSpeedButton* button : d_->buttons)
        button->setEnabled(!d_->disableSearchs);
}

// The least height depends on both the application font and the edit's own font. It is recomputed
// in changeEvent whenever either the font or the style changes.
void TFunctionEdit::UpdateMinimumHeight()
{
    const int system = QFontMetrics(QApplication::font()).height();
    setMinimumHeight(FunctionEditMinimumHeight(system, fontMetrics().height(), kBorderHeight));
}

struct TComboFunctionEdit::TPrivate {
    QPointer<QComboBox> comboBox;
};

// Only the search button shows. Because the edit is read-only, the user can pick an item only
// through the verb, which keeps the value an item index.
TComboFunctionEdit::TComboFunctionEdit(QWidget* parent) : TFunctionEdit(parent), d_(std::make_unique<TPrivate>())
{
    SetVisibleButtons({bvSearch});
    SetTipoElemento(TECombo);
    SetReadOnly(true);
}

TComboFunctionEdit::~TComboFunctionEdit() = default;

QComboBox* TComboFunctionEdit::ComboBox() const
{
    return d_->comboBox;
}

// The value becomes the combo's current index as text; for example, "-1" when nothing is selected.
// The combo's current text then overwrites whatever OnGetText showed, since setText comes after
// SetValue.
void TComboFunctionEdit::SetComboBox(QComboBox* comboBox)
{
    d_->comboBox = comboBox;
    if (comboBox == nullptr)
        return;
    SetValue(QString::number(comboBox->currentIndex()));
    setText(comboBox->currentText());
}

// Focus is taken before the disable check, as in the base class.
void TComboFunctionEdit::ButtonClick(QObject* sender)
{
    SafeFocus(this);
    if (DisableSearchs())
        return;
    const int index = ButtonIndex(sender);
    if (index < 0)
        return;
    // The table lives for this click only; destroying it clears Dataset,
    // whatever the verb's handler does.
    TVlMemQuery table;
    TField& codigo = table.AddField(QStringLiteral("Codigo"), ftInteger);
    codigo.SetRequired(false);
    codigo.SetDisplayLabel(QStringLiteral("Codigo"));
    codigo.SetDisplayWidth(10);
    codigo.SetVisible(false);
    // For example, the item "Madrid\t28" becomes "Madrid". An item without a tab is kept whole,
    // because indexOf returns -1 and left(-1) returns the entire string.
    TField& nombre = table.AddField(QStringLiteral("Nombre"), ftString, 40);
    nombre.SetRequired(false);
    nombre.SetDisplayLabel(QStringLiteral("Nombre"));
    nombre.SetDisplayWidth(40);
    table.CreateDataSet();
    if (QComboBox* combo = d_->comboBox) {
        for (int i = 0; i < combo->count(); ++i) {
            // A look-up combo's item is "shown text TAB stored value".
            const QString item = combo->itemText(i);
            table.Append();
            codigo.SetAsInteger(i);
            nombre.SetAsString(item.left(item.indexOf(QLatin1Char('\t'))));
            table.Post();
        }
    }
    table.First();
    // A value that names no item (or is no number at all) leaves the table
    // on its first record.
    int code = 0;
    if (!IsBlank(Value()) && TryStrToInt(Value(), code))
        table.Locate(QStringLiteral("Codigo"), {TVariant(code)}, loCaseInsensitive);
    SetDataset(&table);

    // The handler's answer is taken as the chosen code, not as a shown text. It goes into the
    // value, and CommitText turns that value into the combo's selection.
    QString contenido = text();
    if (!RaiseVerb(index, contenido))
        return;
    // An answer equal to the shown text is no choice: the value stays the
    // item's index.
    if (text() == contenido)
        return;
    BeforeChange();
    SetValue(contenido);
    CommitText();
}

// With a combo set, OnValidate and OnSetText are skipped. A value that is not a number, or that
// lies outside the item range (for example "7" with 5 items), becomes -1 and clears the selection.
void TComboFunctionEdit::CommitText()
{
    QComboBox* combo = d_->comboBox;
    if (combo == nullptr) {
        TFunctionEdit::CommitText();
        return;
    }
    int index = -1;
    if (!TryStrToInt(Value(), index) || index < 0 || index >= combo->count())
        index = -1;
    combo->setCurrentIndex(index);
    const QPointer<TComboFunctionEdit> self(this);
    // Handlers of activated may destroy the edit or swap its combo. textActivated is emitted only
    // while the same combo is still attached. The shown text is then taken from whichever combo is
    // current.
    emit combo->activated(index);
    if (self && combo == d_->comboBox)
        emit combo->textActivated(combo->currentText());
    if (self && d_->comboBox != nullptr)
        setText(d_->comboBox->currentText());
}
