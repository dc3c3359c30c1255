/*
 * Tests the context menu shared by the editors through TVlDataModuleSynEdit.
 * SynEditMenuItemEnabled maps an editor's state to whether each item is enabled. The singleton's
 * PopupSynEdit holds the actions in a fixed order, with the shortcut after a tab in each text. A
 * context-menu event on an editor opens that menu bound to that editor, so its actions act on it.
 * TScriptedAnswers answers the questions an action asks.
 */
#include "tests/evaluator/windows/EditorTestSupport.h"

#include "evaluator/windows/VlDataModuleSynEdit.h"
#include "evaluator/windows/VlSynHelper.h"
#include "framework/widgets/ExtPopupMenu.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

namespace {

// Each character matches one TSynEditMenuItem in order: undo, redo, cut, copy, paste, delete,
// delete all, select all, indent, unindent, find, replace, find again, find again backwards, go
// to. For example, read-only with a selection gives "...x...x..x...x": copy, select all, find and
// go to only.
TEST(SynEditMenu, EnablesEachItemFromTheEditorsState)
{
    // Items in order; "x" enabled, "." disabled.
    const struct {
        const char* name;
        TSynEditMenuState state;
        const char* enabled;
    } cases[] = {
        {"empty editor", {}, "..............."},
        {"text only", {.hasLines = true}, "......xx..xx..x"},
        {"a selection", {.selAvail = true, .hasLines = true}, "..xx.xxxxxxx..x"},
        {"read-only with a selection", {.readOnly = true, .selAvail = true, .hasLines = true}, "...x...x..x...x"},
        {"undo, redo, paste", {.canUndo = true, .canRedo = true, .canPaste = true}, "xx..x.........."},
        {"a searched text", {.hasSearchText = true}, "............xx."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString enabled;
        for (int item = 0; item < kSynEditMenuItemCount; ++item)
            enabled += SynEditMenuItemEnabled(static_cast<TSynEditMenuItem>(item), c.state) ? u'x' : u'.';
        EXPECT_EQ(enabled, QString::fromUtf8(c.enabled));
    }
}

TEST(SynEditMenu, HoldsTheItemsInOrderWithTheirPictures)
{
    // Separators are listed as "-". Every other action is listed as its object name, '=', and its
    // text with the shortcut.
    TExtPopupMenu* menu = TVlDataModuleSynEdit::Instance().PopupSynEdit();
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + u'=' + action->text());
    EXPECT_EQ(items, (QStringList{
                         "ItemDeshacer=Deshacer\tCtrl+Z", "ItemRehacer=Rehacer\tCtrl+Mayús+Z", "-",
                         "ItemCortar=Cortar\tCtrl+X", "ItemCopiar=Copiar\tCtrl+C", "ItemPegar=Pegar\tCtrl+V",
                         "ItemEliminar=Eliminar", "-", "ItemEliminarTodo=Eliminar todo", "-",
                         "ItemSeleccionarTodo=Seleccionar todo\tCtrl+A", "-", "ItemIndentar=Indentar\tCtrl+Mayús+I",
                         "ItemDesindentar=Desindentar\tCtrl+Mayús+U", "-", "ItemBuscar=Buscar...\tCtrl+F",
                         "ItemReemplazar=Reemplazar...\tCtrl+R", "ItemRepetirBusqueda=Repetir\tF3",
                         "ItemRepetirBusquedaAtras=Repetir hacia atrás\tMayús+F3", "-",
                         "ItemIrA=Ir a línea y columna...",
                     }));
    EXPECT_EQ(TVlDataModuleSynEdit::Instance().ImageList().size(), 13);
    EXPECT_TRUE(TVlDataModuleSynEdit::Instance().Item(miEliminarTodo)->icon().isNull());
    EXPECT_FALSE(TVlDataModuleSynEdit::Instance().Item(miIrA)->icon().isNull());
}

TEST(SynEditMenu, OpensOnTheEditorAndActsOnIt)
{
    // "2" is the answer to the go-to question asked below. The cleared clipboard leaves paste
    // disabled.
    TScriptedAnswers ui({QStringLiteral("2")});
    QApplication::clipboard()->clear();
    // A second prepared editor shows that the menu's actions act only on the editor that opened
    // it.
    TVlSynEdit first;
    TVlSynEdit editor;
    PrepareEditor(first);
    PrepareEditor(editor);
    ShowFocused(editor);
    editor.setReadOnly(true);
    SetTextAndSelection(editor, QStringLiteral("uno\ndos"), 0, 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor.viewport(), &event);
    TVlDataModuleSynEdit& module = TVlDataModuleSynEdit::Instance();
    TExtPopupMenu* menu = module.PopupSynEdit();
    // Waits until the menu is shown, then checks that the module now points at the editor that
    // received the event.
    QTRY_VERIFY(menu->isVisible());
    EXPECT_EQ(module.Editor(), &editor);
    QStringList disabled;
    for (int item = 0; item < kSynEditMenuItemCount; ++item) {
        if (!module.Item(static_cast<TSynEditMenuItem>(item))->isEnabled())
            disabled << module.Item(static_cast<TSynEditMenuItem>(item))->objectName();
    }
    // Read-only with "uno" selected and no undo: find and go to stay enabled. The repeat-search
    // items are off because nothing has been searched yet.
    EXPECT_EQ(disabled, (QStringList{"ItemDeshacer", "ItemRehacer", "ItemCortar", "ItemPegar", "ItemEliminar",
                                     "ItemEliminarTodo", "ItemIndentar", "ItemDesindentar", "ItemReemplazar",
                                     "ItemRepetirBusqueda", "ItemRepetirBusquedaAtras"}));
    // The menu is hidden before its actions are triggered directly.
    menu->hide();
    module.Item(miCopiar)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("uno"));
    module.Item(miIrA)->trigger();
    EXPECT_EQ(Caret(editor), QStringLiteral("2,1"));
    EXPECT_EQ(Caret(first), QStringLiteral("1,1"));
}

} // namespace
