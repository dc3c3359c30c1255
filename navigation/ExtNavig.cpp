// The navigator keeps no record state of its own: every data event asks the
// dataset for Bof, Eof, CanModify and the editing state and recomputes the
// enabled set. Force-post mode has two states, normal and editing; entering
// editing saves the visible set and the button width, leaving it restores
// them, whatever the dataset allows by then, so the row is never stuck on
// Post and Cancel.
#include "navigation/ExtNavig.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/MessageDialogs.h"
#include "navigation/ExtGrids.h"
#include "navigation/FunctionEdit.h"
#include "resources/Glyphs.h"
#include "resources/StringTable.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <array>
#include <optional>

namespace {

// The glyph names follow the order of the action buttons. Each glyph loads as XDBN_ plus its name,
// and the array is sized by kNavActionButtonCount.
const char* const kGlyphNames[kNavActionButtonCount] = {"FIRST", "PRIOR", "NEXT", "LAST", "INSERT", "DELETE", "EDIT",
    "POST", "CANCEL", "REFRESH", "SEARCH"};

// Callers loop over plain ints; this turns each one into the button enum used for indexing and
// sets.
TExtNavigateBtn ButtonAt(int index)
{
    return TExtNavigateBtn(index);
}

} // namespace

// Data link events to the navigator.
class TNavDataLink : public TDataLink {
public:
    // The link is a member of the navigator's private data, so the referenced navigator outlives
    // it.
    explicit TNavDataLink(TExtDBNavigator& navigator) : navigator_(navigator) {}
    // The destructor sets this before unbinding the source, so callbacks fired by that unbinding
    // never reach a navigator that is being torn down.
    bool destroying = false;

protected:
    // Activation goes through EditingChanged as well, so a source that closes mid-edit also leaves
    // force-post mode before the enabled set is recomputed.
    void ActiveChanged() override
    {
        if (!destroying)
            navigator_.EditingChanged();
    }
    void DataSetChanged() override
    {
        if (!destroying)
            navigator_.UpdateEnabling();
    }
    void EditingChanged() override
    {
        if (!destroying)
            navigator_.EditingChanged();
    }

private:
    TExtDBNavigator& navigator_;
};

struct TExtDBNavigator::TPrivate {
    explicit TPrivate(TExtDBNavigator& navigator) : link(navigator) {}

    TNavDataLink link;
    // Indexed by TExtNavigateBtn. The first kNavActionButtonCount entries are the action buttons
    // with glyphs; the rest are user buttons without a glyph or hint text.
    std::array<TExtNavButton*, kNavButtonCount> buttons{};
    TExtButtonSet visible = kDefaultVisibleButtons;
    // The set most recently answered by EnabledButtons. The Space key reads it as well as the
    // buttons themselves.
    TExtButtonSet enabled;
    // Force-post mode while editing: the set to restore and the width the
    // fixed user buttons keep.
    std::optional<TExtButtonSet> savedVisible;
    // The button width taken when force-post mode started; it is passed to the layout only while
    // savedVisible holds a set.
    int keptWidth = 0;
    int minButtonWidth = kNavDefaultMinButtonWidth;
    int buttonWidth = 0;
    bool flat = true;
    bool confirmDelete = true;
    bool autoAppend = false;
    bool forcePost = false;
    bool readOnly = false;
    bool moveDataSet = false;
    bool mainNavigator = false;
    TTipoElemento tipoElemento = TECombo;
    QStringList customHints;
    QString hintArray;
    TNavClickEvent beforeAction;
    TNavClickEvent onClick;
    TProcExecuteVerb onSearch;
    // The index of the button that draws the dotted focus frame while the navigator has focus.
    int focused = 0;
    // Stops the re-entry LayOut -> resize -> resizeEvent -> LayOut.
    bool layingOut = false;
};

// ---------------------------------------------------------------- button

