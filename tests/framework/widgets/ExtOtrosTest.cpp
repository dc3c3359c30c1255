/*
 * Tests the wrapper controls. The first group covers deferred loading: a control made outside a
 * form build completes its load (Loaded) at its first paint and draws only from the next one. A
 * control made inside a TFormLoading scope is not left pending. The other groups cover the list
 * box's fixed item height, sorting, ItemIndex and double click, and the two-way link between an
 * edit and its speed button. They also cover the progress bar's clamping and stepping, and the
 * label's auto size and word wrap.
 */
#include "framework/widgets/ExtOtros.h"

#include "framework/widgets/LoadPending.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts load completions of any of the wrappers.
template <typename Control>
class TCountingLoads : public Control {
public:
    using Control::Control;

    // The base Loaded runs first and then the counter goes up, so loads counts every completed
    // load.
    void Loaded() override
    {
        Control::Loaded();
        ++loads;
    }

    int loads = 0;
};

template <typename Control>
void ExpectLoadingCompletesAtFirstPaint(const char* name)
{
    SCOPED_TRACE(name);
    TCountingLoads<Control> control;
    control.resize(120, 60);
    EXPECT_TRUE(control.LoadPending());
    EXPECT_EQ(control.loads, 0);
    // The first grab completes the load, and the second grab does not repeat it.
    control.grab();
    EXPECT_FALSE(control.LoadPending());
    EXPECT_EQ(control.loads, 1);
    control.grab();
    EXPECT_EQ(control.loads, 1);
}

template <typename Control>
void ExpectLoadedByFormBuildIsNotRepeated(const char* name)
{
    SCOPED_TRACE(name);
    QWidget form;
    std::unique_ptr<TCountingLoads<Control>> control;
    {
        // Controls made while the scope is alive are no longer pending once it ends. Calling
        // Loaded afterwards stands in for the form build completing the load, and the later paint
        // must not add another.
        TFormLoading loading(&form);
        control = std::make_unique<TCountingLoads<Control>>(&form);
        control->resize(120, 60);
    }
    EXPECT_FALSE(control->LoadPending());
    control->Loaded();
    control->grab();
    EXPECT_EQ(control->loads, 1);
}

TEST(LoadPending, ControlMadeOutsideAFormBuildLoadsAtItsFirstPaint)
{
    ExpectLoadingCompletesAtFirstPaint<TExtLabel>("label");
    ExpectLoadingCompletesAtFirstPaint<TExtEdit>("edit");
    ExpectLoadingCompletesAtFirstPaint<TExtListBox>("list box");
    ExpectLoadingCompletesAtFirstPaint<TExtMemo>("memo");
    ExpectLoadingCompletesAtFirstPaint<TExtProgressBar>("progress bar");
    ExpectLoadingCompletesAtFirstPaint<TExtComboBox>("combo box");
}

TEST(LoadPending, ControlLoadedByItsFormBuildDoesNotLoadAgainAtPaint)
{
    ExpectLoadedByFormBuildIsNotRepeated<TExtLabel>("label");
    ExpectLoadedByFormBuildIsNotRepeated<TExtListBox>("list box");
    ExpectLoadedByFormBuildIsNotRepeated<TExtProgressBar>("progress bar");
}

// Text counts as dark when its grey level is below 100, so the check finds drawn text on the
// filled background.
bool HasDarkPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

TEST(LoadPending, FirstPaintOnlyLoadsAndTheNextOneDraws)
{
    TExtLabel label;
    label.setAutoFillBackground(true);
    label.SetCaption(QStringLiteral("Iniciando proceso..."));
    // The first grab only loads and draws no text. The second grab draws it.
    EXPECT_FALSE(HasDarkPixel(label.grab().toImage()));
    EXPECT_TRUE(HasDarkPixel(label.grab().toImage()));
}

class ExtListBox : public testing::Test {
protected:
    void SetUp() override
    {
        list_.resize(200, 120);
        // A fixed height of 16 puts row n at y = 16 * n.
        list_.SetItemHeight(16);
        for (const char* name : {"Luis", "Ana", "Pedro"})
            list_.addItem(QString::fromUtf8(name));
        list_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    }

