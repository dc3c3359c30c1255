/*
 * Checks that the built-in template list parses into five named templates, each with a description
 * and lines in which '|' marks where the caret goes. It also checks ExpandTemplate, which joins
 * the lines with newlines, puts the given indent before every line after the first, and drops the
 * mark. It returns the caret offset, which is the end of the text when there is no mark.
 */
#include "evaluator/windows/ScriptTemplates.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptTemplates, ReadsTheFiveTemplatesOfTheList)
{
    const std::vector<TScriptTemplate> templates = ParseTemplateList(ScriptTemplateList());
    ASSERT_EQ(templates.size(), 5u);
    QStringList names;
    for (const TScriptTemplate& t : templates)
        names << t.name;
    EXPECT_EQ(names, (QStringList{"s", "sn", "sns", "m", "h"}));
    EXPECT_EQ(templates[2].description, QStringLiteral("si entonces sino si entonces sino"));
    // The mark sits between blanks, "si | entonces", and expands to "si  entonces" with the caret
    // at 3, just after "si ".
    EXPECT_EQ(templates[2].lines, (QStringList{"si | entonces {", "}", "sino si  entonces {", "}", "sino {", "}"}));
    EXPECT_EQ(templates[4].lines, (QStringList{"haz {", "  |", "}", "mientras {  }"}));
}

TEST(ScriptTemplates, ExpandsWithTheIndentAndTheCaretMark)
{
    const std::vector<TScriptTemplate> templates = ParseTemplateList(ScriptTemplateList());
    const TTemplateExpansion si = ExpandTemplate(templates[0], QStringLiteral("  "));
    EXPECT_EQ(si.text, QStringLiteral("si  entonces {\n  }"));
    EXPECT_EQ(si.caret, 3);
    const TTemplateExpansion haz = ExpandTemplate(templates[4], QString());
    // The caret goes to 8: "haz {" is 5 characters, then the newline and two blanks.
    EXPECT_EQ(haz.text, QStringLiteral("haz {\n  \n}\nmientras {  }"));
    EXPECT_EQ(haz.caret, 8);
    // Without a mark the caret goes to the end.
    const TTemplateExpansion plain = ExpandTemplate(TScriptTemplate{"x", "", {"a", "b"}}, QStringLiteral("\t"));
    // With indent "\t", "a" and "b" become "a\n\tb"; with no mark the caret is at its length, 4.
    EXPECT_EQ(plain.text, QStringLiteral("a\n\tb"));
    EXPECT_EQ(plain.caret, 4);
}

} // namespace
