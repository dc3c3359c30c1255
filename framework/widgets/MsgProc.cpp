// The registered notifiers and the hook live together: the hook exists
// exactly while the list is not empty, and both belong to the main thread.
#include "framework/widgets/MsgProc.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class TMessageHook : public QObject {
public:
    TMessageHook() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only widget targets reach the chain; a true result makes Qt drop the event before the
        // widget sees it, while events for non-widget objects always pass on.
        return watched->isWidgetType() && RunNotifierChain(static_cast<QWidget*>(watched), event);
    }
};

// The hook is a member, so creating the registry installs the application filter and resetting the
// registry destroys the hook with it.
struct TNotifierRegistry {
    std::vector<TMessageNotifier*> notifiers; // in registration order
    TMessageHook hook;
};

// Null while no notifier is registered; Register creates it and Unregister drops it when the last
// notifier leaves.
std::unique_ptr<TNotifierRegistry>& Registry()
{
    static std::unique_ptr<TNotifierRegistry> registry;
    return registry;
}

bool IsRegistered(const TMessageNotifier* notifier)
{
    const auto& registry = Registry();
    return registry && std::find(registry->notifiers.begin(), registry->notifiers.end(), notifier) !=
                           registry->notifiers.end();
}

// A notifier already in the list is ignored, so each one appears once and Unregister needs a
// single erase.
void Register(TMessageNotifier* notifier)
{
    if (IsRegistered(notifier))
        return;
    auto& registry = Registry();
    if (!registry)
        registry = std::make_unique<TNotifierRegistry>();
    registry->notifiers.push_back(notifier);
}

void Unregister(TMessageNotifier* notifier)
{
    auto& registry = Registry();
    if (!registry)
        return;
    // Erasing a notifier that was never registered changes nothing.
    std::erase(registry->notifiers, notifier);
    if (registry->notifiers.empty())
        registry.reset();
}

bool TakesPart(const TMessageNotifier* notifier)
{
    // A notifier without a parent takes part only with AllForms; otherwise its parent must be the
    // active window at the moment of the event.
    return notifier->AllForms() || (notifier->parent() && notifier->parent() == QApplication::activeWindow());
}

} // namespace

TMessageNotifier::TMessageNotifier(QObject* owner) : QObject(owner) {}

TMessageNotifier::~TMessageNotifier()
{
    // Leaving the chain here keeps the list free of destroyed notifiers; if this was the last one,
    // the hook goes as well.
    Unregister(this);
}

void TMessageNotifier::Loaded()
{
    // Calling it again leaves the notifier at its first position, because Register ignores
    // duplicates.
    Register(this);
}

void TMessageNotifier::SetAllForms(bool allForms)
{
    allForms_ = allForms;
}

void TMessageNotifier::Notify(QWidget* sender, QEvent* message, TMessageNotifierResult& handling)
{
    // The handler runs from a copy so it stays intact if it calls SetNotifier on this notifier.
    if (const TMessageNotifierEvent handler = notifier_)
        handler(sender, message, handling);
}

bool RunNotifierChain(QWidget* control, QEvent* message)
{
    if (!Registry())
        return false;
    // A handler may register, unregister or destroy notifiers: walk a copy and
    // skip whoever has left the chain meanwhile.
    const std::vector<TMessageNotifier*> chain = Registry()->notifiers;
    bool handled = false;
    // Reverse order: the most recently registered notifier is asked first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TMessageNotifier* notifier = *it;
        if (!IsRegistered(notifier) || !TakesPart(notifier))
            continue;
        TMessageNotifierResult handling = mnContinue;
        notifier->Notify(control, message, handling);
        // Example: the newest notifier answers mnOtherNotifiers and the next one
        // mnNoOtherNotifiers, so the chain stops and returns true; an mnContinue from every
        // notifier returns false.
        switch (handling) {
        case mnContinue:
            break;
        case mnOtherNotifiers:
            handled = true;
            break;
        case mnNoOtherNotifiers:
            return handled;
        case mnHandled:
            return true;
        }
    }
    return handled;
}

bool MessageHookInstalled()
{
    return Registry() != nullptr;
}