TExtNavButton::TExtNavButton(TExtDBNavigator* navigator, TExtNavigateBtn index)
    : TExtTimerButton(navigator), navigator_(navigator), index_(index)
{
}

void TExtNavButton::mousePressEvent(QMouseEvent* event)
{
    // The focused button and the navigator's focus are set before the timer button handles the
    // press.
    navigator_->ButtonPressed(index_);
    TExtTimerButton::mousePressEvent(event);
}

void TExtNavButton::paintEvent(QPaintEvent* event)
{
    TExtTimerButton::paintEvent(event);
    if (!navigator_->hasFocus() || navigator_->FocusedButton() != index_)
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    // The frame sits 3 pixels inside the button and moves 1 pixel while the button is down, so it
    // follows the sunken face.
    QRect frame = rect().adjusted(3, 3, -4, -4);
    if (isDown())
        frame.translate(1, 1);
    painter.drawRect(frame);
}

// ---------------------------------------------------------------- navigator

TExtDBNavigator::TExtDBNavigator(QWidget* parent) : TExtPanel(parent), d_(std::make_unique<TPrivate>(*this))
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    // The navigator does not take focus by default; SetTabStop turns on tab focus.
    setFocusPolicy(Qt::NoFocus);
    resize(kNavDefaultWidth, kNavDefaultHeight);
    for (int i = 0; i < kNavButtonCount; ++i) {
        auto* button = new TExtNavButton(this, ButtonAt(i));
        d_->buttons[i] = button;
        button->resize(kNavDefaultMinButtonWidth, kNavDefaultHeight);
        button->SetFlat(d_->flat);
        // Only action buttons get a glyph and a shortcut setting name; user buttons stay blank.
        if (i < kNavActionButtonCount) {
            button->SetGlyph(LoadGlyph(QStringLiteral("XDBN_") + QLatin1String(kGlyphNames[i])));
            button->SetNumGlyphs(2);
            button->SetConfigSortCut(NavigatorShortCutName(ButtonAt(i)));
        }
        // Prior and Next keep firing while held down.
        if (i == nbPrior || i == nbNext)
            button->SetOptions(button->Options() | tbAllowTimer);
        button->SetOnClick([this, i](QObject*) { BtnClick(ButtonAt(i)); });
    }
    // The layout runs first so the buttons have their geometry; the enabled set is computed last,
    // from the link's current state.
    LayOut();
    UpdateHints();
    UpdateEnabling();
}

TExtDBNavigator::~TExtDBNavigator()
{
    // The link is flagged before it is unbound, so SetDataSource(nullptr) does not call back into
    // the navigator.
    d_->link.destroying = true;
    d_->link.SetDataSource(nullptr);
}

TDataSource* TExtDBNavigator::DataSource() const
{
    return d_->link.DataSource();
}

void TExtDBNavigator::SetDataSource(TDataSource* source)
{
    if (source == d_->link.DataSource())
        return;
    d_->link.SetDataSource(source);
    // A new source may not be in edit state, so force-post mode is left if needed and the enabled
    // set is refreshed.
    EditingChanged();
}

TExtButtonSet TExtDBNavigator::VisibleButtons() const
{
    return d_->visible;
}

void TExtDBNavigator::SetVisibleButtons(TExtButtonSet value)
{
    // While force-post mode holds the set aside, the new set is the one
    // that editing's end brings back.
    if (d_->savedVisible) {
        d_->savedVisible = value;
        // The shown set stays the force-post one until editing ends.
        value = ForcePostButtons(value);
    }
    if (value == d_->visible)
        return;
    d_->visible = value;
    LayOut();
}

bool TExtDBNavigator::Flat() const
{
    return d_->flat;
}

void TExtDBNavigator::SetFlat(bool value)
{
    if (value == d_->flat)
        return;
    d_->flat = value;
    for (TExtNavButton* button : d_->buttons)
        button->SetFlat(value);
}

