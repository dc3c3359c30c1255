/*
 * Checks the launcher settings unit. While a TProgramUnits holding LauncherSettingsUnit lives,
 * SharedFolder and WebBaseURL take their keys from [Rutas] in the settings file beside the
 * executable, matched without regard to case and with values trimmed. When the units end, both are
 * cleared. The fixture saves and restores both globals and removes the file.
 */
#include "launcher/LauncherSettings.h"

#include "framework/core/AppPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class LauncherSettings : public testing::Test {
protected:
    void SetUp() override
    {
        // Both globals are saved because the units change and clear them, and later tests expect
        // the built-in values.
        savedBase_ = WebBaseURL;
        savedShared_ = SharedFolder;
    }
    void TearDown() override
    {
        QFile::remove(ExecutableSiblingPath(".INI"));
        WebBaseURL = savedBase_;
        SharedFolder = savedShared_;
    }

    // An ASSERT in a void helper returns only from the helper, so the calling test goes on.
    static void WriteIni(const QByteArray& text)
    {
        QFile ini(ExecutableSiblingPath(".INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(text);
    }

    QString savedBase_;
    QString savedShared_;
};

TEST_F(LauncherSettings, BuiltInBaseIsAnHttpAddressWithoutTrailingSlash)
{
    EXPECT_TRUE(WebBaseURL.startsWith("http://"));
    EXPECT_FALSE(WebBaseURL.endsWith('/'));
    EXPECT_TRUE(SharedFolder.isEmpty());
}

TEST_F(LauncherSettings, StartUpLoadsBothAndEndClearsThem)
{
    WriteIni("[rutas]\ncompart = /srv/compartido \nWEBVELKARO=http://otra.example\n");
    {
        // The inner scope ends the units, whose end clears both values checked below.
        const TProgramUnits units({LauncherSettingsUnit()});
        EXPECT_EQ(SharedFolder, "/srv/compartido");
        EXPECT_EQ(WebBaseURL, "http://otra.example");
    }
    EXPECT_TRUE(SharedFolder.isEmpty());
    EXPECT_TRUE(WebBaseURL.isEmpty());
}

TEST_F(LauncherSettings, AbsentKeysKeepTheCurrentValues)
{
    // A Compart key under another section is not read, and the absent base key leaves the built-in
    // one.
    WriteIni("[Otra]\nCompart=x\n");
    const QString builtIn = WebBaseURL;
    const TProgramUnits units({LauncherSettingsUnit()});
    EXPECT_EQ(WebBaseURL, builtIn);
    EXPECT_TRUE(SharedFolder.isEmpty());
}

} // namespace
