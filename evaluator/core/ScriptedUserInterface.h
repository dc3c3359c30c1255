// A user interface that answers from a list given in advance, for tests and
// for running scripts without a display.
#pragma once

#include "evaluator/core/EvalHost.h"

#include <QStringList>

// Questions take the answers in order; once they run out, every question is
// cancelled. A confirmation takes "s", "si" or "sí" as Yes and "n" or "no"
// as No (any case); any other answer cancels it. A choice takes the button
// whose caption, without its "&", is the answer (any case); any other
// answer closes the box without a button.
class TScriptedEvalUserInterface : public TEvalUserInterface {
public:
    explicit TScriptedEvalUserInterface(QStringList answers = {});

    void ShowMessage(const QString& text) override;
    bool AskText(const QString& caption, const QString& prompt, QString& answer) override;
    TEvalConfirmation Confirm(const QString& text) override;
    int Choose(const QString& text, const QStringList& buttons) override;

    // What was shown, in order: the messages, and the questions as
    // "caption: prompt [initial text]", "¿text?" for confirmations and
    // "text [button|button...]" for choices.
    const QStringList& Messages() const { return messages_; }
    const QStringList& Questions() const { return questions_; }
    int AnswersLeft() const { return static_cast<int>(answers_.size()); }

private:
    QStringList answers_;
    QStringList messages_;
    QStringList questions_;
};
