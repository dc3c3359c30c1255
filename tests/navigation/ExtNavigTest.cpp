// The record navigator on a real client dataset of twenty articles.
#include "navigation/ExtNavig.h"

#include "framework/widgets/LoadPending.h"
#include "navigation/FunctionEdit.h"
#include "tests/common/DataTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/navigation/TestConfiguration.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Number of articles opened in each table. Tests read their codes as 1..20 in order: GoTo(code)
// counts from the first record, and Last gives kRows.
constexpr int kRows = 20;

// Fires the repeat timer once, as its interval elapsing would.
void FireTimer(QTimer* timer)
{
    // Builds a timer event carrying the timer's own id and delivers it synchronously, so each
    // repeat tick happens exactly when the test calls this instead of after real time.
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
}

// Shared setup: a 20-article table is linked through source. The navigator is built inside a
// loading scope and finished by Loaded() once its source and click handler are set. Every OnClick
// is recorded in clicks.
class NavigatorTest : public testing::Test {
protected:
    void SetUp() override
    {
        OpenArticles(table, kRows);
        source.SetDataSet(&table);
        window = std::make_unique<QWidget>();
        window->resize(300, 60);
        {
            // The fixture's navigator is finished by Loaded(), unlike the fresh one in
            // CreatedWithItsDefaults. The two differ in MinButtonWidth (21 against 20).
            TFormLoading loading(window.get());
            nav = new TExtDBNavigator(window.get());
        }
        nav->move(4, 4);
        nav->SetDataSource(&source);
        // Records each OnClick button in order; tests compare this list to show when OnClick ran,
        // including runs where the dataset action did not.
        nav->SetOnClick([this](QObject*, TExtNavigateBtn button) { clicks.push_back(button); });
        nav->Loaded();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The focus and key checks in the key tests are read with the window active.
        window->activateWindow();
    }

    int Code() const { return int(table.FieldByName(QStringLiteral("CODIGO")).AsInteger()); }
    // Depends on codes being 1..N in cursor order: GoTo(7) is First then MoveBy(6).
    void GoTo(int code)
    {
        table.First();
        table.MoveBy(code - 1);
    }
    void Click(TExtNavigateBtn button) { QTest::mouseClick(nav->Button(button), Qt::LeftButton); }
    // Scans every button by index and collects the enabled ones as a set, which the tests compare
    // as bits.
    TExtButtonSet Enabled() const
    {
        TExtButtonSet set;
        for (int i = 0; i < kNavButtonCount; ++i)
            if (nav->Button(TExtNavigateBtn(i))->isEnabled())
                set.Include(TExtNavigateBtn(i));
        return set;
    }
    // isVisible also depends on the window being shown, so this set reflects what is actually on
    // screen.
    TExtButtonSet Shown() const
    {
        TExtButtonSet set;
        for (int i = 0; i < kNavButtonCount; ++i)
            if (nav->Button(TExtNavigateBtn(i))->isVisible())
                set.Include(TExtNavigateBtn(i));
        return set;
    }

    TClientDataSet table;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    TExtDBNavigator* nav = nullptr;
    std::vector<TExtNavigateBtn> clicks;
};

