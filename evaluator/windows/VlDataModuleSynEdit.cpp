/*
 * Builds the single context menu shared by script editors and maps its items onto editor actions.
 * Each action comes from a row of kItems, in TSynEditMenuItem order, and takes its icon from the
 * drawn glyphs. Each time the menu is about to show, UpdateItems reads the state of the editor it
 * was popped up for and enables the items by SynEditMenuItemEnabled. A triggered item goes through
 * RunItem on that same editor, which hands nearly everything to the editor's commands.
 */
#include "evaluator/windows/VlDataModuleSynEdit.h"

#include "evaluator/windows/SynEditGlyphs.h"
#include "evaluator/windows/VlSynEdit.h"
#include "evaluator/windows/VlSynHelper.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/ExtPopupMenu.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// One menu row: object name, caption, index into the glyphs (or -1 for no icon), and whether a
// separator comes before it.
struct TItemSeed {
    const char* name;
    const char* caption; // the shortcut text after a tab
    int image;
    bool separatorBefore;
};

// Row i must describe enum value i, because the constructor casts each row's index to
// TSynEditMenuItem.
constexpr std::array<TItemSeed, kSynEditMenuItemCount> kItems = {{
    {"ItemDeshacer", "Deshacer\tCtrl+Z", 0, false},
    {"ItemRehacer", "Rehacer\tCtrl+Mayús+Z", 1, false},
    {"ItemCortar", "Cortar\tCtrl+X", 2, true},
    {"ItemCopiar", "Copiar\tCtrl+C", 3, false},
    {"ItemPegar", "Pegar\tCtrl+V", 4, false},
    {"ItemEliminar", "Eliminar", 5, false},
    {"ItemEliminarTodo", "Eliminar todo", -1, true},
    {"ItemSeleccionarTodo", "Seleccionar todo\tCtrl+A", -1, true},
    {"ItemIndentar", "Indentar\tCtrl+Mayús+I", 6, true},
    {"ItemDesindentar", "Desindentar\tCtrl+Mayús+U", 7, false},
    {"ItemBuscar", "Buscar...\tCtrl+F", 8, true},
    {"ItemReemplazar", "Reemplazar...\tCtrl+R", 9, false},
    {"ItemRepetirBusqueda", "Repetir\tF3", 10, false},
    {"ItemRepetirBusquedaAtras", "Repetir hacia atrás\tMayús+F3", 11, false},
    {"ItemIrA", "Ir a línea y columna...", 12, true},
}};

// Holds the process-wide instance. The destructor sets it back to null, so after the object tree
// deletes the module, Instance builds a new one.
TVlDataModuleSynEdit*& TheInstance()
{
    static TVlDataModuleSynEdit* instance = nullptr;
    return instance;
}

} // namespace

TSynEditMenuState SynEditMenuState(const TVlSynEdit& editor)
{
    TSynEditMenuState state;
    state.canUndo = editor.document()->isUndoAvailable();
    state.canRedo = editor.document()->isRedoAvailable();
    state.readOnly = editor.isReadOnly();
    state.selAvail = editor.SelAvail();
    state.canPaste = editor.CanPaste();
    // LineCount reports 0 for an empty document, which disables the items that need text.
    state.hasLines = editor.LineCount() > 0;
    state.hasSearchText = !editor.Helper().SearchText().isEmpty();
    return state;
}

bool SynEditMenuItemEnabled(TSynEditMenuItem item, const TSynEditMenuState& state)
{
    // Items that change text need a writable editor. Cut, delete and the indent items also need a
    // selection; replace and delete-all need some text. Copy needs only a selection, and paste
    // relies on CanPaste, which already checks read-only.
    const bool editable = !state.readOnly;
    switch (item) {
    case miDeshacer: return state.canUndo;
    case miRehacer: return state.canRedo;
    case miCortar:
    case miEliminar:
    case miIndentar:
    case miDesindentar: return editable && state.selAvail;
    case miCopiar: return state.selAvail;
    case miPegar: return state.canPaste;
    case miEliminarTodo:
    case miReemplazar: return editable && state.hasLines;
    case miSeleccionarTodo:
    case miBuscar:
    case miIrA: return state.hasLines;
    case miRepetirBusqueda:
    case miRepetirBusquedaAtras: return state.hasSearchText;
    }
    // Reached only for a value outside the enum.
    return false;
}

