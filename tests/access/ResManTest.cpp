/*
 * Tests the resource layer: decoding of three-digit octal escapes into Windows-1252 characters,
 * parsing of "Property,id" entries, and TResourceLink. A TResourceLink holds
 * "Component:Property,id" lines, resolves their components on its form at load completion, and
 * takes texts from the program's string table or from an active resource manager's language file.
 * Badly formed entries throw EVlException carrying sidListFormat's text. The last test makes a
 * manager active and then destroys it, so the process-wide reference is clear again afterwards.
 */
#include "access/ResMan.h"

#include "framework/core/Exceptions.h"
#include "framework/core/TextCodec.h"
#include "resources/StringTable.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ResMan, OctalEscapes)
{
    // Only a backslash followed by three octal digits whose first digit is 0 to 3 (\000 to \377)
    // is replaced; shorter or out-of-range sequences stay as written. The doubled-backslash case
    // shows that a backslash does not escape the next one: the first is kept and the second starts
    // \101.
    const struct {
        const char* name;
        QString stored;
        QString text;
    } cases[] = {
        {"two letters", QStringLiteral("\\101\\102"), QStringLiteral("AB")},
        {"inside a text", QStringLiteral("Sa\\154ir"), QStringLiteral("Salir")},
        {"Windows-1252 codes", QStringLiteral("\\200 \\361"), QStringLiteral("€ ñ")},
        {"the highest code", QStringLiteral("\\377"), QStringLiteral("ÿ")},
        {"a NUL character is kept", QStringLiteral("a\\000b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"fewer than three characters", QStringLiteral("a\\10"), QStringLiteral("a\\10")},
        {"a lone backslash at the end", QStringLiteral("a\\"), QStringLiteral("a\\")},
        {"first digit above 3", QStringLiteral("\\401"), QStringLiteral("\\401")},
        {"a digit that is not octal", QStringLiteral("\\181"), QStringLiteral("\\181")},
        {"a backslash before an escape", QStringLiteral("\\\\101"), QStringLiteral("\\A")},
        {"no escapes", QStringLiteral("Aceptar"), QStringLiteral("Aceptar")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeOctalEscapes(c.stored), c.text) << c.name;
}

TEST(ResMan, EntryParsing)
{
    // An id of -1 marks entries that must be refused; accepted ids run from 0 to 65535, and a
    // second comma, a missing comma or a non-number is refused.
    const struct {
        const char* text;
        const char* property;
        int id; // -1: refused
    } cases[] = {
        {"Caption,55101", "Caption", 55101},
        {"HintArray,58001", "HintArray", 58001},
        {"Caption,0", "Caption", 0},
        {"Caption,65535", "Caption", 65535},
        {"Caption,65536", "", -1},
        {"Caption,-1", "", -1},
        {"Caption,abc", "", -1},
        {"Caption,", "", -1},
        {"Caption", "", -1},
        {"", "", -1},
        {"a,b,3", "", -1},
    };
    for (const auto& c : cases) {
        // A refused entry must throw EVlException with sidListFormat's text; reaching ADD_FAILURE
        // means the entry was accepted.
        if (c.id < 0) {
            try {
                ParseResourceEntry(QString::fromLatin1(c.text));
                ADD_FAILURE() << c.text << " must be refused";
            } catch (const EVlException& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Formato de lista incorrecto")) << c.text;
            }
            continue;
        }
        const TResourceEntry entry = ParseResourceEntry(QString::fromLatin1(c.text));
        EXPECT_EQ(entry.property, QString::fromLatin1(c.property)) << c.text;
        EXPECT_EQ(entry.id, c.id) << c.text;
    }
}

// A form with the components the stored entries name.
struct TLinkedForm {
    // Declared first, so it is constructed before the widgets that take it as parent; destroying
    // it deletes them, and the raw pointers are never deleted separately.
    QWidget form;
    QWidget* salir = new QWidget(&form);
    QWidget* panel = new QWidget(&form);
    QWidget* nav = new QWidget(panel);
    // The link is a child of the same form, and the entries are resolved against this form.
    TResourceLink* link = new TResourceLink(&form);

    TLinkedForm()
    {
        salir->setObjectName(QStringLiteral("SalirBtn"));
        nav->setObjectName(QStringLiteral("NavB"));
        // "The Form" names the form itself, and "Nada" names no component at all.
        link->SetListaProp({"The Form:Caption,55101", "SalirBtn:Caption,58003", "NavB:HintArray,57001",
                            "Nada:Caption,57002"});
    }
};

TEST(ResourceLink, ResolvesTheComponentsAtLoadCompletion)
{
    TLinkedForm f;
    // Components are resolved only at Loaded, not when the list is set.
    EXPECT_EQ(f.link->EntryComponent(0), nullptr) << "unresolved before loading";
    f.link->Loaded();
    ASSERT_EQ(f.link->EntryCount(), 4);
    EXPECT_EQ(f.link->EntryComponent(0), &f.form);
    EXPECT_EQ(f.link->EntryComponent(1), f.salir);
    EXPECT_EQ(f.link->EntryComponent(2), f.nav) << "found inside a panel";
    EXPECT_EQ(f.link->EntryComponent(3), nullptr) << "a missing component";
    // EntryText is the part after the colon.
    EXPECT_EQ(f.link->EntryText(1), QStringLiteral("Caption,58003"));
}

TEST(ResourceLink, TheFormMatchesWithoutRegardToCaseAndIsWrittenBack)
{
    QWidget form;
    TResourceLink link(&form);
    link.SetListaProp({"the form:Caption,55101"});
    link.Loaded();
    EXPECT_EQ(link.EntryComponent(0), &form);
    // A lower-case "the form" still matches, and ListaProp gives it back as "The Form".
    EXPECT_EQ(link.ListaProp(), QStringList({"The Form:Caption,55101"}));
}

TEST(ResourceLink, LongNamesAndTextsAreCut)
{
    QWidget form;
    auto* component = new QWidget(&form);
    component->setObjectName(QString(64, QLatin1Char('c')));
    TResourceLink link(&form);
    // The line has a 70-character name, then ":Caption,1", then 300 spaces.
    link.SetListaProp({QString(70, QLatin1Char('c')) + ":Caption,1" + QString(300, QLatin1Char(' '))});
    // Loaded throws on the id, but the entry is already stored, so the next lines can still
    // inspect it.
    EXPECT_THROW(link.Loaded(), EVlException) << "the id with blanks after it is no number";
    EXPECT_EQ(link.EntryComponent(0), component) << "the first 64 characters name the component";
    // The text after the colon, 10 plus 300 characters, is cut to 255.
    EXPECT_EQ(link.EntryText(0).size(), 255);
}

TEST(ResourceLink, EntriesGoWithTheirComponents)
{
    TLinkedForm f;
    f.link->Loaded();
    // Deleting a resolved component removes its entry; the entry for the never-found "Nada" stays.
    delete f.salir;
    EXPECT_EQ(f.link->EntryCount(), 3);
    EXPECT_EQ(f.link->ListaProp(),
              QStringList({"The Form:Caption,55101", "NavB:HintArray,57001", "Nada:Caption,57002"}));
}

TEST(ResourceLink, WritingChecksEachEntry)
{
    QWidget form;
    TResourceLink link(&form);
    link.SetListaProp({"The Form:Caption,55101", "SalirBtn:Caption"});
    try {
        link.Loaded();
        ADD_FAILURE() << "an entry without a comma must be refused";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Formato de lista incorrecto"));
    }
    // ListaProp checks every entry as well, so it throws for the bad one; "NoColon" shows that a
    // line without a colon is refused too.
    EXPECT_THROW(link.ListaProp(), EVlException);
    link.SetListaProp({"NoColon"});
    EXPECT_THROW(link.ListaProp(), EVlException);
}

// The selection window's link asks the program's table for 55851 and
// 58001, which it does not hold: empty texts.
TEST(ResourceLink, UseExeReadsTheProgramsStringTable)
{
    QWidget form;
    TResourceLink link(&form);
    // UseExe takes texts from the program's string table, which lacks 55851 and 58001 but has
    // 57001 (sidNavFirst).
    link.SetUseExe(true);
    link.SetListaProp({"The Form:Caption,55851", "Nav:HintArray,58001", "Nav:Hint,57001"});
    link.Loaded();
    EXPECT_EQ(link.Texts(), QStringList({QString(), QString(), LoadStr(sidNavFirst)}));
    EXPECT_EQ(link.Texts()[2], QStringLiteral("Primer registro"));
}

TEST(ResourceLink, WithoutManagerTextsAreEmpty)
{
    ASSERT_EQ(ActiveResourceManager(), nullptr);
    TLinkedForm f;
    f.link->Loaded();
    // There is one empty text per entry, including the unresolved "Nada" entry.
    EXPECT_EQ(f.link->Texts(), QStringList({QString(), QString(), QString(), QString()}));
}

// An enabled resource manager reads "<base>MLS", section StringTable.
TEST(ResourceLink, ManagerTextsComeFromItsLanguageFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString base = folder.filePath(QStringLiteral("idioma"));
    // The file holds 55101 with octal escapes and 58003 with 300 characters; 57001 and 57002 are
    // absent.
    ASSERT_TRUE(WriteTextFile(base + QStringLiteral("MLS"),
                              QStringLiteral("[StringTable]\n55101=Selecci\\363n \\101\\102\n58003=%1\n")
                                  .arg(QString(300, QLatin1Char('x')))));
    auto manager = std::make_unique<TResourceManager>();
    manager->SetBaseFileName(base);
    SetActiveResourceManager(manager.get());
    TLinkedForm f;
    // A link created while a manager is active registers with it.
    EXPECT_EQ(manager->Links(), QList<TResourceLink*>{f.link});
    f.link->Loaded();
    const QStringList texts = f.link->Texts();
    // \363 decodes to ó, and \101\102 to AB.
    EXPECT_EQ(texts[0], QStringLiteral("Selección AB"));
    // A text of 300 characters from the file is cut to 253.
    EXPECT_EQ(texts[1], QString(253, QLatin1Char('x')));
    EXPECT_EQ(texts[2], QString()) << "absent from the file";
    manager->SetEnabled(false);
    // Here ListaProp is what rereads the texts, so the manager's new state shows without another
    // Loaded.
    f.link->ListaProp();
    EXPECT_EQ(f.link->Texts()[0], QString()) << "a disabled manager gives nothing";
    f.link->SetUseExe(true);
    f.link->ListaProp();
    // With UseExe set, entry 2 (57001) takes sidNavFirst's text from the program's table.
    EXPECT_EQ(f.link->Texts()[2], QStringLiteral("Primer registro")) << "the program's table wins";
    // Destroying the active manager clears the active reference.
    manager.reset();
    EXPECT_EQ(ActiveResourceManager(), nullptr);
}

} // namespace
