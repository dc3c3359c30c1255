/*
 * Checks IsValidTaxId on Spanish personal, foreigner and organisation identifiers, first with a
 * hand-made table. The second test runs an external Python script as a child process and parses
 * its tab-separated lines of kind, identifier and verdict. Each verdict must match ours, except
 * for kinds that StricterThanStdnum lists as refused here. Per-kind tallies of accepted and
 * refused identifiers are printed at the end.
 */
#include "framework/core/TaxId.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

TEST(TaxId, SpanishIdentifiers)
{
    // Dots and dashes are dropped, a lower-case letter is accepted, and a seven-digit number gets
    // a leading zero. A blank or a letter inside the number fails. Among organisation kinds, A and
    // B take a digit, P a letter, N either, while X, Y and Z only have the personal form.
    const struct {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {"personal number and letter", "12345678Z", true},
        {"dots and dash are ignored", "12.345.678-Z", true},
        {"lower-case letter", "12345678z", true},
        {"missing leading zero is supplied", "1234567L", true},
        {"wrong personal letter", "12345678A", false},
        {"foreigner's number", "X1234567L", true},
        {"foreigner's number with wrong letter", "X1234567T", false},
        {"organisation with control digit", "B12345674", true},
        {"organisation with wrong digit", "B12345675", false},
        {"another organisation", "A58818501", true},
        {"organisation kind P takes a letter", "P1234567D", true},
        {"kind P refuses the digit", "P12345674", false},
        {"asterisk accepts anything", "*no importa", true},
        {"first character neither digit nor letter", "#12345678Z", false},
        {"leading dash is dropped first", "-12345678Z", true},
        {"inner blank stands in the ninth place", "12345678 Z", false},
        {"letter among the digits", "1234A678Z", false},
        {"empty", "", false},
        {"too short", "Z", false},
        {"foreigner's number with Y", "Y1234567X", true},
        {"foreigner's number with Z", "Z1234567R", true},
        {"Y with a wrong letter", "Y1234567T", false},
        {"K with a personal letter", "K1234567L", true},
        {"N takes a letter", "N1234567D", true},
        {"N keeps its digit", "N12345674", true},
        {"C takes either: letter", "C1234567D", true},
        {"A refuses the letter", "A1234567D", false},
        {"X has no organisation form", "X12345674", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTaxId(QString::fromUtf8(c.text)), c.valid) << c.name << ": " << c.text;
}

// Stricter than stdnum, which takes either control for every organisation:
// A, B, E and H take a digit only, P, Q and S a letter only.
bool StricterThanStdnum(const QString& kind)
{
    // Each kind is a name followed by the control the script used. Those listed are ones the
    // script calls valid but IsValidTaxId rejects.
    static const QStringList refused = {"CIF A letter", "CIF B letter", "CIF E letter", "CIF H letter",
                                        "CIF P digit", "CIF Q digit", "CIF S digit"};
    return refused.contains(kind);
}

// Identifiers made and judged by an independent implementation (Debian's
// python3-stdnum, run through its own interpreter) agree with ours.
TEST(TaxId, AgreesWithAnIndependentImplementation)
{
    QProcess generator;
    // DIZ_TEST_SOURCE_DIR is joined to the literal by adjacent string concatenation. The argument
    // 200 goes to the script, and the line count checked below must agree with it.
    generator.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(DIZ_TEST_SOURCE_DIR "/framework/core/tax_id_samples.py"), QStringLiteral("200")});
    // Gives the script up to 60 seconds. A timeout or a nonzero exit stops the test before any
    // partial output is read.
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString()
                                       << "(needs the python3-stdnum package)";
    struct Counts {
        int accepted = 0;
        int refused = 0;
    };
    std::map<QString, Counts> counts;
    int lines = 0;
    // Lines without exactly three tab-separated fields are skipped, such as the empty piece after
    // the final newline.
    for (const QByteArray& line : generator.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        ++lines;
        const QString kind = QString::fromLatin1(fields[0]);
        const QString id = QString::fromLatin1(fields[1]);
        const bool ours = IsValidTaxId(id);
        // A valid verdict from the script counts only when the kind is not one this code refuses.
        const bool expected = fields[2] == "1" && !StricterThanStdnum(kind);
        EXPECT_EQ(ours, expected) << kind.toStdString() << ": " << id.toStdString();
        (ours ? counts[kind].accepted : counts[kind].refused)++;
    }
    // The total has to equal what the script writes for the argument 200, so a script that drops
    // or adds samples fails here.
    EXPECT_EQ(lines, 200 * 2 * (1 + 3 + 3 + 2 * 17));
    // The tallies show how many identifiers of each kind were exercised on both the accepted and
    // refused sides.
    for (const auto& [kind, c] : counts)
        std::printf("%-22s accepted %4d  refused %4d\n", qPrintable(kind), c.accepted, c.refused);
}

} // namespace
