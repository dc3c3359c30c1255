// The launcher's process-wide settings, loaded from the settings file once
// at program start and cleared at program end.
#pragma once

#include "framework/core/Startup.h"

#include <QString>

// The maker's web server as built in, without a trailing slash.
extern const QString kBuiltInWebBaseURL;
// The maker's web server, without a trailing slash.
extern QString WebBaseURL;
extern QString SharedFolder;

// Loads both globals ([Rutas] Compart and WebVelkaro, the current values as
// defaults) and clears them at the end.
TUnitSteps LauncherSettingsUnit();
