// Small containers of the data layer: a named holder of one object with an
// ownership rule, a string list of such holders, and a list of callbacks.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;

// Holds one object under a name. Ownership 0: the container frees the
// object; 1: never; 2: frees it unless the name is present and empty.
// The container keeps its own copy of the name, so it cannot dangle.
class TVlObjectContainer {
public:
    TVlObjectContainer(QObject* object, std::optional<QString> name, int ownership);
    virtual ~TVlObjectContainer();
    TVlObjectContainer(const TVlObjectContainer&) = delete;
    TVlObjectContainer& operator=(const TVlObjectContainer&) = delete;

    QObject* Obj() const { return obj_; }
    void SetObj(QObject* object) { obj_ = object; }
    const std::optional<QString>& Name() const { return name_; }
    int Ownership() const { return ownership_; }

    // Frees the object and clears the reference.
    virtual void FreeObject();

protected:
    // Applies the ownership rule once. A descendant that overrides
    // FreeObject calls it from its own destructor, where its override is
    // still the one that runs; the base destructor then does nothing.
    void Dispose();

private:
    QObject* obj_;
    std::optional<QString> name_;
    int ownership_;
    bool disposed_ = false;
};

// A string list whose object slots hold containers; the object accessors
// read and write the contained object. The list owns its containers.
class TVlStringList {
public:
    explicit TVlStringList(bool ownsObjects);
    virtual ~TVlStringList();
    TVlStringList(const TVlStringList&) = delete;
    TVlStringList& operator=(const TVlStringList&) = delete;

    bool OwnsObjects() const { return ownsObjects_; }
    int Count() const { return int(items_.size()); }
    const QString& Strings(int i) const;
    void SetStrings(int i, const QString& text);
    // First item whose text equals `text` ignoring case; -1 when none.
    int IndexOf(const QString& text) const;

    int Add(const QString& text) { return AddObject(text, nullptr); }
    int AddObject(const QString& text, std::unique_ptr<TVlObjectContainer> container);
    // The contained object; null when the item has no container.
    QObject* Objects(int i) const;
    // Raises when the item has no container to hold the object.
    void SetObjects(int i, QObject* object);
    TVlObjectContainer* Container(int i) const;

    // Frees the item's container when OwnsObjects is set; otherwise hands
    // it back to the caller.
    [[nodiscard]] std::unique_ptr<TVlObjectContainer> Delete(int i);
    // Frees every container, last item first, whatever OwnsObjects says.
    void Clear();

private:
    struct TItem {
        QString text;
        std::unique_ptr<TVlObjectContainer> container;
    };
    void CheckIndex(int i) const;

    bool ownsObjects_;
    std::vector<TItem> items_;
};

// One registered callback. `Code` names the method (the tag Remove compares)
// and `Data` the object it was registered for, which Remove ignores.
struct TVlEventContainer {
    QString Code;
    const void* Data = nullptr;
    std::function<void(TDataSet& owner)> Callback;
};

// The destruction listeners of a query: fired by their owner in order.
class TVlEventList {
public:
    void Add(const QString& code, const void* data, std::function<void(TDataSet& owner)> callback);
    // Deletes the first item with this code and returns its index, or -1.
    int Remove(const QString& code);
    int Count() const { return int(items_.size()); }
    const TVlEventContainer& Items(int i) const { return *items_[size_t(i)]; }
    // Calls every callback in order with the owner; callbacks may remove
    // items meanwhile.
    void Fire(TDataSet& owner) const;

private:
    std::vector<std::unique_ptr<TVlEventContainer>> items_;
};
