// Load completion of framework controls. A window builds its layout in one
// function inside a TFormLoading scope and then calls Loaded() on what it
// built; a control created anywhere else completes its loading itself, at its
// first paint.
#pragma once

class QObject;
class QWidget;

// Marks `form` as building its layout for the life of the scope (nestable).
class TFormLoading {
public:
    explicit TFormLoading(QWidget* form);
    ~TFormLoading();

    TFormLoading(const TFormLoading&) = delete;
    TFormLoading& operator=(const TFormLoading&) = delete;

private:
    QWidget* form_;
};

bool IsFormLoading(const QWidget* form);

// False when `component` is created while its owner form (the window of its
// nearest widget ancestor) is building its layout; true otherwise, also
// without an owner.
bool OutsideOwnerLoading(const QObject* component);

// Mixin for controls with the load-pending step. The flag is decided once,
// at construction, from the parent the control is created with.
class TLoadPending {
public:
    virtual ~TLoadPending() = default;

    // Load completion: called by the window that built the control, or by
    // the control itself at its first paint. Overrides call the base first.
    virtual void Loaded() { pending_ = false; }

    bool LoadPending() const { return pending_; }

protected:
    explicit TLoadPending(const QObject* self) : pending_(OutsideOwnerLoading(self)) {}

    // Call first in paintEvent: while pending, clears the flag, completes the
    // loading and schedules a repaint of `painted` (the widget whose paint
    // event this is: a scroll area's viewport); returns true when this paint
    // must be skipped.
    bool CompleteLoadingInsteadOfPaint(QWidget* painted);

private:
    bool pending_;
};
