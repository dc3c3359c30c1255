/*
 * Tests the access layer: how a link normalizes its resource name, how AccessLevelFor picks a
 * level from the manager's state (active flag, grace count, user number and check event), when a
 * link takes its level and tells its handler, how links register with the active manager, resource
 * lookup by first field, and per-user section names. Tests that make a manager active either use
 * TActiveAccessManager or destroy the manager, so the process-wide active manager is clear again
 * for the next test.
 */
#include "access/Access.h"

#include "tests/access/TestAccessManager.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cases show that only spaces and tabs are trimmed: newlines at the ends stay, inner blanks
// stay, and upper-casing covers non-ASCII letters such as ñ.
TEST(AccessLink, ResourceIsTrimmedOfSpacesAndTabsAndUpperCased)
{
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"  btnConfiguration\t", "BTNCONFIGURATION"},
        {"\t a b \t", "A B"},
        {"ñandú", "ÑANDÚ"},
        {"\nx\n", "\nX\n"},
        {"", ""},
    };
    // One link serves every case, so each SetResource must replace the previous value rather than
    // add to it.
    TAccessLink link;
    for (const auto& c : cases) {
        link.SetResource(QString::fromUtf8(c.given));
        EXPECT_EQ(link.Resource(), QString::fromUtf8(c.kept)) << c.given;
    }
}

// Without an access manager nothing is granted or reported: the level stays
// 0, so a control enabled only above level 0 stays disabled.
TEST(AccessLink, WithoutManagerTheLevelStaysZero)
{
    // This test needs no earlier test to have left a manager active; otherwise the link would
    // register and be asked for a level.
    ASSERT_EQ(ActiveAccessManager(), nullptr);
    QPushButton config;
    TAccessLink link(&config);
    link.SetResource(QStringLiteral("BtnConfiguration"));
    int notified = 0;
    link.SetOnNotify([&](TAccessLink&) { ++notified; });
    link.Loaded();
    EXPECT_EQ(link.AccessLevel(), 0);
    EXPECT_EQ(notified, 0);
    config.setEnabled(link.AccessLevel() > 0);
    EXPECT_FALSE(config.isEnabled());
}

TEST(AccessLevel, RulesOfTheManager)
{
    // Each row gives the manager's state and expects a level, whether QueryLevel was called, and
    // the grace count afterwards; for example, an active manager with grace 2 grants 3 without
    // asking and leaves grace 1, while an inactive one grants 3 and leaves grace at 2.
    const struct {
        const char* name;
        bool active;
        int grace;
        int user;
        bool check;
        int level;
        bool queried;
        int graceAfter;
    } cases[] = {
        {"inactive manager grants everything", false, 2, 5, false, 3, false, 2},
        {"grace period grants everything and counts down", true, 2, 5, false, 3, false, 1},
        {"user -2 gets everything", true, 0, -2, false, 3, false, 0},
        {"user -3 gets level 2", true, 0, -3, false, 2, false, 0},
        {"other users are asked about", true, 0, 5, false, 1, true, 0},
        {"user 0 is asked about too", true, 0, 0, false, 1, true, 0},
        {"the check event has the last word", true, 0, 5, true, 0, true, 0},
        {"the check event sees the inactive level", false, 0, 5, true, 0, false, 0},
    };
    for (const auto& c : cases) {
        TTestAccessManager manager;
        // Only BTNBORRAR has a level in the table (1), so a query answers 1, and when the manager
        // is active the check event sees 1 before it decides.
        manager.levels[QStringLiteral("BTNBORRAR")] = 1;
        manager.SetActive(c.active);
        manager.SetGraceCount(c.grace);
        manager.SetUserNumber(c.user);
        int checked = -1;
        if (c.check)
            manager.SetOnCheck([&](TAccessManager& sender, const QString& resource, int& level) {
                EXPECT_EQ(&sender, &manager);
                EXPECT_EQ(resource, QStringLiteral("BTNBORRAR"));
                // Keeps the level the handler was given, then forces 0 to show that the handler's
                // value is the one returned.
                checked = level;
                level = 0;
            });
        EXPECT_EQ(AccessLevelFor(manager, QStringLiteral("BTNBORRAR")), c.level) << c.name;
        EXPECT_EQ(manager.queries.size(), c.queried ? 1 : 0) << c.name;
        EXPECT_EQ(manager.GraceCount(), c.graceAfter) << c.name;
        if (c.check) {
            // With an inactive manager the handler is given 3, the level an inactive manager
            // grants, and no query is made.
            EXPECT_EQ(checked, c.active ? 1 : 3) << c.name;
        }
    }
}

