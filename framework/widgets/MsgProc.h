// Message notifiers let a form see, and swallow, the events of every control
// of the program before the control handles them. While at least one
// notifier is registered an event filter on the application offers each
// control event to the chain of notifiers.
#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

enum TMessageNotifierResult {
    mnContinue,         // not interested
    mnOtherNotifiers,   // handled, and the earlier notifiers still see it
    mnNoOtherNotifiers, // the earlier notifiers do not see it; handled stays as it was
    mnHandled,          // handled, and the chain stops
};

using TMessageNotifierEvent =
    std::function<void(QWidget* Sender, QEvent* Message, TMessageNotifierResult& Handling)>;

class TMessageNotifier : public QObject {
    Q_OBJECT
public:
    // `owner` is the form whose activity decides, unless AllForms, whether
    // the notifier is asked.
    explicit TMessageNotifier(QObject* owner = nullptr);
    ~TMessageNotifier() override;

    // Load completion: joins the chain as its most recent member.
    void Loaded();

    bool AllForms() const { return allForms_; }
    void SetAllForms(bool allForms);

    const TMessageNotifierEvent& Notifier() const { return notifier_; }
    void SetNotifier(TMessageNotifierEvent notifier) { notifier_ = std::move(notifier); }

    // Offers one control event to this notifier; calls Notifier when set.
    virtual void Notify(QWidget* sender, QEvent* message, TMessageNotifierResult& handling);

private:
    bool allForms_ = false;
    TMessageNotifierEvent notifier_;
};

// Offers `message` for `control` to the registered notifiers, the most
// recently registered first; true when the chain marks it handled.
bool RunNotifierChain(QWidget* control, QEvent* message);

// Whether the application-wide hook is in place.
bool MessageHookInstalled();