QStringList TExtDBNavigator::DefaultHints()
{
    QStringList hints;
    // The hint string ids run one after another from sidNavFirst, in button order; user buttons
    // get an empty hint.
    for (int i = 0; i < kNavButtonCount; ++i)
        hints << (i < kNavActionButtonCount ? LoadStr(quint16(sidNavFirst + i)) : QString());
    return hints;
}

QStringList TExtDBNavigator::Hints() const
{
    const QStringList defaults = DefaultHints();
    QStringList hints;
    for (int i = 0; i < kNavButtonCount; ++i)
        hints << NavigatorHint(defaults, d_->customHints, i);
    return hints;
}

void TExtDBNavigator::SetHints(const QStringList& value)
{
    // A list equal to the defaults is stored as empty, so the hints keep following the string
    // table. Entries past kNavButtonCount are dropped.
    d_->customHints = value == DefaultHints() ? QStringList() : value.mid(0, kNavButtonCount);
    UpdateHints();
}

QString TExtDBNavigator::HintArray() const
{
    return d_->hintArray;
}

void TExtDBNavigator::SetHintArray(const QString& value)
{
    // The text is kept even when it does not parse; only a list that parses replaces the hints.
    d_->hintArray = value;
    if (const std::optional<QStringList> hints = ParseHintArray(value))
        SetHints(*hints);
}

bool TExtDBNavigator::ConfirmDelete() const
{
    return d_->confirmDelete;
}

void TExtDBNavigator::SetConfirmDelete(bool value)
{
    d_->confirmDelete = value;
}

bool TExtDBNavigator::XAutoAppend() const
{
    return d_->autoAppend;
}

void TExtDBNavigator::SetXAutoAppend(bool value)
{
    d_->autoAppend = value;
}

bool TExtDBNavigator::XForcePost() const
{
    return d_->forcePost;
}

void TExtDBNavigator::SetXForcePost(bool value)
{
    // Changing this does not touch an edit already under way; it takes effect at the next
    // EditingChanged.
    d_->forcePost = value;
}

bool TExtDBNavigator::XReadOnly() const
{
    return d_->readOnly;
}

void TExtDBNavigator::SetXReadOnly(bool value)
{
    if (value == d_->readOnly)
        return;
    d_->readOnly = value;
    UpdateEnabling();
}

TTipoElemento TExtDBNavigator::TipoElemento() const
{
    return d_->tipoElemento;
}

void TExtDBNavigator::SetTipoElemento(TTipoElemento value)
{
    d_->tipoElemento = value;
}

bool TExtDBNavigator::MoveDataSet() const
{
    return d_->moveDataSet;
}

void TExtDBNavigator::SetMoveDataSet(bool value)
{
    d_->moveDataSet = value;
}

bool TExtDBNavigator::MainNavigator() const
{
    return d_->mainNavigator;
}

void TExtDBNavigator::SetMainNavigator(bool value)
{
    d_->mainNavigator = value;
}

bool TExtDBNavigator::TabStop() const
{
    return (focusPolicy() & Qt::TabFocus) != 0;
}

