/*
 * Builds record-navigator sample forms for the screenshot tool. For each row,
 * TNavigatorForm::AddRow makes a fresh in-memory table of numbered articles, a source bound to it,
 * a caption and a navigator bound to the source. A callback then sets the row's state.
 * CreateNavigatorSample stacks eight rows 33 pixels apart, and CreateNavigatorTouchSample uses one
 * row at touch size. The form deletes the navigators in its destructor body, before its table and
 * source deques are destroyed.
 */
#include "tools/screenshot/NavigatorWindows.h"

#include "data/dataset/ClientDataSet.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"
#include "navigation/ExtNavig.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// A form that owns one table and one source per navigator; the navigators
// go first when it closes.
class TNavigatorForm : public TExtForm {
public:
    // A table of `rows` records bound to a new navigator at `y`, captioned
    // `caption`; `prepare` sets the navigator and the table's state.
    TExtDBNavigator* AddRow(int y, const QString& caption, int rows,
        const std::function<void(TExtDBNavigator&, TClientDataSet&)>& prepare)
    {
        // Growing a deque at its end keeps earlier elements at their addresses, which matters
        // because each source keeps a pointer to its table.
        TClientDataSet& table = tables.emplace_back();
        table.SetName(QStringLiteral("Articulos"));
        table.AddField(QStringLiteral("CODIGO"), ftInteger);
        table.AddField(QStringLiteral("NOMBRE"), ftString, 20);
        table.CreateDataSet();
        // Records are numbered 1 to `rows`; with 0 the loop adds none, which gives the empty-table
        // row.
        for (int i = 1; i <= rows; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i);
            table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Artículo %1").arg(i));
            table.Post();
        }
        table.MergeChangeLog();
        table.First();
        // Starting from the first record it moves rows/2 forward: with 20 rows it lands on record
        // 11, and with 0 rows it moves by 0.
        table.MoveBy(rows / 2);
        TDataSource& source = sources.emplace_back();
        source.SetDataSet(&table);
        auto* label = new QLabel(caption, this);
        label->setGeometry(8, y, 190, 25);
        TExtDBNavigator* nav = nullptr;
        {
            // The navigator is constructed inside this short loading scope, which ends before it
            // is placed, bound and given Loaded.
            TFormLoading loading(this);
            nav = new TExtDBNavigator(this);
        }
        nav->move(200, y);
        nav->SetDataSource(&source);
        nav->Loaded();
        // prepare runs after Loaded and binding, so its settings and the table state it sets apply
        // to a ready navigator.
        prepare(*nav, table);
        navigators.push_back(nav);
        return nav;
    }
    // Deleting the navigators here runs before the members are destroyed, so none outlives the
    // tables and sources it points to.
    ~TNavigatorForm() override { qDeleteAll(navigators); }

    std::deque<TClientDataSet> tables;
    std::deque<TDataSource> sources;
    std::vector<TExtDBNavigator*> navigators;
};

} // namespace

std::unique_ptr<QWidget> CreateNavigatorSample()
{
    auto form = std::make_unique<TNavigatorForm>();
    form->setWindowTitle(QStringLiteral("Navegador de registros"));
    const auto none = [](TExtDBNavigator&, TClientDataSet&) {};
    int y = 8;
    // Rows start at y 8 and step by 33, so the eighth row sits at 8 + 7 × 33 = 239.
    const int step = 33;
    form->AddRow(y, QStringLiteral("Flat, registro intermedio"), 20, none);
    form->AddRow(y += step, QStringLiteral("Flat desactivado"), 20, [](TExtDBNavigator& nav, TClientDataSet&) {
        nav.SetFlat(false);
    });
    form->AddRow(y += step, QStringLiteral("Primer registro"), 20, [](TExtDBNavigator&, TClientDataSet& table) {
        table.First();
    });
    form->AddRow(y += step, QStringLiteral("Tabla vacía"), 0, none);
    form->AddRow(y += step, QStringLiteral("Editando"), 20, [](TExtDBNavigator&, TClientDataSet& table) {
        table.Edit();
    });
    form->AddRow(y += step, QStringLiteral("Guardar forzado, editando"), 20,
        [](TExtDBNavigator& nav, TClientDataSet& table) {
            // nbAdditionalFijo1 is OR-ed into the default visible set's bits, adding that button
            // without dropping the others.
            nav.SetVisibleButtons(TExtButtonSet::FromBits(kDefaultVisibleButtons.Bits()
                | TExtButtonSet{nbAdditionalFijo1}.Bits()));
            nav.Button(nbAdditionalFijo1)->setText(QStringLiteral("F"));
            nav.SetXForcePost(true);
            table.Edit();
        });
    form->AddRow(y += step, QStringLiteral("Solo lectura"), 20, [](TExtDBNavigator& nav, TClientDataSet&) {
        nav.SetXReadOnly(true);
    });
    TExtDBNavigator* focused = form->AddRow(y += step, QStringLiteral("Con el foco en Siguiente"), 20,
        [](TExtDBNavigator& nav, TClientDataSet&) {
            nav.SetTabStop(true);
            nav.SetVisibleButtons(TExtButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbSearch});
        });
    // Width is the 200-pixel caption column, 252 for the navigator and an 8-pixel margin. Height
    // is the last y, 239, plus its 25 and 8, giving 272.
    form->resize(200 + 252 + 8, y + 25 + 8);
    // The focus goes in once the window shows.
    QTimer::singleShot(0, focused, [focused] {
        focused->setFocus();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &right);
        QCoreApplication::sendEvent(focused, &right);
    });
    return form;
}

std::unique_ptr<QWidget> CreateNavigatorTouchSample()
{
    auto form = std::make_unique<TNavigatorForm>();
    form->setWindowTitle(QStringLiteral("Navegador de registros: táctil"));
    form->SetTouchMode(true);
    TExtDBNavigator* nav = form->AddRow(8, QStringLiteral("Botones grandes"), 20, [](TExtDBNavigator&, TClientDataSet&) {});
    // The buttons are made at least 48 wide and the navigator 48 high, and the form is sized from
    // the resulting width.
    nav->SetMinButtonWidth(48);
    nav->resize(nav->width(), 48);
    form->resize(200 + nav->width() + 8, 64);
    return form;
}
