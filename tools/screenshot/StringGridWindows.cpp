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

namespace {

TExtStringGrid* NewVariablesGrid(QWidget* parent)
{
    const char* const rows[][2] = {{"Cliente", "1043"}, {"Nombre", "Begoña Ibáñez"}, {"Importe", "1.234,50"},
        {"Fecha", "12/03/2026"}, {"Urgente", "Verdadero"}, {"Notas", ""}, {"Tecnico", "Lucía Vidal"}};
    auto* grid = new TExtStringGrid(parent);
    grid->SetFixedCols(0);
    grid->SetColCount(2);
    grid->SetRowCount(1 + int(std::size(rows)));
    grid->SetDefaultRowHeight(20);
    grid->SetCells(0, 0, QStringLiteral("Variable"));
    grid->SetCells(1, 0, QStringLiteral("Valor"));
    grid->SetObjects(0, 0, kReadOnlyColumn);
    grid->SetReadOnlyColor(QColor(255, 251, 224));
    grid->SetColWidths(0, 110);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        grid->SetCells(0, i + 1, QString::fromUtf8(rows[i][0]));
        grid->SetCells(1, i + 1, QString::fromUtf8(rows[i][1]));
    }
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
    QTimer::singleShot(0, grid, [grid] { grid->setFocus(); });
    return form;
}

std::unique_ptr<QWidget> CreateSideNavigatorSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Navegador lateral"));
    form->resize(370, 245);
    TExtStringGrid* grid = NewVariablesGrid(form.get());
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
    tree->topLevelItem(1)->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(1));
    auto* nav = new TExtNavGrid(form.get());
    nav->SetExpandirVisible(true);
    nav->setGeometry(248, 8, 47, 133);
    nav->SetTreeView(tree);
    return form;
}

namespace {

// The list is a window of its own: its picture is laid under the combo.
void ShowListUnder(TExtwwDBComboBox* combo)
{
    auto* list = new QLabel(combo->parentWidget());
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    QTimer::singleShot(1, combo, [combo, list] {
        QWidget* popup = combo->view()->window();
        list->setPixmap(popup->grab());
        list->resize(popup->size());
        list->move(combo->geometry().left(), combo->geometry().bottom() + 1);
        list->show();
    });
}

const QStringList kTypeItems = {QStringLiteral("TNumero\t1"), QStringLiteral("TTexto\t2"),
    QStringLiteral("TFecha\t3"), QStringLiteral("TLogico\t4"), QStringLiteral("TLista\t5")};

} // namespace

std::unique_ptr<QWidget> CreateLookupComboSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Combo de búsqueda"));
    form->resize(260, 200);
    auto* label = new QLabel(QStringLiteral("Tipo"), form.get());
    label->move(10, 14);
    auto* combo = new TExtwwDBComboBox(form.get());
    combo->setGeometry(50, 10, 180, 24);
    combo->SetMapList(true);
    combo->SetItems(kTypeItems);
    combo->SetStoredText(QStringLiteral("2"));
    ShowListUnder(combo);
    return form;
}

// Two columns with taller rows, open; beside it a combo without its button.
std::unique_ptr<QWidget> CreateLookupComboColumnsSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Combo de búsqueda en dos columnas"));
    form->resize(400, 220);
    auto* label = new QLabel(QStringLiteral("Tipo"), form.get());
    label->move(10, 14);
    auto* combo = new TExtwwDBComboBox(form.get());
    combo->setGeometry(50, 10, 130, 24);
    combo->SetTwoColumnDisplay(true);
    combo->SetItemHeight(24);
    combo->SetItems(kTypeItems);
    combo->SetStoredText(QStringLiteral("3"));
    ShowListUnder(combo);
    auto* bare = new TExtwwDBComboBox(form.get());
    bare->setGeometry(230, 10, 150, 24);
    bare->SetStyle(csDropDownList);
    bare->SetShowButton(false);
    bare->SetMapList(true);
    bare->SetItems(kTypeItems);
    bare->SetStoredText(QStringLiteral("4"));
    auto* bareEdit = new TExtwwDBComboBox(form.get());
    bareEdit->setGeometry(230, 44, 150, 24);
    bareEdit->SetShowButton(false);
    bareEdit->SetMapList(true);
    bareEdit->SetItems(kTypeItems);
    bareEdit->SetStoredText(QStringLiteral("1"));
    return form;
}