void TExtDBNavigator::SetTabStop(bool value)
{
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

const TNavClickEvent& TExtDBNavigator::BeforeAction() const
{
    return d_->beforeAction;
}

void TExtDBNavigator::SetBeforeAction(TNavClickEvent handler)
{
    d_->beforeAction = std::move(handler);
}

const TNavClickEvent& TExtDBNavigator::OnClick() const
{
    return d_->onClick;
}

void TExtDBNavigator::SetOnClick(TNavClickEvent handler)
{
    d_->onClick = std::move(handler);
}

const TProcExecuteVerb& TExtDBNavigator::OnSearch() const
{
    return d_->onSearch;
}

void TExtDBNavigator::SetOnSearch(TProcExecuteVerb handler)
{
    d_->onSearch = std::move(handler);
}

int TExtDBNavigator::MinButtonWidth() const
{
    return d_->minButtonWidth;
}

void TExtDBNavigator::SetMinButtonWidth(int value)
{
    // A negative width becomes 0.
    value = std::max(0, value);
    if (value == d_->minButtonWidth)
        return;
    d_->minButtonWidth = value;
    LayOut();
}

int TExtDBNavigator::VisibleButtonCount() const
{
    return d_->visible.Count();
}

int TExtDBNavigator::ButtonWidth() const
{
    return d_->buttonWidth;
}

TExtNavButton* TExtDBNavigator::Button(TExtNavigateBtn button) const
{
    return d_->buttons[button];
}

TExtNavigateBtn TExtDBNavigator::FocusedButton() const
{
    return ButtonAt(d_->focused);
}

void TExtDBNavigator::BtnClick(TExtNavigateBtn button)
{
    // The handlers, the message box and the dataset calls can run code that destroys the
    // navigator, so self is checked after each of them.
    QPointer<TExtDBNavigator> self(this);
    TDataSource* source = DataSource();
    // With no source or an inactive one, no action runs, but onClick is still called.
    if (source != nullptr && source->State() != dsInactive) {
        if (d_->beforeAction) {
            d_->beforeAction(this, button);
            if (!self)
                return;
        }
        // The handler may have unbound or closed the dataset.
        TDataSet* ds = d_->link.DataSet();
        if (ds != nullptr && ds->Active()) {
            switch (button) {
            case nbFirst: ds->First(); break;
            case nbPrior: ds->Prior(); break;
            case nbNext: ds->Next(); break;
            case nbLast: ds->Last(); break;
            case nbInsert:
                // Append adds the new record at the end; Insert adds it at the current record.
                if (d_->autoAppend)
                    ds->Append();
                else
                    ds->Insert();
                break;
            case nbDelete:
                // The confirmation box runs its own event loop, so the navigator may be gone when
                // it returns.
                if (!d_->confirmDelete
                    || MessageDialog(QStringLiteral("¿Desea eliminar el registro?"), mtConfirmation, mbOK | mbCancel, 0)
                        == mrOk) {
                    if (self)
                        ds->Delete();
                }
                break;
            case nbEdit: ds->Edit(); break;
            case nbPost: ds->Post(); break;
            case nbCancel: ds->Cancel(); break;
            case nbRefresh: ds->Refresh(); break;
            case nbSearch:
                if (d_->onSearch) {
                    // The search starts with empty text. The dataset is handed over only when
                    // MoveDataSet is set, and touch mode is read from the window's form.
                    QString text;
                    const auto* form = qobject_cast<const TExtForm*>(window());
                    d_->onSearch(this, d_->tipoElemento, bvSearch, text, d_->moveDataSet ? ds : nullptr,
                        form != nullptr && form->TouchMode(), IsOnModalForm(this));
                }
                break;
            default: break;
            }
        }
    }
    // onClick runs after the action, or in its place when there was no active source.
    if (self && d_->onClick)
        d_->onClick(this, button);
}

void TExtDBNavigator::Loaded()
{
    TExtPanel::Loaded();
    // After loading from a layout, the minimum button width is worked out again from the stored
    // width and the visible set, before the layout runs.
    d_->minButtonWidth = LoadingMinButtonWidth(width(), d_->visible, d_->minButtonWidth);
    LayOut();
    UpdateHints();
    UpdateEnabling();
}

QSize TExtDBNavigator::sizeHint() const
{
    TNavLayoutInput input;
    // A width of 0 makes the layout answer the width the buttons need, not a width it has to fill.
    input.Width = 0;
    input.Height = kNavDefaultHeight;
    input.Visible = d_->visible;
    input.MinButtonWidth = d_->minButtonWidth;
    input.KeptWidth = d_->savedVisible ? d_->keptWidth : 0;
    return QSize(LayOutNavigator(input).Width, kNavDefaultHeight);
}

void TExtDBNavigator::resizeEvent(QResizeEvent* event)
{
    TExtPanel::resizeEvent(event);
    LayOut();
}

void TExtDBNavigator::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Left and Right move the focus frame among the visible buttons.
    case Qt::Key_Left: SetFocusedButton(NextFocusButton(d_->visible, d_->focused, -1)); break;
    case Qt::Key_Right: SetFocusedButton(NextFocusButton(d_->visible, d_->focused, 1)); break;
    case Qt::Key_Space:
        // Space clicks only when SpaceButton answers a button for the focused index.
        if (const std::optional<TExtNavigateBtn> button = SpaceButton(d_->visible, d_->enabled, d_->focused))
            Guarded([&] { d_->buttons[*button]->Click(); });
        break;
    // Other keys go to the panel and are not accepted here.
    default: TExtPanel::keyPressEvent(event); return;
    }
    event->accept();
}