    QPoint CentreOf(int row) { return list_.visualItemRect(list_.item(row)).center(); }

    TExtListBox list_;
};

TEST_F(ExtListBox, EveryItemTakesTheFixedHeight)
{
    EXPECT_EQ(list_.ItemHeight(), 16);
    for (int row = 0; row < list_.count(); ++row) {
        const QRect rect = list_.visualItemRect(list_.item(row));
        EXPECT_EQ(rect.height(), 16) << row;
        EXPECT_EQ(rect.top(), 16 * row) << row;
    }
}

TEST_F(ExtListBox, KeepsItemsInTheOrderAddedUnlessSorted)
{
    EXPECT_FALSE(list_.Sorted());
    EXPECT_EQ(list_.item(0)->text(), QStringLiteral("Luis"));
    EXPECT_EQ(list_.item(2)->text(), QStringLiteral("Pedro"));
    list_.SetSorted(true);
    // Sorting reorders the items to Ana, Luis, Pedro.
    EXPECT_EQ(list_.item(0)->text(), QStringLiteral("Ana"));
    EXPECT_EQ(list_.item(1)->text(), QStringLiteral("Luis"));
}

TEST_F(ExtListBox, ItemIndexIsMinusOneUntilAnItemIsSelected)
{
    EXPECT_EQ(list_.ItemIndex(), -1);
    // The focus alone makes a row current without selecting it.
    list_.selectionModel()->setCurrentIndex(list_.model()->index(0, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(list_.ItemIndex(), -1);

    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, CentreOf(2));
    EXPECT_EQ(list_.ItemIndex(), 2);

    list_.SetItemIndex(1);
    EXPECT_EQ(list_.ItemIndex(), 1);
    // An out-of-range index, such as 3 of three items, gives -1 and clears the selection.
    list_.SetItemIndex(3);
    EXPECT_EQ(list_.ItemIndex(), -1);
    EXPECT_TRUE(list_.selectedItems().isEmpty());
}

TEST_F(ExtListBox, TakingTheFocusMakesNoRowLookChosen)
{
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // Focus gained by tab leaves no current item. The first Down key then chooses row 0.
    QCoreApplication::sendEvent(&list_, &focusIn);
    EXPECT_EQ(list_.currentItem(), nullptr);
    EXPECT_EQ(list_.ItemIndex(), -1);
    // The keys still start at the first row, and choose it.
    QTest::keyClick(&list_, Qt::Key_Down);
    EXPECT_EQ(list_.ItemIndex(), 0);
    // A chosen row stays current when the focus comes back.
    list_.SetItemIndex(2);
    QCoreApplication::sendEvent(&list_, &focusIn);
    EXPECT_EQ(list_.ItemIndex(), 2);
}

TEST_F(ExtListBox, DoubleClickSelectsTheItemAndRaisesOnDblClickOnce)
{
    std::vector<int> seen;
    list_.SetOnDblClick([&] { seen.push_back(list_.ItemIndex()); });
    // The row is already selected when the handler runs, and the handler runs once.
    QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, CentreOf(1));
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(ExtListBoxHandler, HandlerMayDestroyTheListBox)
{
    auto* list = new TExtListBox;
    list->addItem(QStringLiteral("Ana"));
    list->resize(100, 50);
    // The list is captured by reference, so the handler's null assignment is visible to the test
    // after the double click returns.
    list->SetOnDblClick([&list] {
        delete list;
        list = nullptr;
    });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(list, nullptr);
}

TEST(ExtEdit, EditButtonAndFocusControlLinkBothWays)
{
    TExtEdit edit;
    TExtSpeedButton button;
    // Linking from either side sets the other side too.
    edit.SetEditButton(&button);
    EXPECT_EQ(button.FocusControl(), &edit);
    TExtEdit other;
    TExtSpeedButton second;
    second.SetFocusControl(&other);
    EXPECT_EQ(other.EditButton(), &second);
}

TEST(ExtEdit, DoubleClickClicksTheEditButtonOnceThenRaisesOnDblClick)
{
    QWidget form;
    auto* edit = new TExtEdit(&form);
    auto* button = new TExtSpeedButton(&form);
    button->move(0, 30);
    form.show();
    std::vector<QString> order;
    button->SetOnClick([&](QObject*) { order.push_back(QStringLiteral("button")); });
    edit->SetEditButton(button);
    edit->SetOnDblClick([&] { order.push_back(QStringLiteral("edit")); });
    QTest::mouseDClick(edit, Qt::LeftButton);
    // The double click first clicks the linked button and then raises the edit's own OnDblClick.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("button"), QStringLiteral("edit")}));
}

TEST(ExtEdit, DestroyedEditButtonIsForgotten)
{
    TExtEdit edit;
    auto button = std::make_unique<TExtSpeedButton>();
    edit.SetEditButton(button.get());
    EXPECT_EQ(edit.EditButton(), button.get());
    // Destroying the button clears the link, and a later double click still reaches OnDblClick.
    button.reset();
    EXPECT_EQ(edit.EditButton(), nullptr);
    int dblClicks = 0;
    edit.SetOnDblClick([&] { ++dblClicks; });
    QTest::mouseDClick(&edit, Qt::LeftButton);
    EXPECT_EQ(dblClicks, 1);
}

TEST(ExtProgressBar, PositionStaysInsideTheRange)
{
    TExtProgressBar bar;
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Step(), 10);

    const struct {
        const char* name;
        int min, max, position, expected;
    } cases[] = {
        {"inside", 0, 100, 40, 40},
        {"above max is max", 0, 100, 140, 100},
        {"below min is min", 10, 100, 3, 10},
        {"range shrinking under the position pulls it in", 0, 30, 80, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExtProgressBar one;
        // The maximum is set before the minimum. In the last case the position of 80 is clamped to
        // the maximum of 30.
        one.SetMax(c.max);
        one.SetMin(c.min);
        one.SetPosition(c.position);
        EXPECT_EQ(one.Position(), c.expected);
    }

    bar.SetPosition(80);
    // Lowering the maximum below the current position pulls the position down to 50.
    bar.SetMax(50);
    EXPECT_EQ(bar.Position(), 50);
}

TEST(ExtProgressBar, StepItAdvancesAndStartsOverPastMax)
{
    TExtProgressBar bar;
    bar.SetStep(5);
    bar.SetPosition(90);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 95);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 100);
    bar.StepIt();
    // From 90 with a step of 5, the third step would pass 100, so the position goes back to 0.
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ExtLabel, AutoSizeFitsTheCaption)
{
    TExtLabel label;
    label.SetCaption(QStringLiteral("Técnicos"));
    const QSize shortSize = label.size();
    // With auto size on, the label takes its size hint and widens for a longer caption. With auto
    // size off, its size stays put.
    EXPECT_EQ(shortSize, label.sizeHint());
    label.SetCaption(QStringLiteral("Técnicos disponibles en el centro"));
    EXPECT_GT(label.width(), shortSize.width());

    label.SetAutoSize(false);
    const QSize fixed = label.size();
    label.SetCaption(QStringLiteral("x"));
    EXPECT_EQ(label.size(), fixed);
}

TEST(ExtLabel, WrappedCaptionKeepsTheWidthAndTakesTheHeightItNeeds)
{
    TExtLabel label;
    label.SetWordWrap(true);
    label.SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label.resize(120, 10);
    label.SetCaption(QStringLiteral("uno"));
    const int oneLine = label.height();
    EXPECT_EQ(label.width(), 120);
    label.SetCaption(QStringLiteral("Descargando :   120 KB de  2048 KB y una línea más que no cabe"));
    EXPECT_EQ(label.width(), 120);
    EXPECT_GT(label.height(), oneLine);
    // The width of 120 is kept, and the height is whatever heightForWidth gives for it.
    EXPECT_EQ(label.height(), label.heightForWidth(120));
    EXPECT_EQ(label.Alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

} // namespace
