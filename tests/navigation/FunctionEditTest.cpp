/*
 * These tests check TFunctionEdit, a line edit that keeps a stored Value apart from its shown
 * text. OnGetText turns the value into the shown text, and OnSetText turns text back into a value
 * when focus leaves, after OnValidate. The search, edit and add buttons pass the shown text to
 * handlers, and a changed answer is committed. The tests also cover button layout, glyph loading,
 * direct input and read-only, keys and enabled state. TEditHost gives a shown, active form with a
 * second edit to tab to, and UseNames installs a two-code name mapping.
 */
#include "navigation/FunctionEdit.h"

#include "data/dataset/VlMemQuery.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtForm.h"
#include "resources/Glyphs.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// A form with the edit under test and a plain edit to leave it for.
struct TEditHost {
    TExtForm form;
    TFunctionEdit* edit;
    QLineEdit* other;

    // A subclass passed in is reparented onto the form; otherwise a plain edit is created. Focus
    // enters as by Tab, so typed keys reach the edit at once.
    explicit TEditHost(TFunctionEdit* created = nullptr)
    {
        edit = created != nullptr ? created : new TFunctionEdit;
        edit->setParent(&form);
        edit->setGeometry(10, 10, 100, 21);
        other = new QLineEdit(&form);
        other->setGeometry(10, 40, 100, 21);
        form.resize(200, 80);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus(Qt::TabFocusReason);
    }

    // Tab moves focus to the other edit, which is what commits the edit's text.
    void Leave() { QTest::keyClick(edit, Qt::Key_Tab); }
};

// Codes and names of a small record kind: the edit shows names, holds codes.
const std::map<QString, QString> kNames{{"1", "Rojo"}, {"2", "Verde"}};

// OnGetText shows the name of a known code and empty text for any other code. OnSetText clears the
// value, then matches names without regard to case, so "verde" becomes "2" and an unknown name
// leaves an empty value.
void UseNames(TFunctionEdit& edit)
{
    edit.SetOnGetText([](QObject*, TTipoElemento, const QString& value, QString& text) {
        const auto it = kNames.find(value);
        text = it != kNames.end() ? it->second : QString();
    });
    edit.SetOnSetText([](QObject*, TTipoElemento, QString& value, const QString& text) {
        value.clear();
        for (const auto& [code, name] : kNames)
            if (name.compare(text, Qt::CaseInsensitive) == 0)
                value = code;
    });
}

TEST(FunctionEdit, NewEditDefaults)
{
    TFunctionEdit edit;
    EXPECT_EQ(edit.VisibleButtons(), (TButtonVerbSet{bvSearch, bvEdit, bvAdd}));
    EXPECT_EQ(edit.TipoElemento(), TECombo);
    EXPECT_TRUE(edit.DirectInput());
    EXPECT_FALSE(edit.ReadOnly());
    EXPECT_FALSE(edit.DisableSearchs());
    EXPECT_FALSE(edit.BotonesGrandes());
    EXPECT_EQ(edit.StyleButton(), sbLinealRectangular);
    EXPECT_EQ(edit.Shape(), bsRoundRect);
    EXPECT_EQ(edit.ShadeStyle(), fbsNormal);
    EXPECT_TRUE(edit.AutoSelect());
    EXPECT_EQ(edit.height(), 21);
    // The names are indexed by verb, so bvSearch, bvEdit and bvAdd must be 0, 1 and 2.
    const char* names[] = {"Buscar", "Editar", "Añadir"};
    for (const TEditVerb verb : {bvSearch, bvEdit, bvAdd}) {
        EXPECT_EQ(edit.Button(verb)->focusPolicy(), Qt::NoFocus) << verb;
        EXPECT_EQ(edit.Button(verb)->accessibleName(), QString::fromUtf8(names[verb]));
    }
}

