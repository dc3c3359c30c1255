/*
 * Builds grid, side-navigator and lookup-combo samples for the screenshot tool. NewVariablesGrid
 * fills a two-column grid of names and values used by both the plain grid and the grid
 * side-navigator sample, and a further side navigator is bound to a tree. The combo samples start
 * from TypeComboForm. ShowListUnder reproduces the open drop-down by grabbing its popup window
 * into a label placed under the combo.
 */
#include "tools/screenshot/StringGridWindows.h"

#include "framework/widgets/ExtForm.h"
#include "navigation/ExtNavGrid.h"
#include "navigation/ExtWwDbCombo.h"
#include "navigation/StrGrids.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace {

TExtStringGrid* NewVariablesGrid(QWidget* parent)
{
    const char* const rows[][2] = {{"Cliente", "1043"}, {"Nombre", "Begoña Ibáñez"}, {"Importe", "1.234,50"},
        {"Fecha", "12/03/2026"}, {"Urgente", "Verdadero"}, {"Notas", ""}, {"Tecnico", "Lucía Vidal"}};
    auto* grid = new TExtStringGrid(parent);
    // With no fixed columns, two columns, and one header row plus seven data rows, the grid has
    // eight rows.
    grid->SetFixedCols(0);
    grid->SetColCount(2);
    grid->SetRowCount(1 + int(std::size(rows)));
    grid->SetDefaultRowHeight(20);
    // Cells are addressed column first, then row, so row 0 holds the headers and rows 1 to 7 the
    // pairs.
    grid->SetCells(0, 0, QStringLiteral("Variable"));
    grid->SetCells(1, 0, QStringLiteral("Valor"));
    grid->SetObjects(0, 0, kReadOnlyColumn);
    grid->SetReadOnlyColor(QColor(255, 251, 224));
    grid->SetColWidths(0, 110);
    // The first column is fixed at 110 and the last stretches, so the value column fills the rest
    // of the width.
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        grid->SetCells(0, i + 1, QString::fromUtf8(rows[i][0]));
        grid->SetCells(1, i + 1, QString::fromUtf8(rows[i][1]));
    }
    // Column 1, row 2 is the value beside the second variable name.
    grid->SetCurrentCell(1, 2);
    return grid;
}

} // namespace

std::unique_ptr<QWidget> CreateStringGridSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Rejilla de textos"));
    form->resize(370, 245);
    TExtStringGrid* grid = NewVariablesGrid(form.get());
    grid->setGeometry(8, 8, 354, 229);
    // Focus is set on the next pass of the event loop, with the grid as context so nothing runs if
    // it is gone.
    QTimer::singleShot(0, grid, [grid] { grid->setFocus(); });
    return form;
}

std::unique_ptr<QWidget> CreateSideNavigatorSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Navegador lateral"));
    form->resize(370, 245);
    TExtStringGrid* grid = NewVariablesGrid(form.get());
    // The grid is narrowed from 354 to 306 so the navigator fits at x 318, between it and the
    // form's edge.
    grid->setGeometry(8, 8, 306, 229);
    auto* nav = new TExtNavGrid(form.get());
    nav->move(318, 8);
    nav->SetStringGrid(grid);
    QTimer::singleShot(0, grid, [grid] { grid->setFocus(); });
    return form;
}

std::unique_ptr<QWidget> CreateSideNavigatorExpandSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Navegador lateral: expandir"));
    form->resize(300, 245);
    auto* tree = new QTreeWidget(form.get());
    tree->setHeaderHidden(true);
    tree->setGeometry(8, 8, 236, 229);
    const char* const groups[][4] = {{"Clientes", "Activos", "De baja", "Pendientes"},
        {"Técnicos", "Guardia", "Taller", "Oficina"}, {"Avisos", "Abiertos", "Cerrados", "Urgentes"}};
    for (const auto& group : groups) {
        auto* node = new QTreeWidgetItem(tree, {QString::fromUtf8(group[0])});
        for (int i = 1; i < 4; ++i)
            new QTreeWidgetItem(node, {QString::fromUtf8(group[i])});
    }
    // The second group is expanded and made current, so the picture shows its three children.
    tree->topLevelItem(1)->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(1));
    auto* nav = new TExtNavGrid(form.get());
    nav->SetExpandirVisible(true);
    // Turning on the expand button is done before sizing and binding the navigator to the tree.
    nav->setGeometry(248, 8, 47, 133);
    nav->SetTreeView(tree);
    return form;
}

