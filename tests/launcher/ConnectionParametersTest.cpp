/*
 * Checks how a connection document becomes an address. ParseConnectionParameters takes the first
 * line as host and optional port, and ParseTechnicians reads name=number entries from the first
 * [Tecnicos] section below it. When that section gives usable entries, the chooser is offered them
 * and the chosen number replaces the port. When it gives none, the chooser must not be called and
 * the first line stands. An empty choice is raised as an EVlException. Each table row carries a
 * name that is streamed into failures, so a broken row can be told apart.
 */
#include "launcher/ConnectionParameters.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// One row of the first-line table: the document to parse and the address expected, with the name
// reported on a mismatch.
struct DocumentCase {
    const char* name;
    QString document;
    QString address;
};

// No technicians are offered in these documents: being asked is a failure.
const TTechnicianChooser kNoChoiceExpected = [](const TTechnicianList& offered) -> std::optional<int> {
    // ADD_FAILURE, unlike FAIL, does not return from the lambda, so it can still hand back a
    // value; that empty value would then make the parse raise as in CancelledChoiceRaises.
    ADD_FAILURE() << "chooser called with " << offered.size() << " technicians";
    return std::nullopt;
};

TEST(ParseConnectionParameters, FirstLineGivesTheAddress)
{
    // A trailing colon followed only by spaces or line breaks is dropped, but a tab after it keeps
    // the whole line, and a line without a colon is kept untrimmed. Entries of 0, negative, empty,
    // text or 65536 are all rejected, so in every row the chooser is not reached.
    const DocumentCase cases[] = {
        {"host and port", "10.0.0.7:5500", "10.0.0.7:5500"},
        {"host and port then line break", "10.0.0.7:5500\r\n", "10.0.0.7:5500"},
        {"host, colon and nothing is the host", "soporte:", "soporte"},
        {"host, colon and a space is the host", "soporte: ", "soporte"},
        {"host, colon and spaces is the host", "soporte:   \n", "soporte"},
        {"no colon: whole line, not trimmed", "  soporte  ", "  soporte  "},
        {"two colons split at the first", "a:b:5500", "a:b:5500"},
        {"port keeps a tab: tabs are not blank", "soporte:\t", "soporte:\t"},
        {"empty document", "", ""},
        {"document of one line break", "\n", ""},
        {"CR alone ends a line", "h:1\rresto", "h:1"},
        {"LF alone ends a line", "h:1\nresto", "h:1"},
        {"section without usable entries keeps the port",
         "h:5500\n[Tecnicos]\nCero=0\nNegativo=-4\nVacio=\nTexto=abc\nSinIgual\n", "h:5500"},
        {"technicians in another section are not offered", "h:5500\n[Otros]\nAna=5901\n", "h:5500"},
        {"a header on the first line does not open the section", "[Tecnicos]\nAna=5901\n", "[Tecnicos]"},
        {"bracketed IPv6 host and port", "[::1]:5500", "[::1]:5500"},
        {"bracketed IPv6 host, colon and nothing", "[::1]:", "[::1]"},
        {"technicians beyond the last port leave the first line's", "h:5500\n[Tecnicos]\nAna=65536\n", "h:5500"},
    };
    for (const DocumentCase& c : cases)
        EXPECT_EQ(ParseConnectionParameters(c.document, kNoChoiceExpected), c.address) << c.name;
}

TEST(ParseConnectionParameters, ChosenTechnicianReplacesThePort)
{
    // Each row also records what the chooser was offered, so the filtering of entries and the
    // rewrite of the port are checked together.
    struct Case {
        const char* name;
        QString document;
        TTechnicianList offered;
        int chosen;
        QString address;
    };
    // The host is what comes before the first colon, so "a:b:c" with 9 chosen gives "a:9". A
    // bracketed IPv6 host keeps its colons and the port follows the closing bracket, so
    // "[::1]:5500" with 5901 gives "[::1]:5901".
    const Case cases[] = {
        {"lower-case header, second picked", "host:5500\r\n[tecnicos]\r\nAna=5901\r\nLuis=5902\r\n",
         {{"Ana", 5901}, {"Luis", 5902}}, 5902, "host:5902"},
        {"one technician replaces the first line's port", "host:5500\n[Tecnicos]\nAna=5901", {{"Ana", 5901}}, 5901,
         "host:5901"},
        {"host without port gets one", "host\n[Tecnicos]\nAna=7", {{"Ana", 7}}, 7, "host:7"},
        {"two colons: the host is before the first", "a:b:c\n[Tecnicos]\nAna=9", {{"Ana", 9}}, 9, "a:9"},
        {"bracketed IPv6 host: the port after the bracket", "[::1]:5500\n[Tecnicos]\nAna=5901", {{"Ana", 5901}},
         5901, "[::1]:5901"},
        {"bracketed IPv6 host without port gets one", "[2001:db8::7]\n[Tecnicos]\nAna=5901", {{"Ana", 5901}}, 5901,
         "[2001:db8::7]:5901"},
        {"only numbers that can be a port are offered", "h:5500\n[Tecnicos]\nAna=65536\nLuis=65535\nEva=2147483647",
         {{"Luis", 65535}}, 65535, "h:65535"},
    };
    for (const Case& c : cases) {
        TTechnicianList seen;
        // Captures by reference so the callback can store the offered list into seen and return
        // this row's chosen number.
        const QString address = ParseConnectionParameters(c.document, [&](const TTechnicianList& offered) {
            seen = offered;
            return std::optional<int>(c.chosen);
        });
        EXPECT_EQ(address, c.address) << c.name;
        // The offered list must match exactly; in the last row 65536 and 2147483647 are dropped
        // and only 65535 stays.
        EXPECT_EQ(seen, c.offered) << c.name;
    }
}