// The buttons sit in the client area inside the edit's frame; with only the
// search button the text stops 20 pixels short of the client's right edge.
TEST(FunctionEdit, ButtonsAndTextMarginFollowTheLayout)
{
    TEditHost host;
    TFunctionEdit& edit = *host.edit;
    // Loaded() runs before measuring, as an edit read from a form would.
    edit.Loaded();
    // Whatever the style's frame, the rightmost button ends at the client
    // area's right edge, at its top.
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    const QRect client = edit.rect() - QMargins(frame, frame, frame, frame);
    const int right = client.right() + 1;
    EXPECT_EQ(edit.Button(bvAdd)->geometry(), QRect(right - 19, client.top(), 19, 17));
    EXPECT_EQ(edit.Button(bvEdit)->geometry(), QRect(right - 38, client.top(), 19, 17));
    EXPECT_EQ(edit.Button(bvSearch)->geometry(), QRect(right - 57, client.top(), 19, 17));
    // With three buttons the leftmost starts 57 pixels from the client's right edge. The text
    // stops one pixel further in, 58, and with one button that is 19 + 1 = 20.
    EXPECT_EQ(edit.textMargins().right(), 58);
    edit.SetVisibleButtons({bvSearch});
    EXPECT_TRUE(edit.Button(bvSearch)->isVisible());
    EXPECT_FALSE(edit.Button(bvEdit)->isVisible());
    EXPECT_EQ(edit.Button(bvSearch)->geometry(), QRect(right - 19, client.top(), 19, 17));
    EXPECT_EQ(edit.textMargins().right(), 20);
    edit.SetStyleButton(sbTrapecio);
    EXPECT_EQ(edit.Button(bvSearch)->Shape(), bsTriangle);
    edit.SetVisibleButtons({bvSearch, bvEdit});
    // In the trapezoid style the second button shown from the right points down, here the search
    // button.
    EXPECT_EQ(edit.Button(bvSearch)->Orientation(), soDown);
}

TEST(FunctionEdit, BigButtonsForTouch)
{
    TEditHost host;
    TFunctionEdit& edit = *host.edit;
    // The big setting resizes the edit to 30, sets a 14-point font and shows only search. Turning
    // it off restores 21 pixels, 8 points and all three buttons.
    edit.SetBotonesGrandes(true);
    EXPECT_EQ(edit.height(), 30);
    EXPECT_EQ(edit.font().pointSize(), 14);
    EXPECT_TRUE(edit.Button(bvSearch)->isVisible());
    EXPECT_FALSE(edit.Button(bvEdit)->isVisible());
    EXPECT_FALSE(edit.Button(bvAdd)->isVisible());
    // 4 less than the edit inside the designed 2-pixel border: the client
    // area's height.
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    EXPECT_EQ(edit.Button(bvSearch)->size(), QSize(31, 30 - 2 * frame));
    EXPECT_EQ(edit.Button(bvSearch)->Shape(), bsRoundRect);
    EXPECT_EQ(edit.textMargins().right(), 32);
    edit.SetBotonesGrandes(false);
    EXPECT_EQ(edit.height(), 21);
    EXPECT_EQ(edit.font().pointSize(), 8);
    EXPECT_TRUE(edit.Button(bvAdd)->isVisible());
}

TEST(FunctionEdit, NoResizeBelowTheMinimumHeight)
{
    TFunctionEdit edit;
    // A resize to 5 is raised to the minimum height. The bounds match the smallest layout case and
    // the designed 21 pixels.
    edit.resize(100, 5);
    EXPECT_EQ(edit.height(), edit.minimumHeight());
    EXPECT_GE(edit.minimumHeight(), 8);
    EXPECT_LE(edit.minimumHeight(), 21) << "the designed height fits";
}