// The fresh navigator is 241 x 25. Only Prior and Next carry tbAllowTimer. Buttons below
// kNavActionButtonCount have glyphs, and the rest have none.
TEST_F(NavigatorTest, CreatedWithItsDefaults)
{
    TExtDBNavigator fresh;
    EXPECT_EQ(fresh.size(), QSize(241, 25));
    EXPECT_EQ(fresh.VisibleButtons(), kDefaultVisibleButtons);
    EXPECT_TRUE(fresh.Flat());
    EXPECT_TRUE(fresh.ConfirmDelete());
    EXPECT_FALSE(fresh.XAutoAppend() || fresh.XForcePost() || fresh.XReadOnly() || fresh.MoveDataSet()
        || fresh.MainNavigator() || fresh.TabStop());
    EXPECT_EQ(fresh.MinButtonWidth(), 20);
    EXPECT_EQ(fresh.TipoElemento(), TECombo);
    for (int i = 0; i < kNavButtonCount; ++i) {
        const TExtNavButton* button = fresh.Button(TExtNavigateBtn(i));
        EXPECT_EQ(button->Index(), i);
        EXPECT_EQ((button->Options() & tbAllowTimer) != 0, i == nbPrior || i == nbNext) << i;
        EXPECT_EQ(button->Glyph().isNull(), i >= kNavActionButtonCount) << i;
    }
    // Loading takes 241 div 11 as the minimum.
    EXPECT_EQ(nav->MinButtonWidth(), 21);
    // Eleven visible buttons at 21 use 231 of 241 pixels, which leaves 10 spare. The five buttons
    // before Delete and the five after it each take one, so First is 22 wide, Delete starts at 5 x
    // 22 = 110 and stays 21, and Search ends at x = 240.
    EXPECT_EQ(nav->ButtonWidth(), 21);
    EXPECT_EQ(nav->Button(nbFirst)->geometry(), QRect(0, 0, 22, 25));
    EXPECT_EQ(nav->Button(nbDelete)->geometry(), QRect(22 * 5, 0, 21, 25)) << "the middle button gets no spare pixel";
    EXPECT_EQ(nav->Button(nbSearch)->geometry().right(), 240);
}

TEST_F(NavigatorTest, DefaultHintsExactly)
{
    const QStringList expected{"Primer registro", "Registro anterior", "Registro siguiente", "Ultimo registro",
        "Insertar registro", "Eliminar registro", "Editar registro", "Guardar cambios", "Cancelar cambios",
        "Volver a leer el registro", "Buscar registro", "", "", "", "", "", "", "", ""};
    // The eleven action buttons have texts and the remaining buttons have empty hints; each
    // button's tooltip is checked against its own entry by index.
    EXPECT_EQ(TExtDBNavigator::DefaultHints(), expected);
    EXPECT_EQ(nav->Hints(), expected);
    for (int i = 0; i < kNavButtonCount; ++i)
        EXPECT_EQ(nav->Button(TExtNavigateBtn(i))->toolTip(), expected[i]) << i;
}

TEST_F(NavigatorTest, HintArrayAndHints)
{
    // A bracketed, semicolon-separated list sets hints by position.
    nav->SetHintArray(QStringLiteral("[Primero;;Siguiente]"));
    EXPECT_EQ(nav->Button(nbFirst)->toolTip(), "Primero");
    EXPECT_EQ(nav->Button(nbPrior)->toolTip(), "Registro anterior") << "an empty entry keeps the default";
    EXPECT_EQ(nav->Button(nbNext)->toolTip(), "Siguiente");
    EXPECT_EQ(nav->Button(nbLast)->toolTip(), "Ultimo registro");

    // The raw text is still stored and returned by HintArray even though no hint changes.
    nav->SetHintArray(QStringLiteral("Otro;Texto"));
    EXPECT_EQ(nav->Button(nbFirst)->toolTip(), "Primero") << "without brackets the text is ignored";
    EXPECT_EQ(nav->HintArray(), "Otro;Texto");

    nav->SetHints(TExtDBNavigator::DefaultHints());
    EXPECT_EQ(nav->Button(nbFirst)->toolTip(), "Primer registro") << "the default hints clear the custom ones";
    // Eleven semicolons put "Uno" at position 11, which is nbAdditional1; that button also takes
    // the hint as its accessible name.
    nav->SetHintArray(QStringLiteral("[;;;;;;;;;;;Uno]"));
    EXPECT_EQ(nav->Button(nbAdditional1)->toolTip(), "Uno");
    EXPECT_EQ(nav->Button(nbAdditional1)->accessibleName(), "Uno");
}

