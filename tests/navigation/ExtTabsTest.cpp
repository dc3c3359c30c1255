/*
 * These tests cover the page control, its tab sheets and the notebook. TPagesHost builds a shown,
 * active form holding a page control with one sheet per caption and a QLineEdit on each sheet, so
 * tests can drive keys and clicks and check layout. The justified tab width works out as the
 * control width minus 7, divided by the visible tabs and rounded down: 400 wide with three tabs
 * gives 131, and 694 with two gives 343. Other tests cover the OnChanging veto, show and hide
 * events, padding captions to a wanted row count, owner drawing, and the notebook's page list.
 */
#include "navigation/ExtTabs.h"

#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtForm.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown form holding a page control with one edit on each sheet.
struct TPagesHost {
    TExtForm form;
    // The form is the page control's Qt parent, so the control and all its sheets are freed with
    // the host.
    TExtPageControl* pages = new TExtPageControl(&form);
    std::vector<TExtTabSheet*> sheets;
    std::vector<QLineEdit*> edits;

    explicit TPagesHost(const QStringList& captions = {"Parámetros", "Registro", "Notas"}, QSize size = {400, 200})
    {
        for (const QString& caption : captions) {
            auto* sheet = new TExtTabSheet(pages);
            sheet->SetCaption(caption);
            edits.push_back(new QLineEdit(sheet));
            sheets.push_back(sheet);
        }
        pages->setGeometry(QRect(QPoint(0, 0), size));
        form.resize(size);
        form.show();
        form.activateWindow();
        // The host is not a test fixture, so a window that never becomes active is reported with
        // EXPECT rather than ASSERT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST(ExtPageControl, NewControlDefaults)
{
    TExtPageControl pages;
    // A control that is not shown keeps TabJustify on and still reports TabWidth 0.
    EXPECT_EQ(pages.size(), QSize(289, 193));
    EXPECT_EQ(pages.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(pages.TabJustify());
    EXPECT_EQ(pages.LineasMultiLine(), 1);
    EXPECT_EQ(pages.Style(), tsTabs);
    EXPECT_EQ(pages.TabPosition(), tpTop);
    EXPECT_EQ(pages.TabWidth(), 0);
    EXPECT_EQ(pages.ActivePage(), nullptr);
}

TEST(ExtPageControl, FirstSheetBecomesTheShownOne)
{
    TPagesHost host;
    EXPECT_EQ(host.pages->ActivePage(), host.sheets[0]);
    EXPECT_TRUE(host.sheets[0]->isVisible());
    EXPECT_FALSE(host.sheets[1]->isVisible());
    EXPECT_EQ(host.sheets[1]->PageIndex(), 1);
    EXPECT_EQ(host.sheets[2]->TabIndex(), 2);
    EXPECT_TRUE(host.pages->rect().contains(host.sheets[0]->geometry()));
    // On top, the sheet area starts below the bottom edge of the first tab.
    EXPECT_GT(host.sheets[0]->geometry().top(), host.pages->TabRect(0).bottom()) << "below the tabs";
}

// The database error window's control: 694 wide, two tabs at the bottom.
TEST(ExtPageControl, JustifiedTabsFillTheEdge)
{
    TPagesHost host({"Parámetros", "Registro"}, {694, 300});
    host.pages->SetTabPosition(tpBottom);
    // With two visible tabs, (694 - 7) / 2 rounds down to 343.
    EXPECT_EQ(host.pages->TabWidth(), 343);
    EXPECT_EQ(host.pages->TabRect(0).width(), 343);
    EXPECT_EQ(host.pages->TabRect(1).width(), 343);
    EXPECT_GT(host.pages->TabRect(0).top(), host.sheets[0]->geometry().bottom()) << "tabs below the sheets";
    host.pages->resize(407, 300);
    // At a width of 407, (407 - 7) / 2 gives 200.
    EXPECT_EQ(host.pages->TabWidth(), 200);
    host.sheets[1]->SetTabVisible(false);
    // Hiding one tab leaves a single visible tab, which gets the whole 400.
    EXPECT_EQ(host.pages->TabWidth(), 400);
}

// A size met before the control is first shown does not count: a control
// created tiny and shown at its real size keeps TabJustify.
TEST(ExtPageControl, JustificationWaitsForRealGeometry)
{
    TExtForm form;
    auto* pages = new TExtPageControl(&form);
    for (const char* caption : {"Uno", "Dos"})
        (new TExtTabSheet(pages))->SetCaption(QString::fromLatin1(caption));
    // The tiny size and the Loaded call come before the form is shown, so they change neither
    // TabJustify nor TabWidth.
    pages->resize(5, 5);
    pages->Loaded();
    EXPECT_TRUE(pages->TabJustify());
    EXPECT_EQ(pages->TabWidth(), 0);
    pages->resize(407, 200);
    form.resize(407, 200);
    form.show();
    EXPECT_TRUE(pages->TabJustify());
    // After showing at 407 wide with two tabs, the width is (407 - 7) / 2 = 200.
    EXPECT_EQ(pages->TabWidth(), 200);
    // Shown and then made narrower than 7 pixels plus the tabs: 0, and
    // justification off.
    pages->resize(8, 200);
    // At a width of 8, (8 - 7) / 2 rounds down to 0, and a zero width turns justification off.
    EXPECT_EQ(pages->TabWidth(), 0);
    EXPECT_FALSE(pages->TabJustify());
}

TEST(ExtPageControl, TabWidthSetterRules)
{
    TPagesHost host;
    // A negative width throws EVlException with a range message and leaves the width unchanged.
    try {
        host.pages->SetTabWidth(-1);
        ADD_FAILURE() << "a negative width must be refused";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Propiedad TExtPageControl fuera de rango"));
    }
    // Three tabs on a control 400 wide: (400 - 7) / 3 = 131.
    EXPECT_EQ(host.pages->TabWidth(), 131);
    host.pages->SetTabWidth(90);
    EXPECT_TRUE(host.pages->TabJustify()) << "a non-zero width keeps it";
    // With a fixed width of 90, tab 1 starts at x = 92 and takes the first tab's top and height.
    EXPECT_EQ(host.pages->TabRect(1), QRect(92, host.pages->TabRect(0).top(), 90, host.pages->TabRect(0).height()));
    host.pages->SetTabWidth(0);
    EXPECT_FALSE(host.pages->TabJustify()) << "a different 0 switches it off";
    host.pages->SetTabJustify(true);
    host.pages->SetTabJustify(false);
    host.pages->SetTabWidth(0);
    // Turning TabJustify back on recomputes the width, giving 131 again.
    host.pages->SetTabJustify(true);
    EXPECT_EQ(host.pages->TabWidth(), 131);
}

TEST(ExtPageControl, NoVisibleTabKeepsTheWidth)
{
    TPagesHost host({"Uno"});
    host.pages->SetTabWidth(50);
    host.sheets[0]->SetTabVisible(false);
    host.pages->SetTabJustify(true);
    // With no visible tab there is nothing to divide by, so the earlier 50 is kept.
    EXPECT_EQ(host.pages->TabWidth(), 50);
    EXPECT_EQ(host.pages->ActivePage(), nullptr) << "a hidden tab's sheet is not shown";
}

TEST(ExtPageControl, KeyboardSwitchesSheetsFromInside)
{
    TPagesHost host;
    int changes = 0;
    host.pages->SetOnChange([&](QObject* sender) {
        EXPECT_EQ(sender, host.pages);
        ++changes;
    });
    host.edits[0]->setFocus();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int sheet;
    } steps[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 2},
        {"Ctrl+Tab wraps round", Qt::Key_Tab, Qt::ControlModifier, 0},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, 1},
    };
    for (const auto& step : steps) {
        // Keys go to whatever widget has the focus, so each step starts from the edit that the
        // previous step focused.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(host.pages->ActivePageIndex(), step.sheet) << step.name;
        EXPECT_TRUE(host.edits[size_t(step.sheet)]->hasFocus()) << step.name << ": the new sheet's first control";
    }
    // Each of the five steps raised OnChange once.
    EXPECT_EQ(changes, 5);
}

