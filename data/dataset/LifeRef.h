// Lifetime tracking for the dataset layer's objects, which are not QObjects:
// an object holds a TLifeToken, and a TLifeRef taken from it reads null once
// the object is gone. Controls keep their dataset and field references this
// way, so a dataset freed before the control leaves nothing dangling.
#pragma once

#include <memory>

template <typename T>
class TLifeToken {
public:
    explicit TLifeToken(T* owner) : cell_(std::make_shared<T*>(owner)) {}
    TLifeToken(const TLifeToken&) = delete;
    TLifeToken& operator=(const TLifeToken&) = delete;

    // Clears every reference at once; owners call it first when they start
    // to be destroyed, so that nothing reaches them half torn down.
    void Reset() { cell_.reset(); }

private:
    template <typename>
    friend class TLifeRef;
    std::shared_ptr<T*> cell_;
};

// A reference to an object with a LifeToken(); null once the object is gone.
template <typename T>
class TLifeRef {
public:
    TLifeRef() = default;
    TLifeRef(T* object) { Set(object); } // NOLINT: stands for a pointer

    void Set(T* object)
    {
        if (object)
            cell_ = object->LifeToken().cell_;
        else
            cell_.reset();
    }
    T* Get() const
    {
        const auto cell = cell_.lock();
        return cell ? *cell : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* object) const { return Get() == object; }

private:
    std::weak_ptr<T*> cell_;
};
