/*
 * Checks the docking layout in two ways. ArrangeAligned is tested as a pure function: it takes a
 * client rectangle and a list of controls, each with an alignment, a rectangle and a visible flag,
 * and returns one rectangle per control in the same order. The widget test sets alignments on
 * children of a form with margins. It then checks that the parent places them inside its contents
 * rectangle and places them again after a resize, after a child is hidden, and after a caption
 * grows.
 */
#include "framework/widgets/ControlAlign.h"

#include "framework/widgets/ExtOtros.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ArrangeAligned, DocksToTheSidesInTheirOrderAndTheClientTakesTheRest)
{
    // Worked example for the first case: a top control of height 16 gets (5, 5, 200, 16), and the
    // client starts at y 21 with height 100 - 16 = 84.
    const QRect client(5, 5, 200, 100);
    // Each case lists the expected rectangles in the same order as its controls, so that EXPECT_EQ
    // compares whole vectors.
    const struct {
        const char* name;
        std::vector<TAlignedControl> controls;
        std::vector<QRect> expected;
    } cases[] = {
        {"top keeps its height, client fills below",
         {{alTop, {0, 0, 50, 16}, true}, {alClient, {0, 0, 10, 10}, true}},
         {{5, 5, 200, 16}, {5, 21, 200, 84}}},
        {"bottom goes to the bottom whatever its child order",
         {{alBottom, {0, 0, 50, 36}, true}, {alTop, {0, 0, 50, 16}, true}, {alClient, {}, true}},
         {{5, 69, 200, 36}, {5, 5, 200, 16}, {5, 21, 200, 48}}},
        {"tops stack by their top edge, ties in child order",
         {{alTop, {0, 40, 1, 10}, true}, {alTop, {0, 0, 1, 20}, true}, {alTop, {0, 0, 1, 5}, true}},
         {{5, 30, 200, 10}, {5, 5, 200, 20}, {5, 25, 200, 5}}},
        {"left and right take the height left by top and bottom",
         {{alTop, {0, 0, 1, 10}, true},
          {alLeft, {0, 0, 30, 1}, true},
          {alRight, {0, 0, 40, 1}, true},
          {alClient, {}, true}},
         {{5, 5, 200, 10}, {5, 15, 30, 90}, {165, 15, 40, 90}, {35, 15, 130, 90}}},
        {"hidden and unaligned controls keep their place and take no room",
         {{alTop, {0, 0, 1, 30}, false}, {alNone, {7, 8, 9, 10}, true}, {alClient, {}, true}},
         {{0, 0, 1, 30}, {7, 8, 9, 10}, {5, 5, 200, 100}}},
        {"no room left gives the client an empty rectangle",
         {{alTop, {0, 0, 1, 80}, true}, {alBottom, {0, 0, 1, 40}, true}, {alClient, {}, true}},
         {{5, 5, 200, 80}, {5, 65, 200, 40}, {5, 85, 200, 0}}},
    };
    // Bottom: 5 + 100 - 36 = 69. Tops: the two with top 0 stack in child order at y 5 and 25, and
    // the one with top 40 follows at 30. Right: x = 205 - 40 = 165. No room: the client starts at
    // 85, below the bottom control's top at 65, so its height is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrangeAligned(client, c.controls), c.expected);
    }
}

TEST(ControlAlign, ParentKeepsItsAlignedChildrenInPlace)
{
    // The contents rectangle is (5, 5, 290, 190). The buttons sit at 5 + 190 - 36 = 159, and the
    // list fills 21 to 159, which is 138.
    QWidget form;
    form.resize(300, 200);
    form.setContentsMargins(5, 5, 5, 5);
    auto* caption = new TExtLabel(&form);
    caption->SetAutoSize(false);
    caption->resize(50, 16);
    auto* list = new TExtListBox(&form);
    auto* buttons = new QWidget(&form);
    buttons->resize(10, 36);

    caption->SetAlign(alTop);
    list->SetAlign(alClient);
    // The free function aligns a plain QWidget; the test expects the same layout as the member
    // SetAlign gives.
    SetControlAlign(buttons, alBottom);
    EXPECT_EQ(caption->Align(), alTop);
    EXPECT_EQ(ControlAlign(buttons), alBottom);
    EXPECT_EQ(caption->geometry(), QRect(5, 5, 290, 16));
    EXPECT_EQ(buttons->geometry(), QRect(5, 159, 290, 36));
    EXPECT_EQ(list->geometry(), QRect(5, 21, 290, 138));

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // At 400 x 300 the contents height is 290, so the list gets 290 - 16 - 36 = 238.
    form.resize(400, 300);
    EXPECT_EQ(caption->geometry(), QRect(5, 5, 390, 16));
    EXPECT_EQ(list->geometry(), QRect(5, 21, 390, 238));

    // The hidden buttons take no room: 290 - 16 = 274.
    buttons->hide();
    EXPECT_EQ(list->geometry(), QRect(5, 21, 390, 274));

    // A caption that grows pushes the client control down.
    caption->SetAutoSize(true);
    caption->SetWordWrap(true);
    caption->SetCaption(QStringLiteral("Técnicos\ndisponibles"));
    // The caption keeps the docked width while its height grows to fit the wrapped text.
    EXPECT_EQ(caption->width(), 390);
    EXPECT_GT(caption->height(), 16);
    EXPECT_EQ(list->y(), 5 + caption->height());

    // Once the list is set to alNone, resizing the form no longer changes its width.
    list->SetAlign(alNone);
    form.resize(500, 300);
    EXPECT_EQ(list->width(), 390);
}

} // namespace
