/*
 * Tests TRecordStore, a row store with typed columns. Reset fixes the column kinds, Append adds a
 * row of nulls and returns its index, and Set and Get move TVariant values by row and column.
 * Compare, CompareTo and StartsWith order values within one column. Texts live in an arena that is
 * packed, and rewritten texts must survive that.
 */
#include "data/dataset/RecordStore.h"

#include <gtest/gtest.h>

namespace {

// Uses one column per kind, including a blob with embedded zero bytes and a free variant column,
// and every value must read back equal. An empty QString makes the cell non-null, unlike Null.
TEST(RecordStore, ValuesRoundTripPerColumnKindAndStartNull)
{
    TRecordStore store;
    store.Reset({ftInteger, ftString, ftFloat, ftBoolean, ftDateTime, ftBlob, ftVariant});
    const int r = store.Append();
    for (int col = 0; col < store.ColumnCount(); ++col)
        EXPECT_TRUE(store.IsNull(r, col)) << col;
    const TVariant values[] = {TVariant(-7), TVariant(QStringLiteral("ñandú")), TVariant(2.25), TVariant(true),
        TVariant(TDateNumber{45000.5}), TVariant(QByteArray("\0\1\2", 3)), TVariant(QStringLiteral("libre"))};
    for (int col = 0; col < store.ColumnCount(); ++col)
        store.Set(r, col, values[col]);
    for (int col = 0; col < store.ColumnCount(); ++col)
        EXPECT_EQ(store.Get(r, col), values[col]) << col;
    store.Set(r, 1, TVariant::Null());
    EXPECT_TRUE(store.Get(r, 1).IsNull());
    store.Set(r, 1, QString());
    EXPECT_FALSE(store.IsNull(r, 1)) << "an empty text is not null";
}

// Every third of 100 rows is rewritten 200 times with texts of 1 to 7 letters plus the round
// number. The last round is 199, so row 0 must read "aaaa199" and row 3 "dddd199", while untouched
// rows keep "inicial i".
TEST(RecordStore, RewrittenTextsStayRightWhenTheArenaIsPacked)
{
    TRecordStore store;
    store.Reset({ftString});
    for (int i = 0; i < 100; ++i)
        store.Set(store.Append(), 0, QStringLiteral("inicial %1").arg(i));
    for (int round = 0; round < 200; ++round)
        for (int i = 0; i < 100; i += 3)
            store.Set(i, 0, QString(round % 7 + 1, QChar(u'a' + i % 26)) + QString::number(round));
    for (int i = 0; i < 100; ++i) {
        const QString expected = i % 3 == 0 ? QString(199 % 7 + 1, QChar(u'a' + i % 26)) + QStringLiteral("199")
                                            : QStringLiteral("inicial %1").arg(i);
        EXPECT_EQ(store.Get(i, 0).ToString(), expected) << i;
    }
}

// Row c is never set, so its nulls sort before b. CompareTo with true ignores case, so "Alfa"
// equals "alfa"; with false "Alfa" sorts first. Null equals Null. StartsWith with true matches
// "BE" against "beta" ignoring case.
TEST(RecordStore, ComparisonsPutNullsFirst)
{
    TRecordStore store;
    store.Reset({ftString, ftInteger});
    const int a = store.Append(), b = store.Append(), c = store.Append();
    store.Set(a, 0, QStringLiteral("beta"));
    store.Set(b, 0, QStringLiteral("Alfa"));
    store.Set(a, 1, 5);
    store.Set(b, 1, 12);
    EXPECT_EQ(store.Compare(0, a, b), 1);
    EXPECT_EQ(store.Compare(0, c, b), -1);
    EXPECT_EQ(store.Compare(1, a, b), -1);
    EXPECT_EQ(store.CompareTo(0, b, QStringLiteral("alfa"), true), 0);
    EXPECT_EQ(store.CompareTo(0, b, QStringLiteral("alfa"), false), -1);
    EXPECT_EQ(store.CompareTo(1, c, TVariant::Null(), false), 0);
    EXPECT_TRUE(store.StartsWith(0, a, QStringLiteral("BE"), true));
    EXPECT_FALSE(store.StartsWith(0, a, QStringLiteral("BE"), false));
}

} // namespace