TEST(ParseConnectionParameters, CancelledChoiceRaises)
{
    // The try/catch form lets the message be checked; reaching FAIL means the empty optional was
    // not raised as a cancel.
    try {
        ParseConnectionParameters("host:5500\n[Tecnicos]\nAna=5901\n",
                                  [](const TTechnicianList&) { return std::optional<int>(); });
        FAIL() << "no error raised";
    } catch (const EVlException& error) {
        EXPECT_EQ(error.Message(), "Cancelado por el usuario");
    }
}

// Lines are given already split, since ParseTechnicians works on a list of lines rather than on a
// whole document.
struct SectionCase {
    const char* name;
    QStringList lines;
    TTechnicianList technicians;
};

TEST(ParseTechnicians, ReadsTheFirstSectionByItsRules)
{
    // The header is matched trimmed and without case, but entries are not trimmed: "Ana = 5901"
    // keeps the name "Ana " and reads the number past leading spaces, while a trailing space or a
    // leading tab rejects it. Any line starting with [ after blanks closes the section, and a
    // second [Tecnicos] is not read.
    const SectionCase cases[] = {
        {"no section", {"Ana=5901"}, {}},
        {"header matched trimmed and without case", {"  [TECNICOS]\t", "Ana=5901"}, {{"Ana", 5901}}},
        {"lines before the header are ignored", {"Ana=1", "[Tecnicos]", "Luis=2"}, {{"Luis", 2}}},
        {"name and number not trimmed", {"[Tecnicos]", "Ana = 5901"}, {{"Ana ", 5901}}},
        {"blank after the number does not read", {"[Tecnicos]", "Ana=5901 "}, {}},
        {"leading blanks of the number are accepted", {"[Tecnicos]", "Ana=  5901"}, {{"Ana", 5901}}},
        {"leading tab is not", {"[Tecnicos]", "Ana=\t5901"}, {}},
        {"plus sign reads", {"[Tecnicos]", "Ana=+12"}, {{"Ana", 12}}},
        {"zero, negative, empty, text, out of range are left out",
         {"[Tecnicos]", "A=0", "B=-5", "C=", "D=x1", "E=99999999999", "F=0x10"}, {}},
        {"number after the first equals sign", {"[Tecnicos]", "A=1=2"}, {}},
        {"line without equals ignored", {"[Tecnicos]", "Ana", "Luis=3"}, {{"Luis", 3}}},
        {"empty name kept", {"[Tecnicos]", "=4"}, {{"", 4}}},
        {"names may repeat, document order", {"[Tecnicos]", "Ana=2", "Ana=1"}, {{"Ana", 2}, {"Ana", 1}}},
        {"next header ends the section", {"[Tecnicos]", "Ana=1", "[Otros]", "Luis=2"}, {{"Ana", 1}}},
        {"a line starting with [ after blanks ends it", {"[Tecnicos]", "Ana=1", "  [x", "Luis=2"}, {{"Ana", 1}}},
        {"only the first section is read", {"[Tecnicos]", "Ana=1", "[X]", "[Tecnicos]", "Luis=2"}, {{"Ana", 1}}},
        {"empty lines inside are ignored", {"[Tecnicos]", "", "Ana=1", ""}, {{"Ana", 1}}},
    };
    for (const SectionCase& c : cases)
        EXPECT_EQ(ParseTechnicians(c.lines), c.technicians) << c.name;
}

} // namespace
