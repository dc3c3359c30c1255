/*
 * Builds the side navigator: a top panel holding an expand button (hidden at first) above the up
 * button, and a bottom panel holding the down button, every button 38 by 41 pixels. A click runs
 * the handler the owner set for that button, or else MoveUp, MoveDown or Expand. A move goes to
 * the first bound control that can take it: the data grid when its dataset is active, then the
 * string grid, then a tree with root rows, then the list. Bound controls are held through
 * QPointer, so a destroyed control reads as null. The free row functions hold the string grid and
 * list arithmetic apart from the widgets.
 */
#include "navigation/ExtNavGrid.h"

#include "framework/widgets/ControlAlign.h"
#include "framework/widgets/ExtButt.h"
#include "navigation/ExtGrids.h"
#include "navigation/StrGrids.h"
#include "resources/Glyphs.h"

#include <QListWidget>
#include <QPointer>
#include <QTreeView>

// The last row is rowCount - 1. With 5 rows, row 2 gives 3, and row 4 stays 4.
int NavGridStringRowDown(int row, int rowCount)
{
    return row < rowCount - 1 ? row + 1 : row;
}

// It never steps into the fixed rows or below row 0. With 1 fixed row, row 3 gives 2, and row 1
// stays 1.
int NavGridStringRowUp(int row, int fixedRows)
{
    return row > fixedRows && row > 0 ? row - 1 : row;
}

// Index -1 with 3 items gives 0, so Down from no selection picks the first item. With 0 items, -1
// stays -1 because 0 < 0 fails.
int NavGridListDown(int index, int count)
{
    return index + 1 < count ? index + 1 : index;
}

// Both -1 and 0 stay as they are.
int NavGridListUp(int index)
{
    return index > 0 ? index - 1 : index;
}