TEST(FunctionEdit, GlyphsComeFromTheResourcesAtLoading)
{
    TFunctionEdit edit;
    // Glyphs stay null until Loaded() reads them from the resources at the edit's device pixel
    // ratio. Date kinds replace the search glyph with the date one.
    EXPECT_TRUE(edit.GlyphSearch().isNull()) << "loaded with the edit";
    edit.Loaded();
    const qreal ratio = edit.devicePixelRatioF();
    EXPECT_EQ(edit.GlyphSearch().toImage(), LoadGlyph(QStringLiteral("XDBN_SEARCH_15"), ratio).toImage());
    EXPECT_EQ(edit.GlyphEdit().toImage(), LoadGlyph(QStringLiteral("XDBN_EDIT_10"), ratio).toImage());
    EXPECT_EQ(edit.GlyphAdd().toImage(), LoadGlyph(QStringLiteral("XDBN_INSERT_10"), ratio).toImage());
    EXPECT_EQ(edit.Button(bvSearch)->NumGlyphs(), 2);
    for (const TTipoElemento date : {TEFecha, TEFechaHora}) {
        TFunctionEdit dated;
        dated.SetTipoElemento(date);
        dated.Loaded();
        EXPECT_EQ(dated.GlyphSearch().toImage(), LoadGlyph(QStringLiteral("XDBN_DATE"), ratio).toImage()) << date;
    }
}

TEST(FunctionEdit, EditCreatedInCodeLoadsAtItsFirstPaint)
{
    TFunctionEdit edit;
    // An edit built in code is pending load. The first paint, forced here by grab(), runs the
    // load.
    ASSERT_TRUE(edit.LoadPending());
    edit.grab();
    EXPECT_FALSE(edit.LoadPending());
    EXPECT_FALSE(edit.GlyphSearch().isNull());
}

