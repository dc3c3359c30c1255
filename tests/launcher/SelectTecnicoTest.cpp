/*
 * Tests the modal technician picker: the height helper, the dialog's layout, caption, list
 * contents and tooltips, and the three ways it ends (accepting, double-clicking or cancelling).
 * SelectTecnico runs its own modal loop, so each dialog test first queues its checks with
 * WhenDialogShows and only then calls SelectTecnico. The queued lambda reads the widgets into
 * locals and closes the dialog, and the test asserts on those locals once SelectTecnico has
 * returned. Widgets are found by their object names "ListBox", "BotAceptar" and "BotCancelar".
 */
#include "launcher/SelectTecnico.h"

#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ModalResult.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `work` on the technician dialog once it is up and modal.
void WhenDialogShows(std::function<void(TFSelectTecnico*)> work)
{
    // The timer has no parent and is polled every 10 ms, because the test thread is blocked inside
    // the dialog's modal loop and only timer events reach this code. The timer frees itself
    // through deleteLater once the work has run.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        auto* dialog = qobject_cast<TFSelectTecnico*>(QApplication::activeModalWidget());
        // Keep polling until the active modal widget is a technician dialog and is actually
        // visible, so the work never sees a half-built window.
        if (!dialog || !dialog->isVisible())
            return;
        timer->deleteLater();
        timer->stop();
        work(dialog);
    });
    timer->start(10);
}

// Builds a list named "Técnico 1" to "Técnico N" with numbers 5901 to 5900+N, so row r carries
// 5901+r.
TTechnicianList Technicians(int count)
{
    TTechnicianList list;
    for (int i = 1; i <= count; ++i)
        list.append({QStringLiteral("Técnico %1").arg(i), 5900 + i});
    return list;
}

// The list widget is looked up by its object name each time it is needed.
TExtListBox* ListOf(TFSelectTecnico* dialog)
{
    return dialog->findChild<TExtListBox*>("ListBox");
}

// A real mouse click on the named button, so the button's own click handling runs.
void Click(TFSelectTecnico* dialog, const char* button)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

// With 16 as the second argument, each entry adds 16: 1 gives 84, 2 gives 100 and 3 gives 116.
// Sixteen entries reach 84 + 15×16 = 324, and every larger count stays capped at 324.
TEST(SelectTecnicoClientHeight, GrowsWithEntriesUpTo324)
{
    const struct {
        int entries;
        int height;
    } cases[] = {{1, 84}, {2, 100}, {3, 116}, {16, 324}, {17, 324}, {20, 324}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectTecnicoClientHeight(c.entries, 16, 36, 16, 5), c.height) << c.entries << " entries";
}

TEST(SelectTecnico, OffersTheNamesInOrderWithNothingSelected)
{
    // The dialog is gone by the time SelectTecnico returns, so everything to be checked is copied
    // out inside the lambda.
    int height = 0;
    QStringList names;
    int index = 0;
    QString caption;
    WhenDialogShows([&](TFSelectTecnico* dialog) {
        height = dialog->height();
        caption = dialog->windowTitle();
        for (int i = 0; i < ListOf(dialog)->count(); ++i)
            names.append(ListOf(dialog)->item(i)->text());
        index = ListOf(dialog)->ItemIndex();
        Click(dialog, "BotCancelar");
    });
    // A cancelled dialog must leave the out parameter untouched, which is why it starts at -7
    // rather than 0.
    int number = -7;
    // The duplicate "Zoe" entries and the unsorted order check that the list keeps the given order
    // and does not sort or merge entries.
    const TTechnicianList offered = {{"Zoe", 3}, {"Ana", 1}, {"Zoe", 2}};
    EXPECT_EQ(SelectTecnico(offered, number), mrCancel);
    EXPECT_EQ(number, -7);
    EXPECT_EQ(height, 116);
    // The caption is compared exactly as the dialog sets it.
    EXPECT_EQ(caption, "Selecccione un técnico");
    EXPECT_EQ(names, QStringList({"Zoe", "Ana", "Zoe"}));
    // An index of -1 means no row starts selected.
    EXPECT_EQ(index, -1);
}

