// One line per window; a subsystem adds its windows here and links its
// library in this folder's CMakeLists.txt.
#include "tools/screenshot/WindowRegistry.h"

#include "tools/screenshot/EvaluatorWindows.h"
#include "tools/screenshot/FrameworkWindows.h"
#include "tools/screenshot/GridWindows.h"
#include "tools/screenshot/KeyboardWindows.h"
#include "tools/screenshot/LauncherWindows.h"
#include "tools/screenshot/NavigationWindows.h"
#include "tools/screenshot/NavigatorWindows.h"
#include "tools/screenshot/NetToolWindows.h"
#include "tools/screenshot/ResourceWindows.h"
#include "tools/screenshot/ScriptEditorWindows.h"
#include "tools/screenshot/StringGridWindows.h"

// Returns the table of every window the screenshot tool knows, in the order --list prints it.
// main.cpp walks the entries from the start and compares each name with strcmp, stopping at the
// first match. If a name were added twice, only its first entry could ever be rendered, so each
// name must be unique. Adding a window here also needs its factory's header included above.
const std::vector<TWindowEntry>& RegisteredWindows()
{
    // A function-local static, so the vector is built once on the first call and reused by every
    // later call. Each entry only stores its factory; nothing is built until main calls create()
    // for the one entry it matched. That call returns a new widget in a unique_ptr, so the caller
    // owns it and destroys it. The names are string literals, so the const char* fields stay valid
    // for the whole program.
    static const std::vector<TWindowEntry> windows = {
        {"evaluator-mensaje", CreateMensajeSample},
        {"evaluator-pregunta", CreatePreguntaSample},
        {"evaluator-confirma", CreateConfirmaSample},
        {"evaluator-lado", CreateLadoSample},
        {"evaluator-script-editor", CreateScriptEditorSample},
        {"evaluator-script-completion", CreateScriptCompletionSample},
        {"evaluator-script-hint", CreateScriptHintSample},
        {"evaluator-script-menu", CreateScriptMenuSample},
        {"framework-buttons", CreateButtonSample},
        {"framework-controls", CreateControlsSample},
        {"framework-popup-menu", CreatePopupMenuSample},
        {"keyboard-alphanumeric", CreateKeyboardAlphaNumericSample},
        {"keyboard-function", CreateKeyboardFunctionSample},
        {"keyboard-calculator", CreateKeyboardCalculatorSample},
        {"keyboard-numeric", CreateKeyboardNumericSample},
        {"keyboard-shift", CreateKeyboardShiftSample},
        {"keyboard-caps", CreateKeyboardCapsSample},
        {"keyboard-altgr", CreateKeyboardAltGrSample},
        {"keyboard-flat", CreateKeyboardFlatSample},
        {"keyboard-touch", CreateKeyboardTouchSample},
        {"launcher-select-tecnico", CreateSelectTecnicoSample},
        {"launcher-select-tecnico-long-names", CreateSelectTecnicoLongNamesSample},
        {"launcher-status-note", CreateStatusNoteSample},
        {"launcher-download", CreateDownloadSample},
        {"launcher-download-starting", CreateDownloadStartingSample},
        {"launcher-error-box-markup", CreateErrorBoxMarkupSample},
        {"navigation-function-edits", CreateFunctionEditSample},
        {"navigation-pages-top", CreatePagesTopSample},
        {"navigation-pages-bottom", CreatePagesBottomSample},
        {"navigation-pages-left", CreatePagesLeftSample},
        {"navigation-pages-buttons", CreatePagesButtonsSample},
        {"navigation-pages-flat", CreatePagesFlatSample},
        {"navigation-pages-rows", CreatePagesRowsSample},
        {"navigation-grid", CreateGridSample},
        {"navigation-grid-editor", CreateGridEditorSample},
        {"navigation-grid-multiselect", CreateGridMultiSelectSample},
        {"navigation-navigator", CreateNavigatorSample},
        {"navigation-navigator-touch", CreateNavigatorTouchSample},
        {"navigation-string-grid", CreateStringGridSample},
        {"navigation-side-navigator", CreateSideNavigatorSample},
        {"navigation-side-navigator-expand", CreateSideNavigatorExpandSample},
        {"navigation-lookup-combo", CreateLookupComboSample},
        {"navigation-lookup-combo-columns", CreateLookupComboColumnsSample},
        {"nettool-internet", CreateInternetSample},
        {"resources-glyphs-96", CreateGlyphSheet96},
        {"resources-glyphs-192", CreateGlyphSheet192},
        {"vlgui-editor", CreateVlguiEditorSample},
    };
    // Returns a reference to the static vector rather than a copy; it stays valid until the
    // program exits.
    return windows;
}
