// The side navigator: a narrow panel with up, down and expand buttons that
// moves through whichever control it is bound to (a data grid, a string
// grid, a tree or a list), trying them in that order. Touch-screen windows
// put it beside their grid.
#pragma once

#include "framework/widgets/ExtPanel.h"
#include "framework/widgets/NotifyEvent.h"

#include <memory>

class QListWidget;
class QTreeView;
class TExtDBGrid;
class TExtSpeedButton;
class TExtStringGrid;

// The moves of the string grid and the list, apart from the widgets; each
// answers the new row or index, or the old one when there is no move.
int NavGridStringRowDown(int row, int rowCount);
int NavGridStringRowUp(int row, int fixedRows);
// `index` -1: nothing selected (Down then selects the first item).
int NavGridListDown(int index, int count);
int NavGridListUp(int index);

class TExtNavGrid : public TExtPanel {
    Q_OBJECT
public:
    explicit TExtNavGrid(QWidget* parent = nullptr);
    ~TExtNavGrid() override;

    // Bound controls, not owned; each cleared when its control is destroyed.
    TExtDBGrid* DBGrid() const;
    void SetDBGrid(TExtDBGrid* grid);
    TExtStringGrid* StringGrid() const;
    void SetStringGrid(TExtStringGrid* grid);
    QTreeView* TreeView() const;
    void SetTreeView(QTreeView* tree);
    QListWidget* ListBox() const;
    void SetListBox(QListWidget* list);

    // The expand button is shown; the top panel then holds two rows.
    bool ExpandirVisible() const;
    void SetExpandirVisible(bool value);

    // Each replaces its button's own action.
    const TNotifyEvent& OnBotonArribaClick() const;
    void SetOnBotonArribaClick(TNotifyEvent handler);
    const TNotifyEvent& OnBotonAbajoClick() const;
    void SetOnBotonAbajoClick(TNotifyEvent handler);
    const TNotifyEvent& OnBotonExpandirClick() const;
    void SetOnBotonExpandirClick(TNotifyEvent handler);

    TExtPanelAjustable* PanelArriba() const;
    TExtPanelAjustable* PanelAbajo() const;
    TExtSpeedButton* BotonArriba() const;
    TExtSpeedButton* BotonAbajo() const;
    TExtSpeedButton* BotonExpandir() const;

    // The buttons' own actions.
    void MoveDown();
    void MoveUp();
    void Expand();

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
