// A dial-up service that plays a given script instead of dialling: each
// dial takes the next scripted attempt and posts its states and errors.
// Tests use it where no modem or remote-access service exists.
#pragma once

#include "nettool/DialUp.h"

#include <QHash>

struct TScriptedStep {
    int state = 0;
    int error = 0;
};

struct TScriptedAttempt {
    // Non-zero: the dial does not start and returns this code.
    int startError = 0;
    QList<TScriptedStep> steps;
};

class TDialUpScripted : public TDialUp {
public:
    // The code a dial returns once the script has no attempts left.
    static constexpr int kNoAttemptLeft = 1;

    void AddAttempt(const TScriptedAttempt& attempt) { attempts_.append(attempt); }
    void SetErrorText(int code, const QString& text) { errorTexts_.insert(code, text); }
    // A connection that is already up when the script starts.
    THRasConn AddActiveConnection(const QString& entryName);
    // Listing the connections fails with `code` (0: it works).
    void SetEnumError(int code) { enumError_ = code; }

    const QList<TRasDialParams>& Dialled() const { return dialled_; }
    const QList<THRasConn>& HungUp() const { return hungUp_; }
    const QList<TRasConnection>& Active() const { return active_; }

    int Dial(const TRasDialParams& params, QObject* notify, THRasConn& handle) override;
    int HangUp(THRasConn handle) override;
    int EnumConnections(QList<TRasConnection>& connections) override;
    QString ErrorString(int code) override;

private:
    QList<TScriptedAttempt> attempts_;
    QHash<int, QString> errorTexts_;
    QList<TRasConnection> active_;
    QList<TRasDialParams> dialled_;
    QList<THRasConn> hungUp_;
    QHash<THRasConn, QPointer<QObject>> targets_;
    int enumError_ = 0;
    THRasConn lastHandle_ = 0;
};
