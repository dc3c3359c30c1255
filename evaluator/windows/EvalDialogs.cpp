/*
 * Implements the evaluator's user-interface hooks with the framework's message dialogs and a Qt
 * input dialog.
 */
#include "evaluator/windows/EvalDialogs.h"

#include "framework/widgets/MessageDialogs.h"

#include <QInputDialog>

void TEvalDialogs::ShowMessage(const QString& text)
{
    ShowInfo(text);
}

bool TEvalDialogs::AskText(const QString& caption, const QString& prompt, QString& answer)
{
    QInputDialog dialog;
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    // The caller's `answer` is shown as the initial text and is left unchanged on cancel.
    dialog.setTextValue(answer);
    dialog.setOkButtonText(QStringLiteral("Aceptar"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // The arrow cursor is held for as long as the modal dialog runs.
    const TArrowCursor arrow;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.textValue();
    return true;
}

TEvalConfirmation TEvalDialogs::Confirm(const QString& text)
{
    // Any result but Yes or No, closing the box included, counts as cancel.
    switch (MessageDialog(text, mtConfirmation, mbYes | mbNo | mbCancel, 0)) {
    case mrYes: return ecYes;
    case mrNo: return ecNo;
    default: return ecCancel;
    }
}

int TEvalDialogs::Choose(const QString& text, const QStringList& buttons)
{
    // The framework's answer is passed through unchanged.
    return MessageDialogChoice(text, mtConfirmation, buttons);
}