// The cases run in order on one table and build on each other. Edit changes record 3's name and
// leaves it in edit state. Post saves "Cambiado". Cancel reopens the same record and discards
// "Descartado", so the name stays "Cambiado". Refresh expects exactly one AfterRefresh call.
TEST_F(NavigatorTest, EveryButtonActsOnTheDataset)
{
    int refreshes = 0;
    table.SetAfterRefresh([&](TDataSet&) { ++refreshes; });
    const struct {
        const char* name;
        TExtNavigateBtn button;
        std::function<void()> before;
        std::function<void()> check;
    } cases[] = {
        {"First", nbFirst, [&] { GoTo(7); }, [&] { EXPECT_EQ(Code(), 1); }},
        {"Prior", nbPrior, [&] { GoTo(7); }, [&] { EXPECT_EQ(Code(), 6); }},
        {"Next", nbNext, [&] { GoTo(7); }, [&] { EXPECT_EQ(Code(), 8); }},
        {"Last", nbLast, [&] { GoTo(7); }, [&] { EXPECT_EQ(Code(), kRows); }},
        {"Insert", nbInsert, [&] { GoTo(7); },
            [&] {
                EXPECT_EQ(table.State(), dsInsert);
                table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(99);
                table.Post();
                // Position 6 is the seventh slot, where record 7 stood before the insert.
                EXPECT_EQ(Codes(table)[6], 99) << "inserted before the current record";
            }},
        {"Edit", nbEdit, [&] { GoTo(3); },
            [&] {
                EXPECT_EQ(table.State(), dsEdit);
                table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Cambiado"));
            }},
        {"Post", nbPost, [] {},
            [&] {
                EXPECT_EQ(table.State(), dsBrowse);
                EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), "Cambiado");
            }},
        {"Cancel", nbCancel,
            [&] {
                table.Edit();
                table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Descartado"));
            },
            [&] {
                EXPECT_EQ(table.State(), dsBrowse);
                EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), "Cambiado");
            }},
        {"Refresh", nbRefresh, [] {}, [&] { EXPECT_EQ(refreshes, 1); }},
    };
    // clicks is cleared after before() so each case sees only its own button. The enabled check is
    // an ASSERT because a disabled widget ignores the mouse click, and the later checks would then
    // be meaningless.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        clicks.clear();
        ASSERT_TRUE(nav->Button(c.button)->isEnabled());
        Click(c.button);
        c.check();
        EXPECT_EQ(clicks, std::vector{c.button}) << "OnClick after the action";
    }
}

// With XAutoAppend, Insert pressed on record 3 still adds the new record at the end.
TEST_F(NavigatorTest, AutoAppendAppendsAtTheEnd)
{
    nav->SetXAutoAppend(true);
    GoTo(3);
    Click(nbInsert);
    ASSERT_EQ(table.State(), dsInsert);
    table.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(99);
    table.Post();
    EXPECT_EQ(Codes(table).back(), 99);
}

TEST_F(NavigatorTest, DeleteAsksAndTheAnswerDecides)
{
    const struct {
        const char* answer;
        int remaining;
        int codeAfter;
    } cases[] = {{"Cancelar", kRows, 5}, {"Aceptar", kRows - 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        GoTo(5);
        clicks.clear();
        // Answers the confirmation with the given button text and records the texts it was shown.
        TMessageBoxAnswerer answerer(QString::fromUtf8(c.answer));
        Click(nbDelete);
        EXPECT_EQ(answerer.Texts(), QStringList{"¿Desea eliminar el registro?"});
        EXPECT_EQ(table.RecordCount(), c.remaining);
        EXPECT_EQ(Code(), c.codeAfter);
        EXPECT_EQ(clicks, std::vector{nbDelete}) << "OnClick whatever the answer";
    }
    nav->SetConfirmDelete(false);
    GoTo(1);
    Click(nbDelete);
    // One record was already deleted by the "Aceptar" case, so this second deletion leaves kRows -
    // 2.
    EXPECT_EQ(table.RecordCount(), kRows - 2) << "no question without ConfirmDelete";
}

TEST_F(NavigatorTest, SearchRaisesOnSearchWithItsArguments)
{
    // Every field starts at a value the search must overwrite, so each check proves the argument
    // was actually passed.
    struct {
        int calls = 0;
        QObject* sender = nullptr;
        TTipoElemento tipo = TECombo;
        TEditVerb verb = bvEdit;
        QString text = "x";
        TDataSet* data = nullptr;
        bool large = true;
        bool modal = true;
    } seen;
    nav->SetTipoElemento(TEAgente);
    nav->SetOnSearch([&](QObject* sender, TTipoElemento tipo, TEditVerb verb, QString& text, TDataSet* data,
                         bool large, bool modal) {
        ++seen.calls;
        // Passes the already incremented count back in, so the aggregate assignment does not reset
        // calls.
        seen = {seen.calls, sender, tipo, verb, text, data, large, modal};
        // Moving to the last record is how the handler shows whether the dataset it received is
        // the navigator's.
        if (data)
            data->Last();
    });
    Click(nbSearch);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sender, nav);
    EXPECT_EQ(seen.tipo, TEAgente);
    EXPECT_EQ(seen.verb, bvSearch);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(seen.data, nullptr) << "the dataset only with MoveDataSet";
    EXPECT_FALSE(seen.large);
    EXPECT_FALSE(seen.modal);
    // With MoveDataSet the table itself is passed, and the handler's Last moves the navigator's
    // record to code 20.
    nav->SetMoveDataSet(true);
    Click(nbSearch);
    EXPECT_EQ(seen.data, &table);
    EXPECT_EQ(Code(), kRows) << "the search moved the dataset";
}

