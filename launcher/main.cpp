// The tele-assistance launcher: its main window is never shown; it runs
// the start sequence from its own start message and closes.
#include "framework/widgets/Application.h"
#include "framework/core/Startup.h"
#include "framework/core/UtilityValues.h"
#include "launcher/FTel.h"
#include "launcher/LauncherSettings.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Dialogs and boxes come and go before the main window closes; only that
    // close ends the program.
    app.setQuitOnLastWindowClosed(false);
    const TProgramUnits units({LauncherSettingsUnit(), {InitializeTextUtilities, FinalizeTextUtilities}});
    TFZuvoderiz mainForm;
    return app.exec();
}
