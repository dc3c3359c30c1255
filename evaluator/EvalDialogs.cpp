/*
 * Asks the user through modal dialogs for plain messages, a text prompt, and yes/no/cancel
 * confirmations mapped to the evaluator's answers.
 */
#include "evaluator/EvalDialogs.h"

#include "framework/MessageDialogs.h"

#include <QGuiApplication>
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
    // answer is both the starting text and the result; it stays unchanged when the dialog is
    // cancelled.
    dialog.setTextValue(answer);
    dialog.setOkButtonText(QStringLiteral("Aceptar"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // A script may be running under a busy cursor; the user needs the arrow.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    // Pops the arrow cursor pushed above, so the script's own cursor returns.
    QGuiApplication::restoreOverrideCursor();
    if (result != QDialog::Accepted)
        return false;
    answer = dialog.textValue();
    return true;
}

TEvalConfirmation TEvalDialogs::Confirm(const QString& text)
{
    switch (MessageDialog(text, mtConfirmation, mbYes | mbNo | mbCancel, 0)) {
    case mrYes: return ecYes;
    case mrNo: return ecNo;
    // Any result other than yes or no counts as cancel.
    default: return ecCancel;
    }
}
