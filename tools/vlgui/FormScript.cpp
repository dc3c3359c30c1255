/*
 * A resizable script-editor form. Layout builds, from bottom to top, a button row, a read-only
 * result pane and the editor, which fills the rest. SetScript loads a text, remembers its file
 * name and line-end style, and shows the name in the title. Run passes the editor text to
 * RunScript and shows the outcome, with the running_ flag blocking a second run. Save writes the
 * text back using the stored line ends. closeEvent uses running_ and the editor's modified flag to
 * decide whether the form may close.
 */
#include "tools/vlgui/FormScript.h"

#include "evaluator/core/EvalHost.h"
#include "evaluator/windows/VlSynEdit.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/DesignFont.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ExtPanel.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/LoadPending.h"
#include "framework/core/TextCodec.h"
#include "framework/core/TextUtils.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QShortcut>

namespace {

const QString kCaption = QStringLiteral("Editor de scripts");
constexpr int kResultHeight = 64;

} // namespace

TFormScript::TFormScript(QWidget* parent) : TExtForm(parent)
{
    Layout();
}

void TFormScript::Layout()
{
    // Kept alive for the whole of Layout, so it covers building every child below.
    TFormLoading loading(this);
    setWindowTitle(kCaption);
    setFont(DesignFont());
    setSizeGripEnabled(true);
    resize(640, 440);
    SetMinSize(QPoint(320, 200));

    // The button panel is aligned to the bottom before the result pane, and the editor takes the
    // client area last, which gives the stacking described above.
    paBotones = new TExtPanelAjustable(this);
    paBotones->setObjectName(QStringLiteral("paBotones"));
    paBotones->resize(paBotones->width(), 36);
    SetControlAlign(paBotones, alBottom);
    paBotones->SetTipoOrientacion(toHorizontal);
    paBotones->SetNumFilas(1);
    paBotones->SetAjusteTipo(taTotal);
    paBotones->SetPorcentEspacioMargenHor(20);
    paBotones->SetPorcentEspacioMargenVer(15);
    paBotones->SetPorcentInterEspacioHor(4);
    BotEjecutar = new TExtButton(QStringLiteral("&Ejecutar (F9)"), paBotones);
    BotEjecutar->setObjectName(QStringLiteral("BotEjecutar"));
    BotEjecutar->SetOnClick([this](QObject*) { BotEjecutarClick(); });
    BotGuardar = new TExtButton(QStringLiteral("&Guardar"), paBotones);
    BotGuardar->setObjectName(QStringLiteral("BotGuardar"));
    BotGuardar->SetOnClick([this](QObject*) { BotGuardarClick(); });
    BotCerrar = new TExtButton(QStringLiteral("&Cerrar"), paBotones);
    BotCerrar->setObjectName(QStringLiteral("BotCerrar"));
    BotCerrar->SetOnClick([this](QObject*) { close(); });

    MemoResult = new TExtMemo(this);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    MemoResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoResult->setFocusPolicy(Qt::ClickFocus);
    // Gives the result pane the tooltip background colour so it stands apart from the editable
    // script above it.
    QPalette tip = MemoResult->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    MemoResult->setPalette(tip);
    MemoResult->resize(MemoResult->width(), kResultHeight);
    SetControlAlign(MemoResult, alBottom);

    Memo = new TVlSynEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    PrepareScriptEditor(*Memo);
    SetControlAlign(Memo, alClient);

    auto* run = new QShortcut(QKeySequence(Qt::Key_F9), this);
    // F9 and Ctrl+S call the same handlers as the Ejecutar and Guardar buttons, but each call is
    // wrapped in Guarded.
    connect(run, &QShortcut::activated, this, [this] { Guarded([this] { BotEjecutarClick(); }); });
    auto* save = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { Guarded([this] { BotGuardarClick(); }); });

    // Loaded is called once the panel's buttons and the memo's settings are all in place.
    paBotones->Loaded();
    MemoResult->Loaded();
    Memo->setFocus();
}