TEST(FunctionEdit, SetValueShowsThroughOnGetText)
{
    TFunctionEdit edit;
    // With no OnGetText the value is shown as it is.
    edit.SetValue(QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    UseNames(edit);
    edit.SetValue(QStringLiteral("2"));
    EXPECT_EQ(edit.Value(), QStringLiteral("2"));
    EXPECT_EQ(edit.text(), QStringLiteral("Verde"));
}

TEST(FunctionEdit, LeavingCommitsTheTextAsItIsWithoutTextEvents)
{
    TEditHost host;
    // Typing leaves Value empty until focus leaves. Then, with no text events, the text is stored
    // as typed and focus still moves on.
    QTest::keyClicks(host.edit, QStringLiteral("abc"));
    EXPECT_TRUE(host.edit->Value().isEmpty());
    host.Leave();
    EXPECT_EQ(host.edit->Value(), QStringLiteral("abc"));
    EXPECT_TRUE(host.other->hasFocus());
}

TEST(FunctionEdit, LeavingCommitsThroughOnSetTextAndShowsThroughOnGetText)
{
    TEditHost host;
    UseNames(*host.edit);
    // On leaving, OnSetText turns "verde" into "2". OnGetText then reshows it with its own case,
    // "Verde".
    QTest::keyClicks(host.edit, QStringLiteral("verde"));
    host.Leave();
    EXPECT_EQ(host.edit->Value(), QStringLiteral("2"));
    EXPECT_EQ(host.edit->text(), QStringLiteral("Verde"));
}

// OnValidate sees the stored value and may change it before the shown text
// is converted.
TEST(FunctionEdit, OnValidateRunsFirstOnCommit)
{
    // The call order is recorded. OnValidate receives the old value "antes" and replaces it.
    // OnSetText then receives "validado" along with the new text, and its result becomes Value.
    TFunctionEdit edit;
    QStringList calls;
    edit.SetOnValidate([&](QObject* sender, TTipoElemento tipo, TEditVerb verb, QString& value, TDataSet* data,
                           bool big, bool modal) {
        EXPECT_EQ(sender, &edit);
        EXPECT_EQ(tipo, TEAgente);
        EXPECT_EQ(verb, bvOnValidate);
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(big);
        EXPECT_FALSE(modal);
        calls << value;
        value = QStringLiteral("validado");
    });
    edit.SetOnSetText([&](QObject*, TTipoElemento, QString& value, const QString& text) {
        calls << value;
        value = text.toUpper();
    });
    edit.SetTipoElemento(TEAgente);
    edit.SetValue(QStringLiteral("antes"));
    edit.setText(QStringLiteral("nuevo"));
    edit.CommitText();
    EXPECT_EQ(calls, QStringList({"antes", "validado"}));
    EXPECT_EQ(edit.Value(), QStringLiteral("NUEVO"));
}

// A refusal on leaving is shown; the focus comes back to the edit and the
// typed text is still there.
TEST(FunctionEdit, RefusalOnLeavingShowsTheErrorAndKeepsTheText)
{
    TEditHost host;
    host.edit->SetOnValidate([](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) {
        RaiseVlException(QStringLiteral("Código no válido"));
    });
    QTest::keyClicks(host.edit, QStringLiteral("xyz"));
    // The answerer must exist before Leave so the box raised during the commit is recorded.
    // Texts() ends with a full stop the raised message lacks.
    TMessageBoxAnswerer answerer;
    host.Leave();
    // The form's focus goes back to the edit (the offscreen platform does not
    // reactivate the form after the box, so ask the form, not the edit).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer.Texts().isEmpty() && host.form.focusWidget() == host.edit; }));
    EXPECT_EQ(answerer.Texts(), QStringList({QStringLiteral("Código no válido.")}));
    EXPECT_EQ(host.edit->text(), QStringLiteral("xyz"));
    // The refused commit leaves Value empty while the typed text stays.
    EXPECT_TRUE(host.edit->Value().isEmpty());
}

// Counts the commits and the before-change calls of a verb.
class TCountingEdit : public TFunctionEdit {
public:
    int commits = 0;
    int beforeChanges = 0;
    // The counter is bumped before the base commit runs, so a commit that throws is still counted.
    void CommitText() override
    {
        ++commits;
        TFunctionEdit::CommitText();
    }
    void BeforeChange() override { ++beforeChanges; }
};

TEST(FunctionEdit, VerbsHandTheirArgumentsAndCommitOnlyAChange)
{
    auto* counting = new TCountingEdit;
    TEditHost host(counting);
    TVlMemQuery table;
    counting->SetDataset(&table);
    counting->SetTipoElemento(TEAgente);
    UseNames(*counting);
    counting->SetValue(QStringLiteral("1"));
    const struct {
        const char* name;
        TEditVerb verb;
        QString answer; // empty: leave Contenido alone
        int commits;
        QString shown;
        QString value;
    } cases[] = {
        {"search leaves the text", bvSearch, {}, 0, "Rojo", "1"},
        {"edit answers another name", bvEdit, "Verde", 1, "Verde", "2"},
        {"add answers the same text", bvAdd, "Verde", 0, "Verde", "2"},
    };
    for (const auto& c : cases) {
        // bvKeyDown is never raised by a button click, so a handler that never ran fails the verb
        // check.
        TEditVerb seen = bvKeyDown;
        const TProcExecuteVerb handler = [&](QObject* sender, TTipoElemento tipo, TEditVerb verb, QString& contenido,
                                             TDataSet* data, bool big, bool modal) {
            EXPECT_EQ(sender, counting);
            EXPECT_EQ(tipo, TEAgente);
            EXPECT_EQ(contenido, counting->text()) << "the shown text comes in";
            EXPECT_EQ(data, &table);
            EXPECT_FALSE(big);
            EXPECT_FALSE(modal);
            seen = verb;
            if (!c.answer.isEmpty())
                contenido = c.answer;
        };
        counting->SetOnExecuteSearch(handler);
        counting->SetOnExecuteEdit(handler);
        counting->SetOnExecuteAdd(handler);
        counting->commits = 0;
        counting->beforeChanges = 0;
        counting->Button(c.verb)->Click();
        EXPECT_EQ(seen, c.verb) << c.name;
        EXPECT_EQ(counting->commits, c.commits) << c.name;
        EXPECT_EQ(counting->beforeChanges, c.commits) << c.name;
        EXPECT_EQ(counting->text(), c.shown) << c.name;
        EXPECT_EQ(counting->Value(), c.value) << c.name;
        // After each verb the cursor sits at the end of the text.
        EXPECT_EQ(counting->cursorPosition(), counting->text().size()) << c.name;
    }
}

TEST(FunctionEdit, DisableSearchsStopsButtonsAndDoubleClick)
{
    TEditHost host;
    TFunctionEdit& edit = *host.edit;
    int searches = 0;
    edit.SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) { ++searches; });
    // A double click with searches allowed runs the search handler once.
    QTest::mouseDClick(&edit, Qt::LeftButton);
    EXPECT_EQ(searches, 1) << "a double click searches";
    edit.SetDisableSearchs(true);
    for (const TEditVerb verb : {bvSearch, bvEdit, bvAdd})
        EXPECT_FALSE(edit.Button(verb)->isEnabled()) << verb;
    QTest::mouseDClick(&edit, Qt::LeftButton);
    host.other->setFocus();
    // With searches disabled, neither the double click nor a ButtonClick from code reaches the
    // handler. ButtonClick still moves focus back to the edit from the other one.
    edit.ButtonClick(edit.Button(bvSearch));
    EXPECT_EQ(searches, 1) << "nothing dispatched";
    EXPECT_TRUE(edit.hasFocus()) << "a click from code still focuses the edit";
    edit.SetDisableSearchs(false);
    EXPECT_TRUE(edit.Button(bvSearch)->isEnabled());
}

