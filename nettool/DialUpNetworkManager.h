// The dial-up service over NetworkManager's D-Bus interface: its connection
// profiles are the phonebook (an entry is a profile's id) and the states of
// an active connection are posted as dial-up states.
#pragma once

#include "nettool/DialUp.h"

#include <QDBusConnection>
#include <QHash>

#include <optional>

class QDBusMessage;

class TDialUpNetworkManager : public QObject, public TDialUp {
    Q_OBJECT
public:
    // Error codes: a failed activation gives kReasonErrorBase plus
    // NetworkManager's state reason.
    static constexpr int kReasonErrorBase = 1000;
    static constexpr int kNoSuchEntry = 2000;
    static constexpr int kServiceError = 2001;

    // Raises "No es posible cargar la librería '...'" when `bus` is not
    // connected or NetworkManager is not on it.
    explicit TDialUpNetworkManager(const QDBusConnection& bus);
    ~TDialUpNetworkManager() override;

    // The user name and password are not passed on: a profile carries its
    // own secrets.
    int Dial(const TRasDialParams& params, QObject* notify, THRasConn& handle) override;
    int HangUp(THRasConn handle) override;
    int EnumConnections(QList<TRasConnection>& connections) override;
    QString ErrorString(int code) override;

private slots:
    void ActiveStateChanged(uint state, uint reason, const QDBusMessage& message);

private:
    struct TWatch {
        QPointer<QObject> notify;
        int lastState = -1;
    };

    // The reply of a method call; nullopt (with the error kept) on failure.
    std::optional<QDBusMessage> Call(const QString& path, const QString& interface, const QString& method,
                                     const QVariantList& arguments = {});
    std::optional<QVariant> Property(const QString& path, const QString& interface, const QString& name);
    // The path of the profile whose id is `entryName` (case ignored).
    std::optional<QString> FindProfile(const QString& entryName);
    THRasConn HandleOf(const QString& activePath);
    // Posts the dial-up state of NetworkManager's `state` unless it repeats;
    // the watch ends at a final state.
    void Notify(const QString& activePath, uint state, uint reason);

    QDBusConnection bus_;
    QString lastError_;
    THRasConn lastHandle_ = 0;
    QHash<THRasConn, QString> paths_;
    QHash<QString, TWatch> watches_;
};
