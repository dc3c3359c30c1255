/*
 * Checks helpers for lists whose words are separated by a character. They count, split, fetch,
 * delete and find words, and join lists back together. Other helpers split and join by a text
 * separator, test membership in a QStringList with optional case folding, and cut the next token
 * from a string while honouring a quote character. Separators at the ends of a character list are
 * ignored, but empty words between separators count. A word index out of range throws EVlException
 * with the message "Error", while RestAfterWord returns an empty string instead.
 */
#include "framework/core/ListUtils.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

constexpr QChar kSep = u';';

TEST(ListUtils, WordsIgnoreSeparatorsAtTheEnds)
{
    // For example, "a;b;;c" has four words with an empty third, and ";;;" has none.
    const struct {
        const char* list;
        int count;
    } cases[] = {{"a;b;;c", 4}, {";a;b;", 2}, {"", 0}, {";;;", 0}, {"a", 1}, {";;a;;", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(WordCount(c.list, kSep), c.count) << c.list;
        // SplitByChar must give as many pieces as WordCount reports.
        EXPECT_EQ(SplitByChar(c.list, kSep).size(), c.count) << c.list;
    }
    EXPECT_EQ(SplitByChar("a;b;;c", kSep), (QStringList{"a", "b", "", "c"}));
}

TEST(ListUtils, GetWordCountsFromZero)
{
    // Index 2 of "a;b;;c" is the empty word between the two separators.
    EXPECT_EQ(GetWord("a;b;;c", kSep, 2), "");
    EXPECT_EQ(GetWord("a;b;;c", kSep, 3), "c");
    EXPECT_EQ(GetWord(";a;b;", kSep, 0), "a");
    EXPECT_EQ(GetWord(";a;b;", kSep, 1), "b");
}

TEST(ListUtils, MissingWordIsTheFrameworkError)
{
    // 2 is one past the last word of "a;b", and -1 is also refused.
    const int missing[] = {2, 5, -1};
    for (const int index : missing) {
        try {
            GetWord("a;b", kSep, index);
            FAIL() << "no error for word " << index;
        } catch (const EVlException& e) {
            EXPECT_EQ(e.Message(), "Error");
        }
        EXPECT_THROW(DeleteWord("a;b", kSep, index), EVlException);
        EXPECT_EQ(RestAfterWord("a;b", kSep, index), "") << "no error, an empty rest";
    }
    // An empty list has no word 0.
    EXPECT_THROW(GetWord("", kSep, 0), EVlException);
}

TEST(ListUtils, RestAfterWordAndDeleteWord)
{
    // The rest is everything after the word's separator. A trailing separator is dropped, so the
    // rest after word 1 of "a;b;c;" is "c".
    EXPECT_EQ(RestAfterWord("a;b;c", kSep, 0), "b;c");
    EXPECT_EQ(RestAfterWord("a;b;c;", kSep, 1), "c");
    EXPECT_EQ(RestAfterWord("a;b;c", kSep, 2), "");
    EXPECT_EQ(DeleteWord("a;b;c", kSep, 1), "a;c");
    EXPECT_EQ(DeleteWord("a;b;c", kSep, 0), "b;c");
    // Deleting "c" from ";a;b;c;" also removes the end separators, leaving "a;b".
    EXPECT_EQ(DeleteWord(";a;b;c;", kSep, 2), "a;b");
    EXPECT_EQ(DeleteWord("a;;b", kSep, 0), "b") << "separators left at the ends go too";
}

TEST(ListUtils, MembershipAndIndex)
{
    // Matching is on whole words and is case-sensitive, so "bb" and "B" do not match "b".
    EXPECT_TRUE(InList("a;b;c", kSep, "b"));
    EXPECT_TRUE(InList("a;b;c", kSep, "c"));
    EXPECT_FALSE(InList("a;bb", kSep, "b"));
    EXPECT_FALSE(InList("a;B", kSep, "b"));
    EXPECT_EQ(ListIndex("a;b;c", kSep, "c"), 2);
    EXPECT_EQ(ListIndex("a;b;c", kSep, "a"), 0);
    EXPECT_EQ(ListIndex(";a;b", kSep, "b"), 1);
    // Empty inner words count toward the index, so "c" is index 2 in "a;;c". A leading separator
    // does not start a word.
    EXPECT_EQ(ListIndex("a;;c", kSep, "c"), 2);
    EXPECT_EQ(ListIndex("a;b;c", kSep, "x"), -1);
    EXPECT_EQ(ListIndex("ab;b", kSep, "b"), 1);
}

TEST(ListUtils, JoinWithCharDropsLeadingEmptyItems)
{
    // Only empty items before the first non-empty one are dropped; later empty items keep their
    // separators.
    EXPECT_EQ(JoinWithChar({"", "", "a", "", "b"}, kSep), "a;;b");
    EXPECT_EQ(JoinWithChar({}, kSep), "");
    EXPECT_EQ(JoinWithChar({"a", "b", "c"}, u','), "a,b,c");
}

TEST(ListUtils, SplitByTextTakesOccurrencesFromTheLeft)
{
    // Occurrences are taken left to right without overlap, so "a---b" by "--" gives "a" and "-b".
    // Unlike SplitByChar, separators at the ends give empty pieces. An empty text yields one empty
    // piece, and an empty separator leaves the text whole.
    const struct {
        const char* text;
        const char* separator;
        QStringList pieces;
    } cases[] = {
        {"a--b----c", "--", {"a", "b", "", "c"}},
        {"", "--", {""}},
        {"abc", "x", {"abc"}},
        {"a---b", "--", {"a", "-b"}},
        {"--a--", "--", {"", "a", ""}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitByText(c.text, c.separator), c.pieces) << c.text << " by " << c.separator;
    EXPECT_EQ(JoinWithText({"a", "", "b"}, ", "), "a, , b");
    // Because end pieces are kept, splitting and joining with the same text gives back the
    // original.
    EXPECT_EQ(JoinWithText(SplitByText("x::y::", "::"), "::"), "x::y::");
}

TEST(ListUtils, ArrayContainsIgnoresCaseOnlyWhenAsked)
{
    // Case folding is expected to cover non-ASCII letters such as Ñ.
    const QStringList items{QStringLiteral("Año"), "b"};
    EXPECT_TRUE(ArrayContains(items, QStringLiteral("AÑO"), true));
    EXPECT_FALSE(ArrayContains(items, QStringLiteral("AÑO"), false));
    EXPECT_TRUE(ArrayContains(items, "b", false));
    EXPECT_FALSE(ArrayContains(items, "c", true));
}

TEST(ListUtils, NextTokenKeepsQuotedDelimiters)
{
    // NextToken returns the token and rewrites the text to what follows the first delimiter
    // outside quotes. Any character of `delimiters` ends the token. A quote may open mid-token, an
    // unclosed quote runs to the end, and a null QChar turns quoting off.
    const struct {
        const char* name;
        const char* text;
        const char* delimiters;
        QChar quote;
        const char* token;
        const char* rest;
    } cases[] = {
        {"quoted comma", "'a,b',c", ",", u'\'', "'a,b'", "c"},
        {"no delimiter", "abc", ",", u'\'', "abc", ""},
        {"first of several delimiters", "a;b,c", ";,", u'\'', "a", "b,c"},
        {"unclosed quote runs to the end", "'a,b", ",", u'\'', "'a,b", ""},
        {"no quoting", "'a,b',c", ",", QChar(), "'a", "b',c"},
        {"empty token", ",x", ",", u'\'', "", "x"},
        {"quote inside a token", "ab'c,d'e,f", ",", u'\'', "ab'c,d'e", "f"},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        // The text is passed by reference and is expected to be shortened in place.
        EXPECT_EQ(NextToken(text, c.delimiters, c.quote), c.token) << c.name;
        EXPECT_EQ(text, c.rest) << c.name;
    }
}

} // namespace
