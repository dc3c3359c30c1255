/*
 * Builds the grid samples on TGridForm, which owns an in-memory client dataset of twelve
 * customers, a data source and a TExtDBGrid bound to them. Each Create function makes a fresh form
 * and then changes only the current record, the grid options or the marked rows. The form's
 * destructor deletes the grid before its table and source members are destroyed; otherwise the
 * grid, as a child widget, would live on until the base class's destructor, after both are gone.
 */
#include "tools/screenshot/GridWindows.h"

#include "data/dataset/ClientDataSet.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"
#include "navigation/ExtGrids.h"

#include <QTimer>

namespace {

// A form owning its table: the grid goes first when it closes.
class TGridForm : public TExtForm {
public:
    TGridForm()
    {
        table.SetName(QStringLiteral("Clientes"));
        table.AddField(QStringLiteral("CODIGO"), ftInteger).SetDisplayLabel(QStringLiteral("Código"));
        TField& name = table.AddField(QStringLiteral("NOMBRE"), ftString, 30);
        name.SetDisplayLabel(QStringLiteral("Nombre"));
        name.SetDisplayWidth(18);
        table.AddField(QStringLiteral("PROVINCIA"), ftString, 20).SetDisplayLabel(QStringLiteral("Provincia"));
        TField& debt = table.AddField(QStringLiteral("SALDO"), ftFloat);
        debt.SetDisplayLabel(QStringLiteral("Saldo"));
        debt.SetDisplayFormat(QStringLiteral("#,##0.00"));
        table.AddField(QStringLiteral("ACTIVO"), ftBoolean).SetDisplayLabel(QStringLiteral("Activo"));
        // A calculated field: OnCalcFields sets it to SALDO times 1.21, so a SALDO of 1234.5 shows
        // 1493.745, formatted to two decimals.
        TField& total = table.AddField(QStringLiteral("CON_IVA"), ftFloat, 0, fkCalculated);
        total.SetDisplayLabel(QStringLiteral("Con IVA"));
        total.SetDisplayFormat(QStringLiteral("#,##0.00"));
        table.SetOnCalcFields([](TDataSet& ds) {
            ds.FieldByName(QStringLiteral("CON_IVA")).SetAsFloat(ds.FieldByName(QStringLiteral("SALDO")).AsFloat() * 1.21);
        });
        // The dataset is created only after every field is defined, and before the first Append.
        table.CreateDataSet();
        const char* const names[] = {"Ana Martínez", "Begoña Ibáñez", "Carlos Núñez", "Dolores Peña", "Eugenio Ruiz",
            "Fátima Olmo", "Gonzalo Sáez", "Héctor Díaz", "Inés Gómez", "Jesús Ortiz", "Lucía Vidal", "Manuel Rey"};
        // Equal provinces are adjacent, so the separator field set below groups the rows in runs.
        const char* const provinces[] = {"Álava", "Álava", "Burgos", "Burgos", "Burgos", "Cádiz", "Cádiz", "León",
            "León", "León", "Málaga", "Zamora"};
        for (int i = 0; i < 12; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1001 + i);
            table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QString::fromUtf8(names[i]));
            table.FieldByName(QStringLiteral("PROVINCIA")).SetAsString(QString::fromUtf8(provinces[i]));
            // For i = 0 this gives 1234.5, for i = 1 it gives 2469 - 3000 = -531, and for i = 2 it
            // gives 3703.5 - 6000 = -2296.5, so some balances are negative.
            table.FieldByName(QStringLiteral("SALDO")).SetAsFloat(1234.5 * (i + 1) - 3000 * (i % 3));
            // ACTIVO is false for i = 1, 4, 7 and 10, that is, codes 1002, 1005, 1008 and 1011.
            table.FieldByName(QStringLiteral("ACTIVO")).SetAsBoolean(i % 3 != 1);
            table.Post();
        }
        table.MergeChangeLog();
        table.First();
        source.SetDataSet(&table);
        resize(560, 300);
        // This loading object lives until the constructor ends, so grid->Loaded runs while it is
        // in scope.
        TFormLoading loading(this);
        grid = new TExtDBGrid(this);
        grid->setGeometry(8, 8, 544, 284);
        grid->SetDataSource(&source);
        grid->SetXSeparatorField(&table.FieldByName(QStringLiteral("PROVINCIA")));
        grid->SetXReadOnlyColor(QColor(0xFF, 0xF8, 0xDC));
        grid->SetXAdjustField(&table.FieldByName(QStringLiteral("NOMBRE")));
        grid->Loaded();
    }
    ~TGridForm() override { delete grid; }

    TClientDataSet table;
    TDataSource source;
    TExtDBGrid* grid = nullptr;
};

} // namespace

std::unique_ptr<QWidget> CreateGridSample()
{
    auto form = std::make_unique<TGridForm>();
    form->setWindowTitle(QStringLiteral("Rejilla de datos"));
    // After First, at code 1001, moving by 3 makes 1004 the current record.
    form->table.MoveBy(3);
    return form;
}

std::unique_ptr<QWidget> CreateGridEditorSample()
{
    auto form = std::make_unique<TGridForm>();
    form->setWindowTitle(QStringLiteral("Rejilla de datos: edición"));
    // Moving by 2 from the first record makes 1003 current.
    form->table.MoveBy(2);
    TExtDBGrid* grid = form->grid;
    // The work is queued until the event loop runs. With the grid as the context object, the call
    // is dropped if the grid is deleted before then.
    QTimer::singleShot(0, grid, [grid] {
        grid->setFocus();
        grid->SetSelectedIndex(1);
        grid->edit(grid->currentIndex());
    });
    return form;
}

std::unique_ptr<QWidget> CreateGridMultiSelectSample()
{
    auto form = std::make_unique<TGridForm>();
    form->setWindowTitle(QStringLiteral("Rejilla de datos: selección múltiple"));
    TExtDBGrid* grid = form->grid;
    // Adds whole-row multi-selection that stays visible and removes editing; the province
    // separators are turned off as well.
    grid->SetOptions((grid->Options() | dgMultiSelect | dgRowSelect | dgAlwaysShowSelection) & ~dgEditing);
    grid->SetXSeparatorField(nullptr);
    // Each Locate makes one of codes 1001, 1004, 1005 and 1009 current, and SelectRecord marks it.
    // The final Locate leaves the unmarked 1007 as the current row.
    for (int code : {1, 4, 5, 9}) {
        form->table.Locate(QStringLiteral("CODIGO"), {TVariant(1000 + code)}, 0);
        grid->SelectRecord();
    }
    form->table.Locate(QStringLiteral("CODIGO"), {TVariant(1007)}, 0);
    return form;
}
