/*
 * Keeps the web address and shared folder that other launcher code reads; the unit's first step
 * fills them from the settings file and its second empties them.
 */
#include "launcher/LauncherSettings.h"

#include "framework/core/Settings.h"

const QString kBuiltInWebBaseURL = QStringLiteral("http://www.velkaro.es");
// Starts as the built-in address, which serves as the default when the setting is absent.
QString WebBaseURL = kBuiltInWebBaseURL;
QString SharedFolder;

TUnitSteps LauncherSettingsUnit()
{
    return {
        [] {
            SharedFolder = ReadIniString(true, QStringLiteral("Rutas"), QStringLiteral("Compart"), SharedFolder);
            WebBaseURL = ReadIniString(true, QStringLiteral("Rutas"), QStringLiteral("WebVelkaro"), WebBaseURL);
        },
        [] {
            WebBaseURL.clear();
            SharedFolder.clear();
        },
    };
}