namespace {

// The list is a window of its own: its picture is laid under the combo.
void ShowListUnder(TExtwwDBComboBox* combo)
{
    // The label is created now but is given its picture and shown only in the second timer.
    auto* list = new QLabel(combo->parentWidget());
    // The popup is opened at interval 0 and grabbed at interval 1, scheduled after the open. Both
    // use the combo as context.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    QTimer::singleShot(1, combo, [combo, list] {
        QWidget* popup = combo->view()->window();
        list->setPixmap(popup->grab());
        list->resize(popup->size());
        // The picture is placed at the combo's left edge, one pixel below its bottom, where the
        // list would drop.
        list->move(combo->geometry().left(), combo->geometry().bottom() + 1);
        list->show();
    });
}

// Each item is a name and a number separated by a tab; the samples store these numbers as text.
const QStringList kTypeItems = {QStringLiteral("TNumero\t1"), QStringLiteral("TTexto\t2"),
    QStringLiteral("TFecha\t3"), QStringLiteral("TLogico\t4"), QStringLiteral("TLista\t5")};

// A form titled `title` with the "Tipo" combo of the type items.
std::pair<std::unique_ptr<QWidget>, TExtwwDBComboBox*> TypeComboForm(const QString& title, const QSize& size,
                                                                    int comboWidth)
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(title);
    form->resize(size);
    auto* label = new QLabel(QStringLiteral("Tipo"), form.get());
    label->move(10, 14);
    auto* combo = new TExtwwDBComboBox(form.get());
    // The combo sits right of the "Tipo" label at x 50, with its width given by the caller.
    combo->setGeometry(50, 10, comboWidth, 24);
    combo->SetItems(kTypeItems);
    return {std::move(form), combo};
}

} // namespace

std::unique_ptr<QWidget> CreateLookupComboSample()
{
    auto made = TypeComboForm(QStringLiteral("Combo de búsqueda"), QSize(260, 200), 180);
    TExtwwDBComboBox* combo = made.second;
    combo->SetMapList(true);
    combo->SetStoredText(QStringLiteral("2"));
    ShowListUnder(combo);
    return std::move(made.first);
}

// Two columns with taller rows, open; beside it combos without their button.
std::unique_ptr<QWidget> CreateLookupComboColumnsSample()
{
    auto made = TypeComboForm(QStringLiteral("Combo de búsqueda en dos columnas"), QSize(400, 220), 130);
    QWidget* form = made.first.get();
    TExtwwDBComboBox* combo = made.second;
    combo->SetTwoColumnDisplay(true);
    combo->SetItemHeight(24);
    // SetStoredText receives the third item's number, and the list is opened and grabbed below the
    // combo.
    combo->SetStoredText(QStringLiteral("3"));
    ShowListUnder(combo);
    const struct {
        TComboStyle style;
        int top;
        const char* stored;
    } bare[] = {{csDropDownList, 10, "4"}, {csDropDown, 44, "1"}};
    // Two button-less combos are placed at x 230, one a drop-down list at y 10 and one a drop-down
    // at y 44, each mapped over the same items.
    for (const auto& b : bare) {
        auto* noButton = new TExtwwDBComboBox(form);
        noButton->setGeometry(230, b.top, 150, 24);
        noButton->SetStyle(b.style);
        noButton->SetShowButton(false);
        noButton->SetMapList(true);
        noButton->SetItems(kTypeItems);
        noButton->SetStoredText(QString::fromLatin1(b.stored));
    }
    return std::move(made.first);
}
