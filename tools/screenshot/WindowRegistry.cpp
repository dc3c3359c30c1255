// One line per window; a subsystem adds its windows here and links its
// library in this folder's CMakeLists.txt.
#include "tools/screenshot/WindowRegistry.h"

#include "tools/screenshot/EvaluatorWindows.h"
#include "tools/screenshot/FrameworkWindows.h"
#include "tools/screenshot/LauncherWindows.h"
#include "tools/screenshot/NetToolWindows.h"

const std::vector<TWindowEntry>& RegisteredWindows()
{
    static const std::vector<TWindowEntry> windows = {
        {"evaluator-mensaje", CreateMensajeSample},
        {"evaluator-pregunta", CreatePreguntaSample},
        {"evaluator-confirma", CreateConfirmaSample},
        {"framework-buttons", CreateButtonSample},
        {"framework-controls", CreateControlsSample},
        {"framework-popup-menu", CreatePopupMenuSample},
        {"launcher-select-tecnico", CreateSelectTecnicoSample},
        {"launcher-select-tecnico-long-names", CreateSelectTecnicoLongNamesSample},
        {"launcher-status-note", CreateStatusNoteSample},
        {"launcher-download", CreateDownloadSample},
        {"launcher-download-starting", CreateDownloadStartingSample},
        {"launcher-error-box-markup", CreateErrorBoxMarkupSample},
        {"nettool-internet", CreateInternetSample},
    };
    return windows;
}