QString TFormScript::ResultText() const
{
    return MemoResult->toPlainText();
}

void TFormScript::SetScript(const QString& script, const QString& fileName)
{
    Memo->SetScriptText(script);
    fileName_ = fileName;
    // A file of lone LF line ends keeps them; anything else is written as
    // the evaluator reads it.
    lineEnd_ = !script.contains(u'\r') && script.contains(u'\n') ? QStringLiteral("\n") : QStringLiteral("\r\n");
    ShowFileName();
}

void TFormScript::ShowFileName()
{
    // Example: a fileName_ of "/tmp/x.vl" shows "Editor de scripts - x.vl". With an empty name the
    // title is just the caption.
    setWindowTitle(fileName_.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + QFileInfo(fileName_).fileName());
}

bool TFormScript::Save()
{
    QString name = fileName_;
    // With no stored name, the user is asked for one. A cancelled question or a blank answer
    // returns false without writing anything, and fileName_ stays empty.
    if (name.isEmpty() &&
        (!EvalUserInterface().AskText(QStringLiteral("Guardar"), QStringLiteral("Nombre del fichero"), name) ||
         IsBlank(name)))
        return false;
    QString text = Memo->ScriptText();
    // The editor's text is taken as CR LF. It is converted only when the file was loaded with lone
    // LF line ends.
    if (lineEnd_ != QStringLiteral("\r\n"))
        text.replace(QStringLiteral("\r\n"), lineEnd_);
    if (!WriteTextFile(name, text))
        RaiseVlException(QStringLiteral("No se puede escribir el fichero '%1'").arg(name));
    // Storing the name means later saves reuse it without asking again.
    fileName_ = name;
    Memo->document()->setModified(false);
    ShowFileName();
    return true;
}

void TFormScript::BotGuardarClick()
{
    // The result is dropped, and any write exception passes on to the caller.
    Save();
}

bool TFormScript::SaveShowingErrors()
{
    try {
        // Catches every exception and shows it, so closeEvent can decide from a plain bool.
        return Save();
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void TFormScript::ShowOutcome(const QString& script, const TScriptOutcome& outcome)
{
    MemoResult->setPlainText(OutcomeText(outcome));
    // Selects the token only on an evaluation error. The offsets refer to the same text that was
    // run, which is why the script is passed in.
    if (outcome.end == seError)
        Memo->SelectScriptRange(script, outcome.errorStart, outcome.errorEnd);
    Memo->setFocus();
}

TScriptOutcome TFormScript::Run()
{
    // A running script can let events through, so F9 could arrive again. Instead of nesting a
    // second run, this returns a failure and leaves the editor and the result pane untouched.
    if (running_)
        return TScriptOutcome{seFailure, QStringLiteral("Ya se está ejecutando un script")};
    running_ = true;
    BotEjecutar->setEnabled(false);
    MemoResult->setPlainText(QStringLiteral("Ejecutando... (Ctrl+Pausa interrumpe)"));
    // The text is captured once, so ShowOutcome maps the error offsets onto exactly what was
    // evaluated.
    const QString script = Memo->ScriptText();
    const TScriptOutcome outcome = RunScript(script);
    running_ = false;
    BotEjecutar->setEnabled(true);
    ShowOutcome(script, outcome);
    return outcome;
}

void TFormScript::BotEjecutarClick()
{
    Run();
}

void TFormScript::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the form open until the running script ends.
    if (running_) {
        event->ignore();
        return;
    }
    if (Memo->document()->isModified()) {
        // Yes saves and closes only if the save worked. No closes without saving. Cancel keeps the
        // form open.
        switch (EvalUserInterface().Confirm(QStringLiteral("¿Guardar los cambios del script?"))) {
        case ecYes:
            if (!SaveShowingErrors()) {
                event->ignore();
                return;
            }
            break;
        case ecNo:
            break;
        case ecCancel:
            event->ignore();
            return;
        }
    }
    TExtForm::closeEvent(event);
}