// Calls BtnClick directly, without the mouse. BeforeAction and the move run only while the dataset
// is active. OnClick still runs on a closed dataset and with no source at all.
TEST_F(NavigatorTest, ActionsNeedAnActiveSourceButOnClickAlwaysRuns)
{
    std::vector<TExtNavigateBtn> before;
    nav->SetBeforeAction([&](QObject*, TExtNavigateBtn button) { before.push_back(button); });
    GoTo(4);
    nav->BtnClick(nbNext);
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(before, std::vector{nbNext});
    table.Close();
    nav->BtnClick(nbFirst);
    EXPECT_EQ(before, std::vector{nbNext}) << "no BeforeAction on a closed dataset";
    EXPECT_EQ(clicks, (std::vector{nbNext, nbFirst}));
    nav->SetDataSource(nullptr);
    nav->BtnClick(nbAdditional2);
    EXPECT_EQ(clicks.back(), nbAdditional2);
}

TEST_F(NavigatorTest, EnablingFollowsTheDatasetState)
{
    // Every button outside the default visible set. The cases expect these enabled whenever the
    // navigator is enabled and its dataset open, and disabled in the disabled and closed cases.
    const TExtButtonSet users = TExtButtonSet::FromBits(~kDefaultVisibleButtons.Bits());
    const auto with = [&](TExtButtonSet set) { return TExtButtonSet::FromBits(set.Bits() | users.Bits()); };
    const auto goTo = [](TDataSet& ds, int code) {
        ds.First();
        ds.MoveBy(code - 1);
    };
    // At the first record the First and Prior buttons are off, and at the last record Next and
    // Last are. Editing or inserting turns Edit and Search off and Post and Cancel on. Read-only
    // on either side leaves only moves and Search. An empty table keeps Insert, Edit, Refresh and
    // Search.
    const struct {
        const char* name;
        std::function<void(TClientDataSet&)> setUp;
        TExtButtonSet expected;
    } cases[] = {
        {"first", [](TClientDataSet& ds) { ds.First(); },
            with({nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"middle", [&](TClientDataSet& ds) { goTo(ds, 10); },
            with({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"last", [](TClientDataSet& ds) { ds.Last(); },
            with({nbFirst, nbPrior, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"editing", [&](TClientDataSet& ds) { goTo(ds, 10); ds.Edit(); },
            with({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh})},
        {"inserting", [&](TClientDataSet& ds) { goTo(ds, 10); ds.Insert(); },
            with({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh})},
        {"dataset read-only", [&](TClientDataSet& ds) { ds.SetReadOnly(true); goTo(ds, 10); },
            with({nbFirst, nbPrior, nbNext, nbLast, nbSearch})},
        {"navigator read-only", [&](TClientDataSet& ds) { nav->SetXReadOnly(true); goTo(ds, 10); },
            with({nbFirst, nbPrior, nbNext, nbLast, nbSearch})},
        {"navigator disabled", [&](TClientDataSet& ds) { goTo(ds, 10); nav->setEnabled(false); }, {}},
        {"closed", [](TClientDataSet& ds) { ds.Close(); }, {}},
        {"empty", [](TClientDataSet& ds) { ds.EmptyDataSet(); },
            with({nbInsert, nbEdit, nbRefresh, nbSearch})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read-only and enabled are reset each round because two cases change them on the
        // navigator itself.
        nav->SetXReadOnly(false);
        nav->setEnabled(true);
        // Each case gets a fresh dataset so states such as edit or empty don't leak into the next.
        // The source is pointed back at table before ds goes out of scope.
        TClientDataSet ds;
        OpenArticles(ds, kRows);
        source.SetDataSet(&ds);
        c.setUp(ds);
        EXPECT_EQ(Enabled().Bits(), c.expected.Bits());
        source.SetDataSet(&table);
    }
}

TEST_F(NavigatorTest, ForcePostShowsOnlyPostCancelAndFixedButtons)
{
    // Adds three extra buttons to the eleven defaults, giving the 14 counted after posting.
    // nbAdditional1 is not a fixed button, so force post hides it.
    nav->SetVisibleButtons(TExtButtonSet::FromBits(kDefaultVisibleButtons.Bits()
        | TExtButtonSet{nbAdditional1, nbAdditionalFijo1, nbAdditionalFijo3}.Bits()));
    nav->SetXForcePost(true);
    // The width each button had with all 14 visible, captured before editing so the fixed buttons
    // can be compared against it.
    const int fixedWidth = nav->ButtonWidth();
    const int width = nav->width();
    GoTo(4);
    Click(nbEdit);
    ASSERT_EQ(table.State(), dsEdit);
    EXPECT_EQ(Shown(), (TExtButtonSet{nbPost, nbCancel, nbAdditionalFijo1, nbAdditionalFijo3}));
    EXPECT_EQ(nav->Button(nbAdditionalFijo1)->width(), fixedWidth) << "fixed buttons keep their width";
    EXPECT_EQ(nav->Button(nbAdditionalFijo3)->width(), fixedWidth);
    EXPECT_EQ(nav->width(), width);
    // Post and Cancel share what the two fixed buttons leave, so the total width doesn't change.
    EXPECT_EQ(nav->Button(nbPost)->width() + nav->Button(nbCancel)->width() + 2 * fixedWidth, width);
    Click(nbPost);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(nav->VisibleButtons().Count(), 14) << "posting brings the set back";
    EXPECT_TRUE(nav->Button(nbEdit)->isVisible());

    // Calling Insert on the table, not through the button, also triggers the reduced set, so it
    // follows the dataset state.
    table.Insert();
    EXPECT_EQ(Shown(), (TExtButtonSet{nbPost, nbCancel, nbAdditionalFijo1, nbAdditionalFijo3}));
    Click(nbCancel);
    EXPECT_EQ(nav->VisibleButtons().Count(), 14) << "cancelling brings the set back";

    table.Edit();
    // Stored while editing and applied only once the edit ends.
    nav->SetVisibleButtons(TExtButtonSet{nbFirst, nbLast, nbAdditionalFijo2});
    EXPECT_EQ(Shown(), (TExtButtonSet{nbPost, nbCancel, nbAdditionalFijo2})) << "a set given while editing waits";
    table.Cancel();
    EXPECT_EQ(Shown(), (TExtButtonSet{nbFirst, nbLast, nbAdditionalFijo2}));
}

// With TabStop, a mouse click focuses the navigator on that button, and Space clicks the focused
// button. Two Lefts go from Next back to First, and a third stays there. At record 1 First is
// disabled, so the second Space neither moves nor records a click.
TEST_F(NavigatorTest, KeysMoveTheFocusAndSpaceClicks)
{
    nav->SetTabStop(true);
    GoTo(5);
    QTest::mouseClick(nav->Button(nbNext), Qt::LeftButton);
    EXPECT_TRUE(nav->hasFocus()) << "clicking a button focuses a tab-stop navigator";
    EXPECT_EQ(nav->FocusedButton(), nbNext);
    EXPECT_EQ(Code(), 6);
    QTest::keyClick(nav, Qt::Key_Space);
    EXPECT_EQ(Code(), 7);
    QTest::keyClick(nav, Qt::Key_Left);
    QTest::keyClick(nav, Qt::Key_Left);
    EXPECT_EQ(nav->FocusedButton(), nbFirst);
    QTest::keyClick(nav, Qt::Key_Left);
    EXPECT_EQ(nav->FocusedButton(), nbFirst) << "stops at the first";
    QTest::keyClick(nav, Qt::Key_Space);
    EXPECT_EQ(Code(), 1);
    QTest::keyClick(nav, Qt::Key_Space);
    EXPECT_EQ(Code(), 1) << "a disabled button is not clicked";
    EXPECT_EQ(clicks, (std::vector{nbNext, nbNext, nbFirst}));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(nav, Qt::Key_Right);
    // Search is the last of the default visible buttons.
    EXPECT_EQ(nav->FocusedButton(), nbSearch) << "stops at the last visible";
}

// After setFocus, two Rights reach Next, so focus starts at First. Entering edit under force post
// hides Next and moves the focus to Post. Space then posts at record 5 instead of advancing, and
// records only nbPost.
TEST_F(NavigatorTest, SpaceNeverRunsAButtonForcePostHid)
{
    nav->SetTabStop(true);
    nav->SetXForcePost(true);
    GoTo(5);
    nav->setFocus();
    QTest::keyClick(nav, Qt::Key_Right);
    QTest::keyClick(nav, Qt::Key_Right);
    ASSERT_EQ(nav->FocusedButton(), nbNext);
    table.Edit();
    EXPECT_EQ(nav->FocusedButton(), nbPost) << "the focus leaves the hidden button";
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Guardado"));
    QTest::keyClick(nav, Qt::Key_Space);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Code(), 5) << "Space posted instead of moving on";
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), "Guardado");
    EXPECT_EQ(clicks, std::vector{nbPost});
}

// Pressing starts the timer at 400 and moves nothing. The first tick moves and drops the interval
// to 100. Five more ticks bring code 1 to 7, and the release makes 8. The seven clicks are six
// ticks plus the release. From record 18, reaching 20 disables Next and stops the timer.
TEST_F(NavigatorTest, HoldingNextRepeatsOnTheTimer)
{
    GoTo(1);
    TExtNavButton* next = nav->Button(nbNext);
    QTest::mousePress(next, Qt::LeftButton);
    QTimer* timer = next->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 400);
    EXPECT_EQ(Code(), 1) << "nothing before the first interval";
    FireTimer(timer);
    EXPECT_EQ(timer->interval(), 100);
    for (int i = 0; i < 5; ++i)
        FireTimer(timer);
    EXPECT_EQ(Code(), 7);
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_EQ(Code(), 8) << "the release is the ordinary click";
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(clicks.size(), 7u);

    GoTo(kRows - 2);
    QTest::mousePress(next, Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        FireTimer(timer);
    EXPECT_EQ(Code(), kRows);
    EXPECT_FALSE(timer->isActive()) << "reaching the last record ends the repeat";
    EXPECT_FALSE(next->isEnabled());
}

// Three ticks back from 10 reach 7, and the release makes 6. First never gets a repeat timer, and
// pressing Last does not create one.
TEST_F(NavigatorTest, HoldingPriorRepeatsBackwards)
{
    GoTo(10);
    TExtNavButton* prior = nav->Button(nbPrior);
    QTest::mousePress(prior, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        FireTimer(prior->RepeatTimer());
    QTest::mouseRelease(prior, Qt::LeftButton);
    EXPECT_EQ(Code(), 6);
    EXPECT_EQ(nav->Button(nbFirst)->RepeatTimer(), nullptr);
    QTest::mousePress(nav->Button(nbLast), Qt::LeftButton);
    EXPECT_EQ(nav->Button(nbLast)->RepeatTimer(), nullptr) << "only Prior and Next repeat";
    QTest::mouseRelease(nav->Button(nbLast), Qt::LeftButton);
}

// A width of 100 is raised to 11 x 21 = 231, the visible count times the 21-pixel minimum, while
// the height follows the requested 30. Two visible buttons split the whole width between them.
// With none visible, any width is kept.
TEST_F(NavigatorTest, LayoutFollowsResizeAndVisibleButtons)
{
    nav->resize(100, 30);
    EXPECT_EQ(nav->width(), 11 * 21) << "never narrower than the buttons at the minimum";
    EXPECT_EQ(nav->Button(nbFirst)->height(), 30);
    nav->SetVisibleButtons(TExtButtonSet{nbFirst, nbLast});
    EXPECT_EQ(nav->VisibleButtonCount(), 2);
    EXPECT_FALSE(nav->Button(nbPrior)->isVisible());
    EXPECT_EQ(nav->Button(nbFirst)->width() + nav->Button(nbLast)->width(), nav->width());
    nav->SetVisibleButtons(TExtButtonSet{});
    EXPECT_EQ(nav->VisibleButtonCount(), 0);
    nav->resize(50, 25);
    EXPECT_EQ(nav->width(), 50) << "no button, no minimum";
}

// Destroying the source while linked nulls the navigator's reference and disables every button;
// BtnClick still raises OnClick.
TEST_F(NavigatorTest, DestroyedSourceClearsTheLink)
{
    auto other = std::make_unique<TDataSource>();
    other->SetDataSet(&table);
    nav->SetDataSource(other.get());
    other.reset();
    EXPECT_EQ(nav->DataSource(), nullptr);
    EXPECT_EQ(Enabled().Bits(), 0u);
    nav->BtnClick(nbFirst);
    EXPECT_EQ(clicks, std::vector{nbFirst});
}

TEST_F(NavigatorTest, ConfiguredShortCutsReachTheFormsControls)
{
    // The same values are written into the configuration as decimal text and then dispatched as
    // shortcuts, so each key finds its setting.
    const int ctrlN = 'N' + 0x4000;
    const int ctrlB = 'B' + 0x4000;
    const int ctrlP = 'P' + 0x4000;
    const TTestConfiguration config({"SHORTCUTNEXT=" + QString::number(ctrlN),
        "SHORTCUTEDITSEARCH=" + QString::number(ctrlB), "IMPRIMIR=" + QString::number(ctrlP)});
    auto* edit = new TFunctionEdit(window.get());
    edit->move(4, 32);
    edit->SetVisibleButtons({bvSearch});
    int searches = 0;
    edit->SetOnExecuteSearch([&](QObject*, TTipoElemento, TEditVerb, QString&, TDataSet*, bool, bool) { ++searches; });
    auto* print = new TExtSpeedButton(window.get());
    print->move(200, 32);
    // The lowercase name here is matched to the uppercase IMPRIMIR entry in the configuration.
    print->SetConfigSortCut(QStringLiteral("imprimir"));
    int prints = 0;
    print->SetOnClick([&](QObject*) { ++prints; });
    edit->show();
    print->show();
    // The search shortcut goes to the focused function edit, so focus is set and pending events
    // are processed before any dispatch.
    edit->setFocus();
    QCoreApplication::processEvents();

    GoTo(3);
    EXPECT_FALSE(DispatchConfiguredShortCut(nullptr, window.get(), TShortCut(ctrlN))) << "no configuration, no shortcut";
    EXPECT_EQ(Code(), 3);
    EXPECT_TRUE(DispatchConfiguredShortCut(&config, window.get(), TShortCut(ctrlN)))
        << "not the main navigator: its button carries the setting's name";
    EXPECT_EQ(Code(), 4);
    nav->SetMainNavigator(true);
    EXPECT_TRUE(DispatchConfiguredShortCut(&config, window.get(), TShortCut(ctrlN)));
    EXPECT_EQ(Code(), 5);
    // Both dispatches, before and after MainNavigator, clicked Next: codes 3 -> 4 -> 5.
    EXPECT_EQ(clicks, (std::vector{nbNext, nbNext}));

    EXPECT_TRUE(DispatchConfiguredShortCut(&config, window.get(), TShortCut(ctrlB)));
    EXPECT_EQ(searches, 1) << "the focused function edit's search verb";
    EXPECT_TRUE(DispatchConfiguredShortCut(&config, window.get(), TShortCut(ctrlP)));
    EXPECT_EQ(prints, 1);
    // A key with no configured setting is not taken.
    EXPECT_FALSE(DispatchConfiguredShortCut(&config, window.get(), TShortCut('Q' + 0x4000)));

    // Moving past the last record disables Next, so the shortcut is reported as handled while
    // neither moving nor raising OnClick.
    table.Last();
    table.Next();
    ASSERT_FALSE(nav->Button(nbNext)->isEnabled());
    EXPECT_TRUE(DispatchConfiguredShortCut(&config, window.get(), TShortCut(ctrlN)));
    EXPECT_EQ(clicks.size(), 2u) << "the key is taken, but a disabled button never runs, not even by its name";
}

} // namespace
