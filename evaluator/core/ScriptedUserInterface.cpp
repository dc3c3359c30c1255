/*
 * Each method logs what it would show, then takes the next scripted answer from the front of the
 * list. When the list is empty, the method returns its cancel result.
 */
#include "evaluator/core/ScriptedUserInterface.h"

TScriptedEvalUserInterface::TScriptedEvalUserInterface(QStringList answers) : answers_(std::move(answers)) {}

void TScriptedEvalUserInterface::ShowMessage(const QString& text)
{
    messages_.append(text);
}

bool TScriptedEvalUserInterface::AskText(const QString& caption, const QString& prompt, QString& answer)
{
    // The question is logged with the initial answer before the answer is replaced. With no
    // answers left, `answer` is left unchanged.
    questions_.append(QStringLiteral("%1: %2 [%3]").arg(caption, prompt, answer));
    if (answers_.isEmpty())
        return false;
    answer = answers_.takeFirst();
    return true;
}

TEvalConfirmation TScriptedEvalUserInterface::Confirm(const QString& text)
{
    questions_.append(QStringLiteral("¿%1?").arg(text));
    if (answers_.isEmpty())
        return ecCancel;
    // Lowercased first, so "SÍ" and "No" are taken as well.
    const QString answer = answers_.takeFirst().toLower();
    if (QStringList{QStringLiteral("s"), QStringLiteral("si"), QStringLiteral("sí")}.contains(answer))
        return ecYes;
    if (answer == QStringLiteral("n") || answer == QStringLiteral("no"))
        return ecNo;
    return ecCancel;
}

int TScriptedEvalUserInterface::Choose(const QString& text, const QStringList& buttons)
{
    questions_.append(QStringLiteral("%1 [%2]").arg(text, buttons.join(u'|')));
    if (answers_.isEmpty())
        return -1;
    const QString answer = answers_.takeFirst();
    // The first button whose caption matches wins, so among equal captions the lowest index is
    // chosen.
    for (int i = 0; i < buttons.size(); ++i) {
        if (QString(buttons[i]).remove(u'&').compare(answer, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
