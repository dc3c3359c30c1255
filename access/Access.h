// A form's link to the access manager: a TAccessLink names a protected
// resource of the form (a button, a function) and, when the form finishes
// loading, receives the level (0 to 3) the active access manager grants it.
// The access manager is the application's: this system never creates one,
// so every link keeps level 0, and per-user section names are the plain
// keys. There is no form designer here, so adding unknown resources to the
// manager while designing has no counterpart.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class TAccessLink;
class TAccessManager;

using TAccessLinkEvent = std::function<void(TAccessLink& link)>;
// Manager, resource name and the level about to be granted, which the
// handler may change.
using TAccessCheckEvent = std::function<void(TAccessManager& manager, const QString& resource, int& level)>;

// What the links use of an access manager. How users, levels and resources
// are kept is the manager's own business: a manager derives from this class
// and answers QueryLevel.
class TAccessManager {
public:
    TAccessManager() = default;
    virtual ~TAccessManager();
    TAccessManager(const TAccessManager&) = delete;
    TAccessManager& operator=(const TAccessManager&) = delete;

    // Off: every resource gets level 3.
    bool Active() const { return active_; }
    void SetActive(bool value) { active_ = value; }
    // While above 0, each request gets level 3 and lowers it by one.
    int GraceCount() const { return graceCount_; }
    void SetGraceCount(int value) { graceCount_ = value; }
    // -2: every resource gets level 3; -3: level 2; above 0: appended to
    // per-user section names.
    int UserNumber() const { return userNumber_; }
    void SetUserNumber(int value) { userNumber_ = value; }
    QString UserName() const { return userName_; }
    void SetUserName(const QString& value) { userName_ = value; }
    const TAccessCheckEvent& OnCheck() const { return onCheck_; }
    void SetOnCheck(TAccessCheckEvent handler) { onCheck_ = std::move(handler); }
    // Entries "RESOURCE" TAB description TAB level.
    QStringList& Resources() { return resources_; }
    const QStringList& Resources() const { return resources_; }
    // The entry of `resource`, found by its first field without regard to
    // case.
    std::optional<QString> FindResource(const QString& resource) const;
    // The form or module holding the manager.
    QObject* Owner() const { return owner_; }
    void SetOwner(QObject* value) { owner_ = value; }
    // The links created while this manager was the active one.
    const QList<TAccessLink*>& Links() const { return links_; }

    // The level the manager grants `resource`, for users it does not settle
    // by their number.
    virtual int QueryLevel(const QString& resource) = 0;

private:
    friend class TAccessLink;

    bool active_ = true;
    int graceCount_ = 0;
    int userNumber_ = 0;
    QString userName_;
    TAccessCheckEvent onCheck_;
    QStringList resources_;
    QObject* owner_ = nullptr;
    QList<TAccessLink*> links_;
};

// The process-wide active access manager; none in this system. A manager
// being destroyed stops being the active one.
TAccessManager* ActiveAccessManager();
void SetActiveAccessManager(TAccessManager* manager);

// The level `manager` grants `resource`: 3 while it is not active; 3 while
// its grace count is above 0 (counting one down); 3 for user -2 and 2 for
// user -3; otherwise its answer to QueryLevel. Its check event may then
// change the level.
int AccessLevelFor(TAccessManager& manager, const QString& resource);

// The per-user name of a configuration section: `key` followed by the
// active manager's user number when there is a manager and its user number
// is above 0, else `key` itself.
QString UserSectionName(const QString& key);
QString UserSectionName(const QString& key, const TAccessManager* manager);

class TAccessLink : public QObject {
    Q_OBJECT
public:
    explicit TAccessLink(QObject* owner = nullptr);
    ~TAccessLink() override;

    // Kept without the spaces and tabs around it, in upper case.
    QString Resource() const { return resource_; }
    void SetResource(const QString& value);
    // 0 until a manager grants a level at load completion; never recomputed.
    int AccessLevel() const { return accessLevel_; }

    // Raised after a manager has set the level.
    const TAccessLinkEvent& OnNotify() const { return onNotify_; }
    void SetOnNotify(TAccessLinkEvent handler) { onNotify_ = std::move(handler); }

    // Load completion, called by the window that built the link: with an
    // active access manager, takes the level it grants and raises OnNotify.
    void Loaded();

private:
    friend class TAccessManager;

    QString resource_;
    int accessLevel_ = 0;
    TAccessLinkEvent onNotify_;
    TAccessManager* manager_ = nullptr;
};