void TExtDBNavigator::focusInEvent(QFocusEvent* event)
{
    TExtPanel::focusInEvent(event);
    // The focused button is repainted so its dotted frame appears or goes.
    d_->buttons[d_->focused]->update();
}

void TExtDBNavigator::focusOutEvent(QFocusEvent* event)
{
    TExtPanel::focusOutEvent(event);
    d_->buttons[d_->focused]->update();
}

void TExtDBNavigator::changeEvent(QEvent* event)
{
    TExtPanel::changeEvent(event);
    // Disabling the navigator disables its buttons through EnabledButtons.
    if (event->type() == QEvent::EnabledChange)
        UpdateEnabling();
}

void TExtDBNavigator::LayOut()
{
    if (d_->layingOut)
        return;
    TNavLayoutInput input;
    input.Width = width();
    input.Height = height();
    input.Visible = d_->visible;
    input.MinButtonWidth = d_->minButtonWidth;
    // KeptWidth is non-zero only during force-post mode.
    input.KeptWidth = d_->savedVisible ? d_->keptWidth : 0;
    const TNavLayout layout = LayOutNavigator(input);
    d_->buttonWidth = layout.ButtonWidth;
    for (int i = 0; i < kNavButtonCount; ++i) {
        d_->buttons[i]->setGeometry(layout.Rects[i]);
        d_->buttons[i]->setVisible(d_->visible.Contains(ButtonAt(i)));
    }
    // When the focused button has been hidden, focus moves to the next visible button.
    if (!d_->visible.Contains(ButtonAt(d_->focused)))
        SetFocusedButton(NextFocusButton(d_->visible, d_->focused, 1));
    if (layout.Width != width() || layout.Height != height()) {
        d_->layingOut = true;
        // The flag keeps the resulting resizeEvent from laying out a second time.
        resize(layout.Width, layout.Height);
        d_->layingOut = false;
    }
}

void TExtDBNavigator::UpdateHints()
{
    const QStringList hints = Hints();
    for (int i = 0; i < kNavButtonCount; ++i) {
        // The hint is both the tooltip and the accessible name.
        d_->buttons[i]->setToolTip(hints[i]);
        d_->buttons[i]->setAccessibleName(hints[i]);
    }
}

void TExtDBNavigator::UpdateEnabling()
{
    TNavDataState state;
    state.NavigatorEnabled = isEnabled();
    state.LinkActive = d_->link.Active();
    state.ReadOnly = d_->readOnly;
    // With an inactive link or no dataset, the modify, position and editing fields keep their
    // defaults.
    if (TDataSet* ds = d_->link.DataSet(); state.LinkActive && ds != nullptr) {
        state.CanModify = ds->CanModify();
        state.Bof = ds->Bof();
        state.Eof = ds->Eof();
        state.Editing = d_->link.Editing();
    }
    d_->enabled = EnabledButtons(state);
    for (int i = 0; i < kNavButtonCount; ++i)
        d_->buttons[i]->setEnabled(d_->enabled.Contains(ButtonAt(i)));
}

