/*
 * Tests an edit that mirrors a combo box. The edit's Value holds the selected item's index as
 * text, while its text shows the item itself. A search builds a temporary table of the items,
 * hands it to the OnExecuteSearch handler, and selects whatever code the handler writes back.
 * Committing the edit moves the combo to the stored index and emits the combo's activated signal.
 */
#include "navigation/FunctionEdit.h"

#include "data/dataset/DataSet.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtForm.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A form with a combo of colours, the combo edit bound to it and a plain
// edit to leave the combo edit for.
struct TComboHost {
    // The form is declared first so the three children it owns exist after it and are deleted with
    // it.
    TExtForm form;
    TExtComboBox* combo = new TExtComboBox(&form);
    TComboFunctionEdit* edit = new TComboFunctionEdit(&form);
    QLineEdit* other = new QLineEdit(&form);

    explicit TComboHost(const QStringList& items = {"Rojo", "Verde"}, int selected = 1)
    {
        combo->addItems(items);
        combo->setCurrentIndex(selected);
        combo->setGeometry(10, 10, 100, 21);
        edit->setGeometry(10, 40, 100, 21);
        other->setGeometry(10, 70, 100, 21);
        edit->SetComboBox(combo);
        form.resize(200, 100);
        form.show();
        form.activateWindow();
        // The form must be active for focus, and the Tab key press that leaves the edit, to behave
        // as they do in use.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
    }

    // The handler has to be set before the button click, which runs it straight away.
    void Search(const TProcExecuteVerb& handler)
    {
        edit->SetOnExecuteSearch(handler);
        edit->Button(bvSearch)->Click();
    }
};