TEST(AccessLevel, GraceRunsOutRequestByRequest)
{
    TTestAccessManager manager;
    manager.SetGraceCount(2);
    manager.SetUserNumber(4);
    // Grace 2: the first two requests get 3 without a query; the third asks the table, which has
    // no "A", so it gets 0 and records exactly one query.
    const int levels[] = {AccessLevelFor(manager, QStringLiteral("A")), AccessLevelFor(manager, QStringLiteral("A")),
                          AccessLevelFor(manager, QStringLiteral("A"))};
    EXPECT_EQ(levels[0], 3);
    EXPECT_EQ(levels[1], 3);
    EXPECT_EQ(levels[2], 0);
    EXPECT_EQ(manager.queries, QStringList({"A"}));
}

// With an active manager the link takes its level at load completion, and
// only then, and tells its handler.
TEST(AccessLink, TakesTheLevelAtLoadCompletion)
{
    TTestAccessManager manager;
    manager.SetUserNumber(9);
    manager.levels[QStringLiteral("BTNCONFIGURATION")] = 2;
    // The manager is made active before the link is created, so the link registers with it.
    TActiveAccessManager active(&manager);
    TAccessLink link;
    link.SetResource(QStringLiteral(" btnConfiguration"));
    std::vector<int> notified;
    link.SetOnNotify([&](TAccessLink& sender) { notified.push_back(sender.AccessLevel()); });
    // Before load completion the level is still 0, even with a manager active.
    EXPECT_EQ(link.AccessLevel(), 0);
    link.Loaded();
    EXPECT_EQ(link.AccessLevel(), 2);
    EXPECT_EQ(notified, std::vector<int>({2}));
    // Changing the table after loading shows that the level was fixed at Loaded.
    manager.levels[QStringLiteral("BTNCONFIGURATION")] = 1;
    EXPECT_EQ(link.AccessLevel(), 2) << "not recomputed";
}

TEST(AccessLink, LinksRegisterWithTheManagerOfTheirCreation)
{
    auto manager = std::make_unique<TTestAccessManager>();
    // Created while no manager is active, so it must not appear in the list.
    TAccessLink before;
    SetActiveAccessManager(manager.get());
    auto first = std::make_unique<TAccessLink>();
    TAccessLink second;
    // Links appear in the order they were created.
    EXPECT_EQ(manager->Links(), (QList<TAccessLink*>{first.get(), &second}));
    first.reset();
    EXPECT_EQ(manager->Links(), QList<TAccessLink*>{&second});
    // A manager going away leaves its links and the active reference clear.
    manager.reset();
    EXPECT_EQ(ActiveAccessManager(), nullptr);
}

TEST(AccessManager, FindsResourcesByTheirFirstField)
{
    TTestAccessManager manager;
    manager.Resources() << QStringLiteral("BTNBORRAR\tBorrar registros\t1")
                        << QStringLiteral("BTNCONFIGURATION\tConfigurar columnas\t2");
    // The first tab-separated field must match as a whole, without regard to case; "BTN" is a
    // prefix of both fields and matches neither.
    EXPECT_EQ(manager.FindResource(QStringLiteral("btnconfiguration")),
              QStringLiteral("BTNCONFIGURATION\tConfigurar columnas\t2"));
    EXPECT_FALSE(manager.FindResource(QStringLiteral("BTN")).has_value());
}

TEST(UserSectionName, KeyWithTheUserNumberOnlyAboveZero)
{
    // With no active manager the name comes back unchanged.
    EXPECT_EQ(UserSectionName(QStringLiteral("X")), QStringLiteral("X")) << "no manager";
    const struct {
        int user;
        const char* section;
    } cases[] = {{7, "X7"}, {123, "X123"}, {0, "X"}, {-2, "X"}, {-3, "X"}};
    for (const auto& c : cases) {
        TTestAccessManager manager;
        manager.SetUserNumber(c.user);
        TActiveAccessManager active(&manager);
        EXPECT_EQ(UserSectionName(QStringLiteral("X")), QString::fromLatin1(c.section)) << c.user;
    }
}

} // namespace