TEST(SelectTecnico, TheButtonRowIsAsWideAsTheDialogAndPlacesItsButtonsByTheGrid)
{
    int width = 0;
    QRect accept;
    QRect cancel;
    WhenDialogShows([&](TFSelectTecnico* dialog) {
        width = dialog->width();
        accept = dialog->findChild<QPushButton*>("BotAceptar")->geometry();
        cancel = dialog->findChild<QPushButton*>("BotCancelar")->geometry();
        Click(dialog, "BotCancelar");
    });
    int number = 0;
    EXPECT_EQ(SelectTecnico(Technicians(2), number), mrCancel);
    // Margins of 33 on each side (223 - 115 - 75 = 33) and an 8-pixel gap (115 - 33 - 74) centre
    // the two buttons in the 223-wide row.
    EXPECT_EQ(width, 223);
    EXPECT_EQ(accept, QRect(33, 5, 74, 26));
    EXPECT_EQ(cancel, QRect(115, 5, 75, 26));
}

TEST(SelectTecnico, AcceptingWithoutSelectionComplainsAndStaysOpen)
{
    // The error box shows the message with its final full stop.
    TMessageBoxAnswerer answerer;
    bool openAfterComplaint = false;
    WhenDialogShows([&](TFSelectTecnico* dialog) {
        Click(dialog, "BotAceptar");
        openAfterComplaint = dialog->isVisible();
        // The second row of Technicians(3) carries 5902, which is the number expected after the
        // second click.
        ListOf(dialog)->SetItemIndex(1);
        Click(dialog, "BotAceptar");
    });
    int number = 0;
    EXPECT_EQ(SelectTecnico(Technicians(3), number), mrOk);
    EXPECT_EQ(number, 5902);
    EXPECT_TRUE(openAfterComplaint);
    EXPECT_EQ(answerer.Texts(), QStringList({"Debe seleccionar un técnico."}));
}

TEST(SelectTecnico, DoubleClickOnAnEntryChoosesIt)
{
    WhenDialogShows([](TFSelectTecnico* dialog) {
        TExtListBox* list = ListOf(dialog);
        // Double-clicks the centre of the third row, so the expected number is 5903.
        const QRect row = list->visualItemRect(list->item(2));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    });
    int number = 0;
    EXPECT_EQ(SelectTecnico(Technicians(3), number), mrOk);
    EXPECT_EQ(number, 5903);
}

TEST(SelectTecnico, CloseBoxCancels)
{
    WhenDialogShows([](TFSelectTecnico* dialog) {
        // A row is selected before closing, so the test proves that the close box cancels even
        // when a choice is pending.
        ListOf(dialog)->SetItemIndex(0);
        dialog->close();
    });
    int number = 0;
    EXPECT_EQ(SelectTecnico(Technicians(2), number), mrCancel);
}

TEST(SelectTecnico, LongNamesAreCutToTheListAndWholeInTheirTooltips)
{
    const TTechnicianList offered = {
        {QStringLiteral("María de los Ángeles Fernández-Villaverde y Ruiz de Alarcón"), 5901},
        {QStringLiteral("Luis"), 5902},
    };
    QStringList tooltips;
    QStringList texts;
    bool fit = true;
    int sideways = -1;
    WhenDialogShows([&](TFSelectTecnico* dialog) {
        TExtListBox* list = ListOf(dialog);
        for (int i = 0; i < list->count(); ++i) {
            tooltips.append(list->item(i)->toolTip());
            texts.append(list->item(i)->text());
            // Each row must end inside the viewport, so a long name is elided rather than widening
            // its row.
            fit = fit && list->visualItemRect(list->item(i)).right() < list->viewport()->width();
        }
        // A horizontal scroll range of 0 means the list never scrolls sideways, however long a
        // name is.
        sideways = list->horizontalScrollBar()->maximum();
        Click(dialog, "BotCancelar");
    });
    int number = 0;
    SelectTecnico(offered, number);
    EXPECT_EQ(tooltips, QStringList({offered[0].name, offered[1].name}));
    EXPECT_EQ(texts, tooltips);
    // Rows no wider than the list: the view draws the long name cut with "…".
    EXPECT_TRUE(fit);
    // The item text keeps the full name, as the comparison with the tooltips above shows, so any
    // cutting is done only when the row is drawn.
    EXPECT_EQ(sideways, 0);
}

TEST(SelectTecnico, ManyEntriesScrollInsteadOfGrowing)
{
    int height = 0;
    bool scrolls = false;
    WhenDialogShows([&](TFSelectTecnico* dialog) {
        height = dialog->height();
        scrolls = ListOf(dialog)->verticalScrollBar()->maximum() > 0;
        Click(dialog, "BotCancelar");
    });
    int number = 0;
    SelectTecnico(Technicians(20), number);
    // Twenty entries hit the 324 cap from the height test, and the overflow becomes vertical
    // scrolling.
    EXPECT_EQ(height, 324);
    EXPECT_TRUE(scrolls);
}

} // namespace