// popup_ has no QObject parent; the unique_ptr deletes it with the module.
TVlDataModuleSynEdit::TVlDataModuleSynEdit(QObject* owner) : QObject(owner), popup_(std::make_unique<TExtPopupMenu>())
{
    popup_->setObjectName(QStringLiteral("PopupSynEdit"));
    // Every glyph is drawn once into images_, and item icons index into it by seed.image.
    for (int i = 0; i < kSynEditGlyphCount; ++i)
        images_.append(SynEditGlyph(i));
    for (int i = 0; i < kSynEditMenuItemCount; ++i) {
        const TItemSeed& seed = kItems[i];
        if (seed.separatorBefore)
            popup_->addSeparator();
        QAction* action = popup_->addAction(QString::fromUtf8(seed.caption));
        action->setObjectName(QString::fromUtf8(seed.name));
        if (seed.image >= 0)
            action->setIcon(QIcon(images_[seed.image]));
        const auto item = static_cast<TSynEditMenuItem>(i);
        // Each action captures only its item value. RunItem asks Editor() when triggered, so the
        // same action serves whichever editor opened the menu.
        connect(action, &QAction::triggered, this, [this, item] { Guarded([&] { RunItem(item); }); });
        items_[i] = action;
    }
    // Enabled states are recomputed on every aboutToShow, so they match the editor at the moment
    // the menu opens.
    connect(popup_.get(), &QMenu::aboutToShow, this, [this] { UpdateItems(); });
}

TVlDataModuleSynEdit::~TVlDataModuleSynEdit()
{
    TheInstance() = nullptr;
}

TVlDataModuleSynEdit& TVlDataModuleSynEdit::Instance()
{
    if (!TheInstance())
        TheInstance() = new TVlDataModuleSynEdit(QCoreApplication::instance());
    return *TheInstance();
}

TVlSynEdit* TVlDataModuleSynEdit::Editor() const
{
    // qobject_cast gives null when the popup component is not a TVlSynEdit.
    return qobject_cast<TVlSynEdit*>(popup_->PopupComponent());
}

void TVlDataModuleSynEdit::UpdateItems()
{
    const TVlSynEdit* editor = Editor();
    // With no editor every item is disabled; the default state only fills the argument, because
    // `editor &&` decides first.
    const TSynEditMenuState state = editor ? SynEditMenuState(*editor) : TSynEditMenuState{};
    for (int i = 0; i < kSynEditMenuItemCount; ++i)
        items_[i]->setEnabled(editor && SynEditMenuItemEnabled(static_cast<TSynEditMenuItem>(i), state));
}

void TVlDataModuleSynEdit::RunItem(TSynEditMenuItem item)
{
    TVlSynEdit* editor = Editor();
    if (!editor)
        return;
    switch (item) {
    case miDeshacer: editor->ExecuteCommand(ecUndo); break;
    case miRehacer: editor->ExecuteCommand(ecRedo); break;
    case miCortar: editor->ExecuteCommand(ecCut); break;
    case miCopiar: editor->ExecuteCommand(ecCopy); break;
    case miPegar: editor->ExecuteCommand(ecPaste); break;
    case miEliminar: editor->ExecuteCommand(ecDeleteSelection); break;
    // Deleting all is two editor commands in turn: select the whole text, then delete that
    // selection.
    case miEliminarTodo:
        editor->ExecuteCommand(ecSelectAll);
        editor->ExecuteCommand(ecDeleteSelection);
        break;
    case miSeleccionarTodo: editor->ExecuteCommand(ecSelectAll); break;
    case miIndentar: editor->ExecuteCommand(ecIndentBlock); break;
    case miDesindentar: editor->ExecuteCommand(ecUnindentBlock); break;
    case miBuscar: editor->ExecuteCommand(ecFind); break;
    case miReemplazar: editor->ExecuteCommand(ecReplace); break;
    case miRepetirBusqueda: editor->ExecuteCommand(ecFindNext); break;
    case miRepetirBusquedaAtras: editor->ExecuteCommand(ecFindPrevious); break;
    // Go to line and column has no editor command and goes straight to the helper.
    case miIrA: editor->Helper().GoToLineAndColumn(); break;
    }
}