TEST(ExtPageControl, ArrowsMoveAlongTheFocusedTabRow)
{
    TPagesHost host;
    host.pages->setFocus();
    QTest::keyClick(host.pages, Qt::Key_Right);
    EXPECT_EQ(host.pages->ActivePageIndex(), 1);
    QTest::keyClick(host.pages, Qt::Key_Down);
    EXPECT_EQ(host.pages->ActivePageIndex(), 2);
    QTest::keyClick(host.pages, Qt::Key_Right);
    // Arrow keys stop at the last tab, unlike Ctrl+Tab, which wraps round.
    EXPECT_EQ(host.pages->ActivePageIndex(), 2) << "no wrapping";
    QTest::keyClick(host.pages, Qt::Key_Left);
    EXPECT_EQ(host.pages->ActivePageIndex(), 1);
    EXPECT_TRUE(host.pages->hasFocus());
}

TEST(ExtPageControl, OnChangingVetoesTheChange)
{
    TPagesHost host;
    bool allow = false;
    int asked = 0;
    int changes = 0;
    host.pages->SetOnChanging([&](QObject*, bool& allowChange) {
        // The handler always receives allowChange as true and can veto by setting it to false.
        EXPECT_TRUE(allowChange) << "true on entry";
        ++asked;
        allowChange = allow;
    });
    host.pages->SetOnChange([&](QObject*) { ++changes; });
    QTest::mouseClick(host.pages, Qt::LeftButton, {}, host.pages->TabRect(1).center());
    QTest::keyClick(host.pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(host.pages->ActivePageIndex(), 0);
    // The click and Ctrl+Tab were both asked about and both refused, so no change took place and
    // OnChange never ran.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(changes, 0);
    allow = true;
    QTest::mouseClick(host.pages, Qt::LeftButton, {}, host.pages->TabRect(2).center());
    EXPECT_EQ(host.pages->ActivePageIndex(), 2);
    EXPECT_EQ(changes, 1);
    host.pages->SetActivePageIndex(0);
    // SetActivePageIndex from code neither asks OnChanging nor raises OnChange: both counts stay
    // as they were.
    EXPECT_EQ(asked, 3) << "a change from code asks nobody";
    EXPECT_EQ(changes, 1);
}

TEST(ExtPageControl, SheetsHearWhenShownAndHidden)
{
    TPagesHost host;
    QStringList heard;
    for (TExtTabSheet* sheet : host.sheets) {
        sheet->SetOnShow([&heard, sheet](QObject*) { heard << "show " + sheet->Caption(); });
        sheet->SetOnHide([&heard, sheet](QObject*) { heard << "hide " + sheet->Caption(); });
    }
    host.pages->SetActivePage(host.sheets[2]);
    // Only the old sheet's hide and the new sheet's show are heard, with the hide first; the sheet
    // in between hears nothing.
    EXPECT_EQ(heard, QStringList({"hide Parámetros", "show Notas"}));
}

TEST(ExtPageControl, HidingTheShownTabShowsAnother)
{
    TPagesHost host;
    host.pages->SetActivePageIndex(1);
    host.sheets[1]->SetTabVisible(false);
    EXPECT_EQ(host.pages->VisibleTabCount(), 2);
    EXPECT_EQ(host.pages->ActivePage(), host.sheets[0]);
    EXPECT_EQ(host.sheets[2]->TabIndex(), 1);
    // A hidden tab has TabIndex -1, and the visible tabs after it move down by one.
    EXPECT_EQ(host.sheets[1]->TabIndex(), -1);
    delete host.sheets[0];
    // Deleting the active sheet makes the remaining visible sheet active.
    EXPECT_EQ(host.pages->ActivePage(), host.sheets[2]);
    EXPECT_EQ(host.pages->PageCount(), 2);
}

TEST(ExtPageControl, SheetsMoveBetweenPositions)
{
    TPagesHost host;
    host.sheets[2]->SetPageIndex(0);
    EXPECT_EQ(host.pages->Pages(0), host.sheets[2]);
    // Moving sheet 2 to index 0 pushes the other sheets one place up.
    EXPECT_EQ(host.sheets[0]->PageIndex(), 1);
    host.sheets[1]->SetPageControl(nullptr);
    EXPECT_EQ(host.pages->PageCount(), 2);
    // Taking a sheet out of the control leaves it with PageIndex -1 and the control with two
    // pages.
    EXPECT_EQ(host.sheets[1]->PageIndex(), -1);
    delete host.sheets[1];
}

// Ten short captions on a 300-pixel control: with TabJustify off and three
// rows wanted, the captions are padded until the tabs take three rows, and
// setting the rule again starts from the plain captions.
TEST(ExtPageControl, CaptionsArePaddedToTheWantedRows)
{
    TPagesHost host({"Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis", "Siete"}, {300, 200});
    // A zero width turns justification off, which padding needs.
    host.pages->SetTabWidth(0);
    host.pages->SetMultiLine(true);
    EXPECT_EQ(host.pages->RowCount(), 1);
    host.pages->SetLineasMultiLine(3);
    EXPECT_EQ(host.pages->RowCount(), 3);
    // TabCaption is the padded text shown on the tab; Caption and the accessible name keep the
    // plain text.
    EXPECT_NE(host.sheets[0]->TabCaption(), host.sheets[0]->Caption());
    EXPECT_TRUE(host.sheets[0]->TabCaption().startsWith(QLatin1Char(' ')));
    EXPECT_EQ(host.sheets[0]->Caption(), QStringLiteral("Uno")) << "the caption itself is never padded";
    EXPECT_EQ(host.sheets[0]->accessibleName(), QStringLiteral("Uno"));
    const QString padded = host.sheets[0]->TabCaption();
    // Applying the rule again starts from the plain captions, so the padding comes out the same.
    host.pages->SetMultiLine(true);
    EXPECT_EQ(host.sheets[0]->TabCaption(), padded) << "restored, then padded anew the same way";
    // A single row removes all padding.
    host.pages->SetLineasMultiLine(1);
    for (const TExtTabSheet* sheet : host.sheets)
        EXPECT_EQ(sheet->TabCaption(), sheet->Caption());
    EXPECT_EQ(host.pages->RowCount(), 1);
    host.pages->SetLineasMultiLine(50);
    // Asking for 50 rows gives one row per tab, here 7.
    EXPECT_EQ(host.pages->RowCount(), 7) << "never more rows than tabs, and the rule ends";
}

TEST(ExtPageControl, NoPaddingWithAFixedWidthOrWhileLoading)
{
    TPagesHost host({"Uno", "Dos", "Tres", "Cuatro"}, {300, 200});
    ASSERT_GT(host.pages->TabWidth(), 0);
    host.pages->SetMultiLine(true);
    host.pages->SetLineasMultiLine(3);
    // With a fixed width and justification on, the captions are not padded.
    EXPECT_EQ(host.sheets[0]->TabCaption(), QStringLiteral("Uno"));

    TExtForm form;
    TExtPageControl* pages;
    {
        // While TFormLoading is alive, the row rule is stored but not applied.
        TFormLoading loading(&form);
        pages = new TExtPageControl(&form);
        for (const char* caption : {"Uno", "Dos", "Tres", "Cuatro"})
            (new TExtTabSheet(pages))->SetCaption(QString::fromLatin1(caption));
        pages->SetTabJustify(false);
        pages->SetMultiLine(true);
        pages->SetLineasMultiLine(2);
        EXPECT_EQ(pages->Pages(0)->TabCaption(), QStringLiteral("Uno")) << "not while the form is built";
    }
    // Loaded applies the stored rule, giving two rows.
    pages->Loaded();
    EXPECT_EQ(pages->RowCount(), 2) << "the rule runs once the form is built";
}

TEST(ExtPageControl, OwnerDrawnTabsAndImages)
{
    TPagesHost host({"Uno", "Dos"});
    QPixmap image(16, 16);
    image.fill(Qt::red);
    const int plain = host.pages->TabRect(0).width();
    host.pages->SetTabJustify(false);
    host.pages->SetTabWidth(0);
    const int captionOnly = host.pages->TabRect(0).width();
    host.pages->SetImages({image});
    host.sheets[0]->SetImageIndex(0);
    // An image makes the tab 19 pixels wider than the caption alone.
    EXPECT_EQ(host.pages->TabRect(0).width(), captionOnly + 19) << "room for the image";
    EXPECT_NE(plain, captionOnly);
    // OnGetImageIndex overrides each sheet's ImageIndex: tab 0 gets -1 and no image, tab 1 gets
    // image 0.
    host.pages->SetOnGetImageIndex([](QObject*, int tabIndex, int& imageIndex) { imageIndex = tabIndex == 1 ? 0 : -1; });
    // Images are set again here; the widths read next already reflect the handler's indexes.
    host.pages->SetImages({image});
    EXPECT_EQ(host.pages->TabRect(0).width(), captionOnly);
    // Tab 1's width, less the 19 for its image, is what TabLengthForCaption gives for its caption.
    EXPECT_EQ(host.pages->TabRect(1).width() - 19, TabLengthForCaption(host.pages->fontMetrics().horizontalAdvance("Dos"), 0));

    std::vector<std::pair<int, bool>> drawn;
    host.pages->SetOwnerDraw(true);
    host.pages->SetOnDrawTab([&](TExtPageControl& control, QPainter&, int tabIndex, const QRect& rect, bool active) {
        EXPECT_EQ(rect, control.TabRect(tabIndex));
        drawn.emplace_back(tabIndex, active);
    });
    host.pages->grab();
    // With owner drawing, the inactive tab 1 is drawn before the active tab 0, each with its own
    // tab rect.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, bool>>{{1, false}, {0, true}}));
}

TEST(ExtNotebook, NewNotebookHasOneDefaultPage)
{
    TExtNotebook notebook;
    // A new notebook has a single page, which is also its active page.
    EXPECT_EQ(notebook.Pages(), QStringList({QStringLiteral("Por omisión")}));
    EXPECT_EQ(notebook.PageIndex(), 0);
    EXPECT_EQ(notebook.ActivePage(), QStringLiteral("Por omisión"));
}

TEST(ExtNotebook, PagesSwitchByIndexOrName)
{
    TExtForm form;
    auto* notebook = new TExtNotebook(&form);
    notebook->SetPages({"Default", "Reconcile"});
    auto* edit = new QLineEdit(notebook->Page(1));
    form.show();
    int changes = 0;
    notebook->SetOnPageChanged([&](QObject* sender) {
        EXPECT_EQ(sender, notebook);
        ++changes;
    });
    EXPECT_TRUE(notebook->Page(0)->isVisible());
    EXPECT_FALSE(notebook->Page(1)->isVisible());
    notebook->SetPageIndex(1);
    EXPECT_TRUE(notebook->Page(1)->isVisible());
    EXPECT_FALSE(notebook->Page(0)->isVisible());
    // The shown page fills the whole notebook.
    EXPECT_EQ(notebook->Page(1)->geometry(), notebook->rect());
    EXPECT_TRUE(edit->isVisible());
    // Indexes out of range and the current index are ignored, so OnChange was raised only once so
    // far.
    for (const int ignored : {-1, 2, 1})
        notebook->SetPageIndex(ignored);
    EXPECT_EQ(notebook->PageIndex(), 1);
    EXPECT_EQ(changes, 1);
    // Names are matched without regard to case: "default" selects "Default", and an unknown name
    // changes nothing.
    notebook->SetActivePage(QStringLiteral("default"));
    EXPECT_EQ(notebook->PageIndex(), 0);
    notebook->SetActivePage(QStringLiteral("Ninguna"));
    EXPECT_EQ(notebook->PageIndex(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(ExtNotebook, SettingPagesRenamesAddsAndRemoves)
{
    TExtNotebook notebook;
    TExtPage* first = notebook.Page(0);
    notebook.SetPages({"A", "B", "C"});
    // Existing pages are renamed in place, not replaced.
    EXPECT_EQ(notebook.Page(0), first) << "renamed in place";
    EXPECT_EQ(first->Caption(), QStringLiteral("A"));
    notebook.SetPageIndex(2);
    notebook.SetPages({"A"});
    EXPECT_EQ(notebook.PageCount(), 1);
    // Dropping the active page resets the index to 0.
    EXPECT_EQ(notebook.PageIndex(), 0);
    notebook.SetPages({});
    // With no pages the index is -1 and the active page name is empty.
    EXPECT_EQ(notebook.PageIndex(), -1);
    EXPECT_TRUE(notebook.ActivePage().isEmpty());
}

} // namespace