void TExtDBNavigator::EditingChanged()
{
    const TDataSet* ds = d_->link.DataSet();
    const bool editing = d_->link.Active() && d_->link.Editing();
    // Entry happens once per edit: only with force-post on, no set already saved, and a dataset
    // that can be modified.
    if (editing && d_->forcePost && !d_->savedVisible && ds != nullptr && ds->CanModify()) {
        d_->savedVisible = d_->visible;
        d_->keptWidth = d_->buttonWidth;
        d_->visible = ForcePostButtons(d_->visible);
        LayOut();
    } else if (!editing && d_->savedVisible) {
        d_->visible = *d_->savedVisible;
        d_->savedVisible.reset();
        d_->keptWidth = 0;
        LayOut();
    }
    UpdateEnabling();
}

void TExtDBNavigator::ButtonPressed(TExtNavigateBtn button)
{
    SetFocusedButton(button);
    // Pressing a button takes focus only when the navigator is a tab stop.
    if (TabStop() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TExtDBNavigator::SetFocusedButton(int index)
{
    // An index out of range, or equal to the current one, changes nothing and repaints nothing.
    if (index < 0 || index >= kNavButtonCount || index == d_->focused)
        return;
    const int old = d_->focused;
    d_->focused = index;
    d_->buttons[old]->update();
    d_->buttons[index]->update();
}

// ---------------------------------------------------------------- shortcuts

bool DispatchConfiguredShortCut(const TAppConfiguration* config, QWidget* form, TShortCut key)
{
    if (config == nullptr || form == nullptr || key == 0)
        return false;
    TExtDBNavigator* main = nullptr;
    // The first navigator in child order marked as main is the one used.
    for (TExtDBNavigator* navigator : form->findChildren<TExtDBNavigator*>()) {
        if (navigator->MainNavigator()) {
            main = navigator;
            break;
        }
    }
    TShortCutTargets targets;
    if (main != nullptr) {
        for (int i = 0; i < kNavActionButtonCount; ++i) {
            const TExtNavButton* button = main->Button(ButtonAt(i));
            // Only action buttons that are both visible and enabled can take a shortcut.
            if (button->isVisible() && button->isEnabled())
                targets.MainNavigatorButtons.Include(ButtonAt(i));
        }
    }
    TFunctionEdit* edit = nullptr;
    TExtDBGrid* grid = nullptr;
    // The walk climbs from the focused widget up to the form, stopping at the first function edit
    // or data grid.
    for (QWidget* w = form->focusWidget(); w != nullptr && edit == nullptr && grid == nullptr; w = w->parentWidget()) {
        edit = qobject_cast<TFunctionEdit*>(w);
        grid = qobject_cast<TExtDBGrid*>(w);
        if (w == form)
            break;
    }
    targets.FocusedTakesVerbs = edit != nullptr || grid != nullptr;

    const TShortCutAction action = ResolveShortCut(config, key, targets);
    switch (action.Kind) {
    // BtnClick runs exactly as a click would, with beforeAction and onClick.
    case TShortCutAction::NavigatorButton: main->BtnClick(action.Button); return true;
    case TShortCutAction::EditVerb:
        // A data grid runs the verb itself. A function edit clicks its verb button, if it has one,
        // and the key counts as handled either way.
        if (grid != nullptr)
            grid->RunVerb(action.Verb);
        else if (TExtSpeedButton* button = edit->Button(action.Verb))
            button->Click();
        return true;
    case TShortCutAction::ConfiguredButton:
        // The first speed button whose setting name matches, ignoring case, is clicked; if none
        // matches, the key is not handled.
        for (TExtSpeedButton* button : form->findChildren<TExtSpeedButton*>()) {
            if (button->ConfigSortCut().compare(action.SettingName, Qt::CaseInsensitive) == 0) {
                button->Click();
                return true;
            }
        }
        return false;
    case TShortCutAction::None: break;
    }
    return false;
}
