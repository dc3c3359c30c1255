// The script editor: a plain-text editor whose keystrokes run numbered
// commands from a list of its own, each offered first to its helper, with a
// column selection, the framework's shared context menu and, for scripts,
// colouring, completion, parameter hints and templates.
#pragma once

#include "evaluator/windows/ColumnBlock.h"
#include "evaluator/windows/EditorKeystrokes.h"

#include <QPlainTextEdit>

#include <memory>
#include <vector>

class QSyntaxHighlighter;
class TExtPopupMenu;
class TVlSynHelper;

enum TSynEditorOption : unsigned {
    eoAltSetsColumnMode = 1u << 0,  // Alt with the mouse selects a column
    eoSmartTabDelete = 1u << 1,     // Backspace in leading blanks goes back to an indent above
    eoTabIndent = 1u << 2,          // Tab and Shift+Tab indent and unindent the selected lines
    eoTabsToSpaces = 1u << 3,       // Tab inserts spaces
    eoTrimTrailingSpaces = 1u << 4, // a line left with Return loses its trailing spaces
    eoHideShowScrollbars = 1u << 5, // scroll bars only when needed
};
using TSynEditorOptions = unsigned;

enum TSelectionMode { smNormal, smColumn };

// What the script aids add to an editor: they see each key before the
// editor (and may take it) and after it.
class TVlSynEditPlugin {
public:
    virtual ~TVlSynEditPlugin() = default;
    // True when the plugin took the key; it sets the event's accepted flag.
    virtual bool KeyPressing(QKeyEvent* event) = 0;
    virtual void KeyPressed(QKeyEvent* event) = 0;
};

class TVlSynEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TVlSynEdit(QWidget* parent = nullptr);
    ~TVlSynEdit() override;

    TVlSynHelper& Helper() const;

    // The keystroke list: Ctrl+Shift+I and Ctrl+Shift+U indent and unindent
    // from the start; Qt's own keys work where the list has nothing.
    const std::vector<TEditorKeystroke>& Keystrokes() const;
    // Adds the keystrokes the list does not hold yet.
    void AddKeystrokes(const std::vector<TEditorKeystroke>& keystrokes);
    // Offers `command` to the helper; when the helper leaves it, the editor
    // carries out the command as the helper may have rewritten it.
    void ExecuteCommand(int command);

    TSynEditorOptions Options() const;
    void SetOptions(TSynEditorOptions options);
    int TabWidth() const;
    void SetTabWidth(int width);

    TSelectionMode SelectionMode() const;
    void SetSelectionMode(TSelectionMode mode);
    // The column selection's rectangle; meaningful in smColumn.
    TColumnBlock ColumnSelection() const;
    // A selection with text in it exists.
    bool SelAvail() const;
    // The selected text, lines separated by "\n".
    QString SelText() const;
    // Replaces the selection; a column selection takes the text's lines one
    // per line of the block when their counts agree, else as a whole.
    void SetSelText(const QString& text);
    bool CanPaste() const;
    // Lines of text: 0 for an empty text.
    int LineCount() const;
    TTextPoint CaretXY() const;
    // Kept within the text.
    void SetCaretXY(TTextPoint point);

    // The text as the evaluator reads it, CR LF between lines.
    QString ScriptText() const;
    void SetScriptText(const QString& script);
    // Selects what lies between two offsets of `script` (as set with
    // SetScriptText or got from ScriptText), the caret at `end`.
    void SelectScriptRange(const QString& script, int start, int end);

    QSyntaxHighlighter* Highlighter() const;
    // Colours this editor's text; owned by the caller (the editor's child).
    void SetHighlighter(QSyntaxHighlighter* highlighter);
    TExtPopupMenu* PopupMenu() const;
    // Not owned: menus are shared.
    void SetPopupMenu(TExtPopupMenu* menu);
    // `plugin` lives as long as `owner`.
    void AddPlugin(QObject* owner, TVlSynEditPlugin* plugin);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ProcessCommand(int command);
    void MoveSelectionEnd(int command);
    bool ColumnKey(QKeyEvent* event);
    bool OptionKey(QKeyEvent* event);
    void CursorMoved();
    void EndColumnSelection();
    void PlaceColumnCursor();
    // Each line of the block takes the matching text; returns the position
    // after the last one.
    int ReplaceColumnSlices(const QStringList& lines);
    void DeleteColumnBlock();
    void DeleteBesideColumn(bool before);
    void TypeInColumn(const QString& text);
    void ChangeCase(bool upper);
    void IndentLines(bool indent);
    TTextPoint PointAt(QPoint position) const;

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// Applies the editor settings and keystrokes and the shared context menu.
void PrepareEditor(TVlSynEdit& editor);
// PrepareEditor, then, when the editor has no highlighter yet, the script
// colouring, completion, parameter hints and templates, owned by it.
void PrepareScriptEditor(TVlSynEdit& editor);
