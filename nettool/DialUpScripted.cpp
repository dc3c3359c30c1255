/*
 * Plays a queued script in place of a real dial-up service and records every call for later
 * checks. Dial takes the next attempt: it returns that attempt's start error, or else assigns a
 * handle and posts all of the attempt's states to `notify`. HangUp forgets the handle's target and
 * removes its connection from the active list. Dial and AddActiveConnection draw handles from one
 * counter that starts at 0, so the first handle is 1 and no two are equal.
 */
#include "nettool/DialUpScripted.h"

THRasConn TDialUpScripted::AddActiveConnection(const QString& entryName)
{
    active_.append({++lastHandle_, entryName});
    return lastHandle_;
}

int TDialUpScripted::Dial(const TRasDialParams& params, QObject* notify, THRasConn& handle)
{
    // The parameters are recorded before any check, so a failed dial still appears in Dialled().
    dialled_.append(params);
    if (attempts_.isEmpty())
        return kNoAttemptLeft;
    const TScriptedAttempt attempt = attempts_.takeFirst();
    // A start error leaves `handle` untouched and adds nothing to the active list.
    if (attempt.startError != 0)
        return attempt.startError;
    handle = ++lastHandle_;
    // All states are queued at once: they arrive in order while the caller
    // waits, the way the service's notifications do.
    const QPointer<QObject> target(notify);
    targets_.insert(handle, target);
    for (const TScriptedStep& step : attempt.steps) {
        PostRasDialEvent(target, step.state, step.error);
        if (step.state == kRasStateConnected)
            active_.append({handle, params.entryName});
    }
    return 0;
}

int TDialUpScripted::HangUp(THRasConn handle)
{
    hungUp_.append(handle);
    DropRasDialEvents(targets_.take(handle));
    active_.removeIf([handle](const TRasConnection& c) { return c.handle == handle; });
    return 0;
}

int TDialUpScripted::EnumConnections(QList<TRasConnection>& connections)
{
    if (enumError_ != 0)
        return enumError_;
    connections = active_;
    return 0;
}

QString TDialUpScripted::ErrorString(int code)
{
    return errorTexts_.value(code);
}
