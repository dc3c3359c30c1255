// vlgui's editor window: a script in the script editor, run with F9 (or
// "Ejecutar"); the value or the error shows below it, and an error puts the
// caret on the offending place. Ctrl+S (or "Guardar") writes the text to its
// file, with the line ends the file had; closing with changes not saved
// asks first.
#pragma once

#include "framework/widgets/ExtForm.h"
#include "tools/vlscript/ScriptRun.h"

class TExtButton;
class TExtMemo;
class TExtPanelAjustable;
class TVlSynEdit;

class TFormScript : public TExtForm {
    Q_OBJECT
public:
    explicit TFormScript(QWidget* parent = nullptr);

    TVlSynEdit& Editor() const { return *Memo; }
    QString ResultText() const;

    // Shows `script`, read from `fileName` (empty for a text of the command
    // line), in the editor.
    void SetScript(const QString& script, const QString& fileName);
    const QString& FileName() const { return fileName_; }
    // Runs the editor's text, as the evaluator reads it, and shows how the
    // run ended; an error selects its token, the caret at its end. While a
    // run goes on (a script's own windows let events through) another one
    // does not start and gives a failure.
    TScriptOutcome Run();
    void BotEjecutarClick();
    // Writes the text to its file, asking for a file name when it has none;
    // false when cancelled. EVlException when the file cannot be written.
    bool Save();
    void BotGuardarClick();

    bool Running() const { return running_; }

protected:
    // Refused while a script runs: Ctrl+Break stops it first.
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void ShowOutcome(const QString& script, const TScriptOutcome& outcome);
    void ShowFileName();
    // Save() with its error shown; false when nothing was saved.
    bool SaveShowingErrors();

    bool running_ = false;
    QString fileName_;
    QString lineEnd_ = QStringLiteral("\r\n");

    TVlSynEdit* Memo;
    TExtMemo* MemoResult;
    TExtPanelAjustable* paBotones;
    TExtButton* BotEjecutar;
    TExtButton* BotGuardar;
    TExtButton* BotCerrar;
};
