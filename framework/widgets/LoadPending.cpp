// The loading state lives on the window itself as a nesting counter, so a
// window destroyed mid-build leaves nothing behind.
#include "framework/widgets/LoadPending.h"

#include <QWidget>

namespace {

// Name of the dynamic property holding the nesting count on the window. A window without the
// property reads as depth 0 through toInt.
constexpr const char* kLoadingDepth = "_diz_loadingDepth";

int LoadingDepth(const QWidget* form)
{
    return form->property(kLoadingDepth).toInt();
}

const QWidget* OwnerForm(const QObject* component)
{
    // The search starts at the parent, not the component, and skips non-widget parents. The first
    // widget ancestor's window is the owner.
    for (const QObject* owner = component->parent(); owner != nullptr; owner = owner->parent()) {
        if (owner->isWidgetType())
            return static_cast<const QWidget*>(owner)->window();
    }
    return nullptr;
}

} // namespace

TFormLoading::TFormLoading(QWidget* form) : form_(form)
{
    form_->setProperty(kLoadingDepth, LoadingDepth(form_) + 1);
}

TFormLoading::~TFormLoading()
{
    form_->setProperty(kLoadingDepth, LoadingDepth(form_) - 1);
}

bool IsFormLoading(const QWidget* form)
{
    return LoadingDepth(form) > 0;
}

bool OutsideOwnerLoading(const QObject* component)
{
    const QWidget* form = OwnerForm(component);
    return form == nullptr || !IsFormLoading(form);
}

bool TLoadPending::CompleteLoadingInsteadOfPaint(QWidget* painted)
{
    if (!pending_)
        return false;
    // The flag is cleared before Loaded runs, and update schedules a fresh paint to replace the
    // skipped one.
    pending_ = false;
    Loaded();
    painted->update();
    return true;
}