// A disabled edit keeps its buttons disabled, even when searches are
// allowed again.
TEST(FunctionEdit, ButtonsFollowTheEditsEnabledState)
{
    TEditHost host;
    TFunctionEdit& edit = *host.edit;
    int searches = 0;
    edit.SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) { ++searches; });
    edit.setEnabled(false);
    EXPECT_FALSE(edit.Button(bvSearch)->isEnabled());
    // Turning searches back on does not enable the buttons of a disabled edit, and a Click on a
    // disabled button dispatches nothing.
    edit.SetDisableSearchs(true);
    edit.SetDisableSearchs(false);
    EXPECT_FALSE(edit.Button(bvSearch)->isEnabled());
    edit.Button(bvSearch)->Click();
    EXPECT_EQ(searches, 0);
    edit.setEnabled(true);
    EXPECT_TRUE(edit.Button(bvSearch)->isEnabled());
    edit.Button(bvSearch)->Click();
    EXPECT_EQ(searches, 1);
}

TEST(FunctionEdit, HiddenSearchButtonIgnoresTheDoubleClick)
{
    TEditHost host;
    int searches = 0;
    host.edit->SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) { ++searches; });
    host.edit->SetVisibleButtons({bvEdit});
    // The double click searches only while the search button is visible.
    QTest::mouseDClick(host.edit, Qt::LeftButton);
    EXPECT_EQ(searches, 0);
}