TEST(ComboFunctionEdit, NewEditDefaults)
{
    TComboFunctionEdit edit;
    EXPECT_EQ(edit.VisibleButtons(), TButtonVerbSet{bvSearch});
    EXPECT_EQ(edit.TipoElemento(), TECombo);
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST(ComboFunctionEdit, BindingShowsTheSelectedItemAndHoldsItsIndex)
{
    TComboHost host;
    // Binding copies the combo's current index, 1, into Value as text.
    EXPECT_EQ(host.edit->Value(), QStringLiteral("1"));
    EXPECT_EQ(host.edit->text(), QStringLiteral("Verde"));
}

// The search verb gets a table of the items, on the selected one; the code
// it answers selects that item in the combo, which hears it as a choice.
TEST(ComboFunctionEdit, SearchOffersTheItemsAndSelectsTheAnswer)
{
    TComboHost host({"Rojo", "Verde", "Azul\tA"}, 1);
    QSignalSpy activated(host.combo, &QComboBox::activated);
    TDataSet* seen = nullptr;
    // The handler gets the table on the combo's selected row. The code it writes into contenido
    // becomes the new selection.
    host.Search([&](QObject*, TTipoElemento tipo, TEditVerb verb, QString& contenido, TDataSet* data, bool, bool) {
        EXPECT_EQ(tipo, TECombo);
        EXPECT_EQ(verb, bvSearch);
        EXPECT_EQ(contenido, QStringLiteral("Verde"));
        ASSERT_NE(data, nullptr);
        seen = data;
        EXPECT_EQ(data->RecordCount(), 3);
        // Codigo is a hidden integer holding the item's index, and Nombre is a visible
        // 40-character text.
        const TField& codigo = data->FieldByName(QStringLiteral("Codigo"));
        const TField& nombre = data->FieldByName(QStringLiteral("Nombre"));
        EXPECT_EQ(codigo.DataType(), ftInteger);
        EXPECT_FALSE(codigo.Visible());
        EXPECT_FALSE(codigo.Required());
        EXPECT_EQ(codigo.DisplayWidth(), 10);
        EXPECT_EQ(nombre.Size(), 40);
        EXPECT_TRUE(nombre.Visible());
        EXPECT_EQ(nombre.DisplayWidth(), 40);
        EXPECT_EQ(nombre.DisplayLabel(), QStringLiteral("Nombre"));
        EXPECT_EQ(codigo.AsInteger(), 1) << "on the selected item";
        EXPECT_EQ(nombre.AsString(), QStringLiteral("Verde"));
        data->Last();
        // A tab ends the name in the table, but the combo item and the edit keep the full text, as
        // the checks after the handler show.
        EXPECT_EQ(nombre.AsString(), QStringLiteral("Azul")) << "a look-up item shows up to its tab";
        contenido = QStringLiteral("2");
    });
    EXPECT_NE(seen, nullptr);
    // The table lasts only for the duration of the click.
    EXPECT_EQ(host.edit->Dataset(), nullptr) << "the table is gone after the click";
    EXPECT_EQ(host.combo->currentIndex(), 2);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(host.edit->Value(), QStringLiteral("2"));
    EXPECT_EQ(host.edit->text(), QStringLiteral("Azul\tA")) << "the chosen item's text, not its code";
}

// Cancelling the search keeps the selection, also after leaving the edit.
TEST(ComboFunctionEdit, SearchLeftUnansweredKeepsTheSelection)
{
    TComboHost host;
    QSignalSpy activated(host.combo, &QComboBox::activated);
    // A handler that leaves contenido as it is keeps the current index.
    host.Search([](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) {});
    EXPECT_EQ(host.edit->Value(), QStringLiteral("1"));
    EXPECT_EQ(host.edit->text(), QStringLiteral("Verde"));
    QTest::keyClick(host.edit, Qt::Key_Tab);
    EXPECT_EQ(host.combo->currentIndex(), 1);
    EXPECT_EQ(host.edit->text(), QStringLiteral("Verde"));
    // Leaving the edit commits, and the commit emits activated even though the index did not
    // change.
    EXPECT_EQ(activated.count(), 1) << "leaving commits, and the combo hears it";
}

TEST(ComboFunctionEdit, TableIsFreedWhateverTheHandlerDoes)
{
    TComboHost host;
    host.edit->SetOnExecuteSearch([](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) {
        // The table is freed even when the handler throws.
        RaiseVlException(QStringLiteral("falla"));
    });
    EXPECT_THROW(host.edit->ButtonClick(host.edit->Button(bvSearch)), EVlException);
    EXPECT_EQ(host.edit->Dataset(), nullptr);
}

// A value that is no item's index (set from code) leaves the table on its
// first record instead of failing.
TEST(ComboFunctionEdit, ValueThatIsNoNumberPositionsOnTheFirstRecord)
{
    // Neither "9" nor any non-number matches an item of the two-item combo, so the table stays on
    // record 0.
    for (const char* value : {"abc", "", "9"}) {
        TComboHost host;
        host.edit->SetValue(QString::fromLatin1(value));
        qint64 code = -1;
        host.Search([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet* data, bool, bool) {
            code = data->FieldByName(QStringLiteral("Codigo")).AsInteger();
        });
        EXPECT_EQ(code, 0) << value;
    }
}

TEST(ComboFunctionEdit, CommitSelectsTheIndexOrNothing)
{
    const struct {
        const char* value;
        int index;
    } cases[] = {{"0", 0}, {"1", 1}, {"abc", -1}, {"7", -1}, {"-3", -1}, {"", -1}};
    for (const auto& c : cases) {
        TComboHost host;
        QSignalSpy activated(host.combo, &QComboBox::activated);
        host.edit->SetValue(QString::fromLatin1(c.value));
        host.edit->CommitText();
        EXPECT_EQ(host.combo->currentIndex(), c.index) << c.value;
        ASSERT_EQ(activated.count(), 1) << c.value;
        EXPECT_EQ(activated.at(0).at(0).toInt(), c.index) << c.value;
        // After a commit the edit shows the combo's current text, which is empty when nothing is
        // selected.
        EXPECT_EQ(host.edit->text(), host.combo->currentText()) << c.value;
    }
}

TEST(ComboFunctionEdit, WithoutComboItCommitsAsAFunctionEdit)
{
    // No combo is bound here, so the edit behaves as a plain function edit.
    TComboFunctionEdit edit;
    edit.setText(QStringLiteral("libre"));
    edit.CommitText();
    EXPECT_EQ(edit.Value(), QStringLiteral("libre"));
    int records = -1;
    edit.SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet* data, bool, bool) {
        records = data->RecordCount();
    });
    edit.ButtonClick(edit.Button(bvSearch));
    // The search still gets a table, just an empty one.
    EXPECT_EQ(records, 0);
}

TEST(ComboFunctionEdit, ComboIsClearedWhenDestroyed)
{
    TComboFunctionEdit edit;
    auto combo = std::make_unique<TExtComboBox>();
    edit.SetComboBox(combo.get());
    EXPECT_EQ(edit.ComboBox(), combo.get());
    combo.reset();
    // The edit notices when the combo is destroyed and drops its pointer to it.
    EXPECT_EQ(edit.ComboBox(), nullptr);
}

} // namespace