namespace {

// The panels are given the same size, so one row of a panel fits one button.
constexpr int kButtonWidth = 38;
constexpr int kButtonHeight = 41;

// With NoFocus, a button never takes keyboard focus, so focus stays on the control being
// navigated.
TExtSpeedButton* NewButton(QWidget* parent, const char* glyph)
{
    auto* button = new TExtSpeedButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->SetGlyph(LoadGlyph(QLatin1String(glyph)));
    button->SetNumGlyphs(2);
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

// The panel has no outer bevel and is docked to the given edge of the parent.
TExtPanelAjustable* NewPanel(QWidget* parent, TAlign align)
{
    auto* panel = new TExtPanelAjustable(parent);
    panel->SetBevelOuter(bvNone);
    panel->resize(kButtonWidth, kButtonHeight);
    SetControlAlign(panel, align);
    return panel;
}

// Down or up in a tree: from no selection the first node is selected first,
// then the move is made from it.
void MoveInTree(QTreeView& tree, bool down)
{
    // A tree with no model or no root rows is left alone.
    QAbstractItemModel* model = tree.model();
    if (!model || model->rowCount(tree.rootIndex()) == 0)
        return;
    QModelIndex current = tree.currentIndex();
    if (!current.isValid()) {
        current = model->index(0, 0, tree.rootIndex());
        tree.setCurrentIndex(current);
    }
    // indexBelow and indexAbove follow expanded nodes only. At the last or first visible node the
    // result is invalid, and the selection stays put.
    const QModelIndex next = down ? tree.indexBelow(current) : tree.indexAbove(current);
    if (next.isValid())
        tree.setCurrentIndex(next);
}

} // namespace

// The bound controls are QPointers and become null when their control dies. The panels and buttons
// are children of the navigator, so they stay plain pointers.
struct TExtNavGrid::TPrivate {
    QPointer<TExtDBGrid> dbGrid;
    QPointer<TExtStringGrid> stringGrid;
    QPointer<QTreeView> treeView;
    QPointer<QListWidget> listBox;
    TExtPanelAjustable* panelArriba = nullptr;
    TExtPanelAjustable* panelAbajo = nullptr;
    TExtSpeedButton* expandir = nullptr;
    TExtSpeedButton* arriba = nullptr;
    TExtSpeedButton* abajo = nullptr;
    TNotifyEvent onArriba, onAbajo, onExpandir;
};

// The panels and all three buttons must exist before SetExpandirVisible(false), which uses them to
// shrink the top panel to one row of 41 pixels.
TExtNavGrid::TExtNavGrid(QWidget* parent) : TExtPanel(parent), d_(std::make_unique<TPrivate>())
{
    resize(47, 91);
    SetBevelOuter(bvLowered);
    SetOpaco(true);
    SetCaption(QString());

    d_->panelArriba = NewPanel(this, alTop);
    d_->panelArriba->SetNumFilas(2);
    d_->expandir = NewButton(d_->panelArriba, "XDBN_INSERT");
    d_->expandir->hide();
    d_->arriba = NewButton(d_->panelArriba, "XDBN_UP");
    d_->panelAbajo = NewPanel(this, alBottom);
    d_->abajo = NewButton(d_->panelAbajo, "XDBN_DOWN");
    SetExpandirVisible(false);

    // An owner handler replaces the built-in move; it does not run before it.
    d_->arriba->SetOnClick([this](QObject*) {
        if (d_->onArriba)
            d_->onArriba(this);
        else
            MoveUp();
    });
    d_->abajo->SetOnClick([this](QObject*) {
        if (d_->onAbajo)
            d_->onAbajo(this);
        else
            MoveDown();
    });
    d_->expandir->SetOnClick([this](QObject*) {
        if (d_->onExpandir)
            d_->onExpandir(this);
        else
            Expand();
    });
}

TExtNavGrid::~TExtNavGrid() = default;

TExtDBGrid* TExtNavGrid::DBGrid() const
{
    return d_->dbGrid;
}

void TExtNavGrid::SetDBGrid(TExtDBGrid* grid)
{
    d_->dbGrid = grid;
}

TExtStringGrid* TExtNavGrid::StringGrid() const
{
    return d_->stringGrid;
}

void TExtNavGrid::SetStringGrid(TExtStringGrid* grid)
{
    d_->stringGrid = grid;
}

QTreeView* TExtNavGrid::TreeView() const
{
    return d_->treeView;
}

void TExtNavGrid::SetTreeView(QTreeView* tree)
{
    d_->treeView = tree;
}

QListWidget* TExtNavGrid::ListBox() const
{
    return d_->listBox;
}

void TExtNavGrid::SetListBox(QListWidget* list)
{
    d_->listBox = list;
}

bool TExtNavGrid::ExpandirVisible() const
{
    // isHidden reports the explicit setting even while the navigator itself is not shown, where
    // isVisible would answer false.
    return !d_->expandir->isHidden();
}

void TExtNavGrid::SetExpandirVisible(bool value)
{
    // The top panel becomes 2 x 41 = 82 pixels high with the expand button and 41 without it;
    // Ajustar then rearranges its rows.
    d_->expandir->setVisible(value);
    d_->panelArriba->SetNumFilas(value ? 2 : 1);
    d_->panelArriba->resize(d_->panelArriba->width(), value ? 2 * kButtonHeight : kButtonHeight);
    d_->panelArriba->Ajustar();
}

const TNotifyEvent& TExtNavGrid::OnBotonArribaClick() const
{
    return d_->onArriba;
}

void TExtNavGrid::SetOnBotonArribaClick(TNotifyEvent handler)
{
    d_->onArriba = std::move(handler);
}

const TNotifyEvent& TExtNavGrid::OnBotonAbajoClick() const
{
    return d_->onAbajo;
}

void TExtNavGrid::SetOnBotonAbajoClick(TNotifyEvent handler)
{
    d_->onAbajo = std::move(handler);
}

const TNotifyEvent& TExtNavGrid::OnBotonExpandirClick() const
{
    return d_->onExpandir;
}

void TExtNavGrid::SetOnBotonExpandirClick(TNotifyEvent handler)
{
    d_->onExpandir = std::move(handler);
}

TExtPanelAjustable* TExtNavGrid::PanelArriba() const
{
    return d_->panelArriba;
}

TExtPanelAjustable* TExtNavGrid::PanelAbajo() const
{
    return d_->panelAbajo;
}

TExtSpeedButton* TExtNavGrid::BotonArriba() const
{
    return d_->arriba;
}

TExtSpeedButton* TExtNavGrid::BotonAbajo() const
{
    return d_->abajo;
}

TExtSpeedButton* TExtNavGrid::BotonExpandir() const
{
    return d_->expandir;
}

// The first bound control the move applies to takes it; a string grid at
// its last row lets the tree or the list have it.
void TExtNavGrid::MoveDown()
{
    // The dataset must be active. A Next at the end of the data still returns here and never falls
    // through to the other controls.
    if (TExtDBGrid* grid = d_->dbGrid; grid && grid->DataSet() && grid->DataSet()->Active()) {
        grid->DataSet()->Next();
        return;
    }
    // A string grid at its last row falls through to the tree or the list. The column is raised to
    // at least FixedCols, so the current cell never lands in a fixed column.
    if (TExtStringGrid* grid = d_->stringGrid; grid && grid->Row() < grid->RowCount() - 1) {
        grid->SetCurrentCell(qMax(grid->Col(), grid->FixedCols()), NavGridStringRowDown(grid->Row(), grid->RowCount()));
        return;
    }
    // A tree without a model or without root rows falls through to the list.
    if (QTreeView* tree = d_->treeView; tree && tree->model() && tree->model()->rowCount(tree->rootIndex()) > 0) {
        MoveInTree(*tree, true);
        return;
    }
    // When the list is already at its last item the index does not change, so setCurrentRow is not
    // called.
    if (QListWidget* list = d_->listBox) {
        const int index = NavGridListDown(list->currentRow(), list->count());
        if (index != list->currentRow())
            list->setCurrentRow(index);
    }
}

void TExtNavGrid::MoveUp()
{
    // MoveUp tries the controls in the same order as MoveDown.
    if (TExtDBGrid* grid = d_->dbGrid; grid && grid->DataSet() && grid->DataSet()->Active()) {
        grid->DataSet()->Prior();
        return;
    }
    // The string grid takes the move only when the row would change. At the first row below the
    // fixed rows it falls through. Unlike MoveDown, the column is not raised to FixedCols here.
    if (TExtStringGrid* grid = d_->stringGrid;
        grid && NavGridStringRowUp(grid->Row(), grid->FixedRows()) != grid->Row()) {
        grid->SetCurrentCell(grid->Col(), NavGridStringRowUp(grid->Row(), grid->FixedRows()));
        return;
    }
    if (QTreeView* tree = d_->treeView; tree && tree->model() && tree->model()->rowCount(tree->rootIndex()) > 0) {
        MoveInTree(*tree, false);
        return;
    }
    // A list with no selection (-1) or at row 0 is left alone.
    if (QListWidget* list = d_->listBox; list && list->currentRow() > 0)
        list->setCurrentRow(NavGridListUp(list->currentRow()));
}

// One level only: the selected node's children show or hide.
void TExtNavGrid::Expand()
{
    // A missing tree or model, no selection, or a leaf node does nothing.
    QTreeView* tree = d_->treeView;
    if (!tree || !tree->model())
        return;
    const QModelIndex current = tree->currentIndex();
    if (!current.isValid() || !tree->model()->hasChildren(current))
        return;
    tree->setExpanded(current, !tree->isExpanded(current));
}