// Without direct input the user can neither type nor paste, but the verbs
// still change the text.
TEST(FunctionEdit, WithoutDirectInputOnlyVerbsWrite)
{
    for (const bool readOnly : {false, true}) {
        TEditHost host;
        TFunctionEdit& edit = *host.edit;
        if (readOnly)
            edit.SetReadOnly(true);
        else
            edit.SetDirectInput(false);
        // Read-only and no direct input are each tried: typing, Ctrl+V and Shift+Insert must all
        // leave the text empty. A search answer still sets both the text and Value.
        QApplication::clipboard()->setText(QStringLiteral("pegado"));
        QTest::keyClicks(&edit, QStringLiteral("abc"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_TRUE(edit.text().isEmpty()) << readOnly;
        edit.SetOnExecuteSearch([](QObject*, TTipoElemento, TEditVerb, QString& contenido, TDataSet*, bool, bool) {
            contenido = QStringLiteral("elegido");
        });
        edit.Button(bvSearch)->Click();
        EXPECT_EQ(edit.text(), QStringLiteral("elegido")) << readOnly;
        EXPECT_EQ(edit.Value(), QStringLiteral("elegido")) << readOnly;
    }
    TEditHost writable;
    // The clipboard still holds "pegado" from the loop, so a writable edit's Ctrl+V shows it.
    QTest::keyClick(writable.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(writable.edit->text(), QStringLiteral("pegado")) << "the same paste works with direct input";
}

TEST(FunctionEdit, EnteringByKeyboardSelectsAllOnlyWithDirectInput)
{
    for (const bool direct : {true, false}) {
        TEditHost host;
        host.edit->setText(QStringLiteral("texto"));
        host.edit->SetDirectInput(direct);
        host.other->setFocus();
        // Backtab from the other edit enters by keyboard. The whole text is selected only with
        // direct input.
        QTest::keyClick(host.other, Qt::Key_Backtab);
        ASSERT_TRUE(host.edit->hasFocus());
        EXPECT_EQ(host.edit->selectedText(), direct ? QStringLiteral("texto") : QString()) << direct;
    }
}

TEST(FunctionEdit, EveryKeyRaisesTheKeyDownVerb)
{
    TEditHost host;
    host.edit->SetValue(QStringLiteral("v"));
    QStringList seen;
    host.edit->SetOnKeyDownVerb([&](QObject*, TTipoElemento, TEditVerb verb, QString& value, TDataSet* data, bool, bool) {
        EXPECT_EQ(verb, bvKeyDown);
        EXPECT_EQ(data, nullptr);
        seen << value;
    });
    QTest::keyClicks(host.edit, QStringLiteral("ab"));
    QTest::keyClick(host.edit, Qt::Key_Left);
    // Every key, including Left, which types nothing, raises bvKeyDown with the stored Value and
    // no dataset. Value stays "v" because typing commits nothing.
    EXPECT_EQ(seen, QStringList({"v", "v", "v"}));
}

TEST(FunctionEdit, EnterAndEscapeReachTheFormsButtons)
{
    TEditHost host;
    auto* ok = new TExtButton(&host.form);
    ok->SetDefault(true);
    auto* cancel = new TExtButton(&host.form);
    cancel->SetCancel(true);
    ok->show();
    cancel->show();
    int oks = 0;
    int cancels = 0;
    ok->SetOnClick([&](QObject*) { ++oks; });
    cancel->SetOnClick([&](QObject*) { ++cancels; });
    host.edit->setFocus();
    // Return must reach the default button and Escape the cancel button, each once.
    QTest::keyClick(host.edit, Qt::Key_Return);
    QTest::keyClick(host.edit, Qt::Key_Escape);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 1);
}

TEST(FunctionEdit, VerbsKnowWhetherTheFormIsShownModally)
{
    TExtForm form;
    auto* edit = new TFunctionEdit(&form);
    std::vector<bool> modal;
    edit->SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool shownModally) {
        modal.push_back(shownModally);
    });
    form.show();
    edit->Button(bvSearch)->Click();
    form.hide();
    // The single shot fires once ShowModal's loop runs, so the second click sees a modal form.
    // SetModalResult then ends the loop.
    QTimer::singleShot(0, &form, [&] {
        edit->Button(bvSearch)->Click();
        form.SetModalResult(mrOk);
    });
    form.ShowModal();
    EXPECT_EQ(modal, std::vector<bool>({false, true}));
}

TEST(FunctionEdit, DatasetClearsItselfWhenDestroyed)
{
    TFunctionEdit edit;
    auto table = std::make_unique<TVlMemQuery>();
    edit.SetDataset(table.get());
    EXPECT_EQ(edit.Dataset(), table.get());
    // Destroying the dataset clears the edit's Dataset() to null.
    table.reset();
    EXPECT_EQ(edit.Dataset(), nullptr);
}

TEST(FunctionEdit, SetFromVariantShowsOnlyADifferentText)
{
    TFunctionEdit edit;
    int changes = 0;
    edit.SetOnChange([&](QObject*) { ++changes; });
    // The first call changes the text, marks it modified and fires OnChange once. The same text
    // again changes nothing and fires nothing.
    edit.SetFromVariant(QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(changes, 1);
    edit.setModified(false);
    edit.SetFromVariant(QStringLiteral("x"));
    EXPECT_FALSE(edit.isModified());
    EXPECT_EQ(changes, 1);
}

} // namespace
