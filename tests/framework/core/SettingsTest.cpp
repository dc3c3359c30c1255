/*
 * Checks the INI helpers, which follow Windows profile-file rules. Keys and sections match without
 * regard to case, the first match wins, blanks and enclosing quotes are dropped, reads stop at 254
 * characters, and an empty write removes a key. The SettingsFile fixture gives each test a fresh
 * file in a temporary folder. The SettingsLocation tests cover where settings files are placed.
 * The last test starts two child copies of the test program that write the same section at once,
 * to check that writers serialise through a lock file.
 */
#include "framework/core/Settings.h"

#include "framework/core/AppPaths.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Write replaces the whole file, and Contents returns its raw bytes, or empty bytes when the file
// is missing. Read passes "<def>" as the default so an empty value can be told apart from an
// absent key.
class SettingsFile : public testing::Test {
protected:
    void Write(const QByteArray& bytes)
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Contents() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString Read(const QString& section, const QString& key, const QString& def = QStringLiteral("<def>")) const
    {
        return ReadProfileString(path_, false, section, key, def);
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("Prueba.INI"));
};

// A label, the raw file bytes, the section and key to look up, and the value expected.
struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    QString expected;
};

TEST_F(SettingsFile, ReadsWithProfileRules)
{
    const ReadCase cases[] = {
        {"absent key gives the default", "[Rutas]\nA=1\n", "Rutas", "B", "<def>"},
        {"empty value is not the default", "[Rutas]\nA=\n", "Rutas", "A", ""},
        {"section and key ignore case", "[rUtAs]\nwebvelkaro=x\n", "RUTAS", "WebVelkaro", "x"},
        {"blanks around value and key are dropped", "[S]\n  K \t=  v w \t\n", "S", "K", "v w"},
        {"first matching key wins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
        {"first matching section wins", "[S]\nK=1\n[s]\nK=2\nL=3\n", "S", "L", "<def>"},
        {"key of another section is not seen", "[A]\nK=1\n[B]\n", "B", "K", "<def>"},
        {"enclosing quotes are dropped", "[S]\nK=\"a b\"\n", "S", "K", "a b"},
        {"CR LF line ends", "[S]\r\nK=v\r\n", "S", "K", "v"},
        {"value keeps later equals signs", "[S]\nK=a=b\n", "S", "K", "a=b"},
        {"comment line is not a key", "[S]\n;K=1\n", "S", ";K", "<def>"},
        {"missing section", "[S]\nK=1\n", "T", "K", "<def>"},
        {"Windows-1252 file still reads", "[S]\nK=Espa\xf1" "a\n", "S", "K", QStringLiteral("España")},
        {"UTF-8 file with byte-order mark", "\xef\xbb\xbf[S]\nK=Espa\xc3\xb1" "a\n", "S", "K", QStringLiteral("España")},
    };
    // Every case rewrites the same file before reading it, so no case sees another's data.
    for (const ReadCase& c : cases) {
        Write(c.file);
        EXPECT_EQ(Read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected) << c.name;
    }
}

// Section names lose the blanks around them as key names do.
TEST_F(SettingsFile, SectionArgumentsAreTrimmedLikeKeys)
{
    // The section is written as "Sec", the trimmed spelling of its first write. Later writes with
    // other blanks or case find that same section instead of adding a new one.
    ASSERT_TRUE(WriteProfileString(path_, false, " Sec ", " K ", "1"));
    ASSERT_TRUE(WriteProfileString(path_, false, "\tSec", "L", "2"));
    EXPECT_EQ(Contents(), "[Sec]\nK=1\nL=2\n");
    EXPECT_EQ(Read(" sec ", "K"), "1");
    EXPECT_EQ(ReadProfileSection(path_, false, " Sec ", true), (QStringList{"K=1", "L=2"}));
    ASSERT_TRUE(WriteProfileString(path_, false, "  SEC", "K", ""));
    EXPECT_EQ(Contents(), "[Sec]\nL=2\n");
}

TEST_F(SettingsFile, DefaultLosesItsTrailingBlanks)
{
    // Only trailing blanks are cut from a default, so a default of blanks alone becomes empty
    // text.
    EXPECT_EQ(Read("S", "K", "  por defecto \t "), "  por defecto");
    EXPECT_EQ(Read("S", "K", "   "), "");
}

TEST_F(SettingsFile, MissingFileReadsAsAbsentKeys)
{
    EXPECT_EQ(Read("S", "K"), "<def>");
    EXPECT_TRUE(ReadProfileSection(path_, false, "S", true).isEmpty());
}

TEST_F(SettingsFile, ValuesAndDefaultsAreCutAt254Characters)
{
    const QString longValue(300, u'x');
    ASSERT_TRUE(WriteProfileString(path_, false, "S", "K", longValue));
    // The cut applies to values read back and to the default, but the file still holds all 300
    // characters.
    EXPECT_EQ(Read("S", "K"), longValue.left(254));
    EXPECT_EQ(Read("S", "Absent", longValue), longValue.left(254));
    EXPECT_EQ(ReadProfileSection(path_, false, "S", true), QStringList{"K=" + longValue.left(254)});
    EXPECT_TRUE(Contents().contains(longValue.toUtf8())) << "the file keeps the whole value";
}

TEST_F(SettingsFile, EmptyWriteRemovesTheKey)
{
    Write("[S]\nK=1\nL=2\n");
    EXPECT_TRUE(WriteProfileString(path_, false, "s", "k", ""));
    EXPECT_EQ(Read("S", "K"), "<def>");
    EXPECT_EQ(Read("S", "L"), "2");
    EXPECT_EQ(Contents(), "[S]\nL=2\n");
}

TEST_F(SettingsFile, WritesCreateFileAndSectionAndKeepOtherLines)
{
    ASSERT_TRUE(WriteProfileString(path_, false, "Rutas", "Compart", "/srv/compartido"));
    // A new file gets LF line ends. Later writes into an existing CR LF file keep CR LF. A new key
    // goes at the end of its section, before the blank line, and a rewritten key takes the
    // spelling of the write, as "a=uno" shows. A new section follows a blank line, and the value
    // is stored as UTF-8.
    EXPECT_EQ(Contents(), "[Rutas]\nCompart=/srv/compartido\n");

    Write("; ajustes\r\n[Rutas]\r\nA=1\r\n\r\n[Moneda]\r\nUnEuro=166,386\r\n");
    ASSERT_TRUE(WriteProfileString(path_, false, "RUTAS", "B", "2"));
    ASSERT_TRUE(WriteProfileString(path_, false, "rutas", "a", "uno"));
    ASSERT_TRUE(WriteProfileString(path_, false, "Nueva", "K", "ñ"));
    EXPECT_EQ(Contents(), QStringLiteral("; ajustes\r\n[Rutas]\r\na=uno\r\nB=2\r\n\r\n[Moneda]\r\nUnEuro=166,386\r\n"
                                         "\r\n[Nueva]\r\nK=ñ\r\n").toUtf8());
}

TEST_F(SettingsFile, WriteThatWouldBreakTheFileIsRefused)
{
    Write("[S]\nK=1\n");
    // A newline in the value, '=' in the key, or ']' in the section would change the file's
    // structure, so each write returns false and leaves the file untouched.
    EXPECT_FALSE(WriteProfileString(path_, false, "S", "K", "a\nL=2"));
    EXPECT_FALSE(WriteProfileString(path_, false, "S", "K=L", "1"));
    EXPECT_FALSE(WriteProfileString(path_, false, "S]x", "K", "1"));
    EXPECT_EQ(Contents(), "[S]\nK=1\n");
}

TEST_F(SettingsFile, WriteIntoMissingFolderFails)
{
    EXPECT_FALSE(WriteProfileString(dir_.filePath("no/such/folder.INI"), false, "S", "K", "v"));
}

TEST_F(SettingsFile, SectionListingClearsTheListAndKeepsFileOrder)
{
    Write("[S]\nb=\na=1\n[T]\nc=3\n");
    QStringList list{"old"};
    // This overload clears the list, fills it, and returns the same object. With true each entry
    // is key=value, with false only the key, in file order.
    QStringList& filled = ReadProfileSection(path_, false, "S", list, true);
    EXPECT_EQ(&filled, &list);
    EXPECT_EQ(list, (QStringList{"b=", "a=1"}));
    ReadProfileSection(path_, false, "S", list, false);
    EXPECT_EQ(list, (QStringList{"b", "a"}));
}

TEST_F(SettingsFile, SectionLargerThanAListingBufferIsListedWhole)
{
    QByteArray text = "[Columnas]\n";
    QStringList expected;
    for (int i = 0; i < 400; ++i) {
        const QString key = QStringLiteral("COLUMNA_NUMERO_%1").arg(i);
        text += key.toUtf8() + "=" + QByteArray::number(i) + "\n";
        expected.append(key);
    }
    Write(text);
    const QStringList keys = ReadProfileSection(path_, false, "Columnas", false);
    // Joined with NUL separators the keys take more than 3 × 2048 characters, which guarantees the
    // section really is larger than that size.
    EXPECT_GT(expected.join(QChar(0)).size(), 3 * 2048);
    EXPECT_EQ(keys, expected);
}

TEST(SettingsLocation, OwnFileIsBesideTheExecutableNamedAfterIt)
{
    // These tests use the real file beside the executable, so it is removed before and after to
    // keep runs independent.
    const QString own = ExecutableDir() + "/" + QFileInfo(ExecutableFilePath()).fileName() + ".INI";
    EXPECT_EQ(ProfilePath(SettingsFileName(), true), own);
    QFile::remove(own);
    ASSERT_TRUE(WriteIniString(true, "Rutas", "Compart", "C:\\Compartido"));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_EQ(GetSharedFolder(), "C:\\Compartido");
    EXPECT_EQ(ReadIniString(true, "Rutas", "Compart", "x"), "C:\\Compartido");
    EXPECT_EQ(ReadIniSection(true, "Rutas", true), QStringList{"Compart=C:\\Compartido"});
    ASSERT_TRUE(WriteIniString(true, "Rutas", "Compart", ""));
    EXPECT_EQ(GetSharedFolder(), "");
    QFile::remove(own);
}

TEST(SettingsLocation, BareNameOutsideExeDirIsInTheUserConfigurationFolder)
{
    const QString path = ProfilePath("Otro.INI", false);
    EXPECT_NE(QFileInfo(path).absolutePath(), ExecutableDir());
    EXPECT_TRUE(path.endsWith("/Otro.INI"));
    EXPECT_EQ(ProfilePath("/tmp/x/Otro.INI", false), "/tmp/x/Otro.INI");
}

// Registered during static initialisation as a child entry of the test program. It takes the file
// path, a key prefix and a count, and exits with 1 on the first write that fails.
const bool kWriterRegistered = RegisterChildMain("write-keys", [](const QStringList& args) {
    // path, key prefix, count
    for (int i = 0; i < args[2].toInt(); ++i) {
        if (!WriteProfileString(args[0], false, "S", args[1] + QString::number(i), QString::number(i)))
            return 1;
    }
    return 0;
});

// Both children write 60 keys each into section S at the same time. All 120 keys must survive,
// which needs each read-modify-write to keep the other out. The path + ".lock" file must be gone
// once both have finished.
TEST_F(SettingsFile, ConcurrentWritersOfDifferentKeysBothKeepTheirKeys)
{
    ASSERT_TRUE(kWriterRegistered);
    constexpr int kKeys = 60;
    QProcess first;
    QProcess second;
    StartChild(first, "write-keys", {path_, "a", QString::number(kKeys)});
    StartChild(second, "write-keys", {path_, "b", QString::number(kKeys)});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    const QStringList keys = ReadProfileSection(path_, false, "S", false);
    EXPECT_EQ(keys.size(), 2 * kKeys);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(Read("S", "a" + QString::number(i)), QString::number(i));
        EXPECT_EQ(Read("S", "b" + QString::number(i)), QString::number(i));
    }
    EXPECT_FALSE(QFileInfo::exists(path_ + ".lock"));
}

} // namespace
