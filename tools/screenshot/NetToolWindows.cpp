/*
 * Builds the network tool's progress window with no parent, titled, with its status label showing
 * the connect-device state's text.
 */
#include "tools/screenshot/NetToolWindows.h"

#include "framework/widgets/ExtOtros.h"
#include "nettool/NetTool.h"

std::unique_ptr<QWidget> CreateInternetSample()
{
    auto window = std::make_unique<TFInternet>(nullptr);
    window->setWindowTitle(QStringLiteral("Conexión telefónica"));
    window->StatusLabel()->SetCaption(RasStateText(kRasStateConnectDevice));
    return window;
}
