/*
 * Checks the message notifier chain. Loaded notifiers see each event sent through the application
 * before the target control does, latest registered first. Their answers decide who is asked next
 * and whether the control still handles the event. The fixture registers notifiers with scripted
 * answers that react only to a private probe event aimed at one counting control, and records the
 * order they were asked in. Other tests cover the active-form filter, when the hook is installed
 * and removed, and a notifier destroyed during a walk.
 */
#include "framework/widgets/MsgProc.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An event type of its own, so the handlers ignore every real event Qt sends to the control.
const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::User + 77);

// A control that counts the probe events it gets to handle itself.
class TProbeControl : public QWidget {
public:
    bool event(QEvent* event) override
    {
        // Counts only probes that reach the control, that is, probes no notifier swallowed.
        if (event->type() == kProbe)
            ++handled;
        return QWidget::event(event);
    }

    int handled = 0;
};

// Notifiers registered in order; each answers its scripted result for the
// probe and records that it was asked.
class NotifierChain : public testing::Test {
protected:
    TMessageNotifier* Add(const std::string& name, TMessageNotifierResult answer, QObject* owner = nullptr,
                          bool allForms = true)
    {
        auto notifier = std::make_unique<TMessageNotifier>(owner);
        notifier->SetAllForms(allForms);
        notifier->SetNotifier([this, name, answer](QWidget* sender, QEvent* message, TMessageNotifierResult& handling) {
            if (sender != &control_ || message->type() != kProbe)
                return;
            // Every notifier is handed mnContinue, whatever the ones asked before it answered.
            EXPECT_EQ(handling, mnContinue);
            asked_.push_back(name);
            handling = answer;
        });
        // Only a loaded notifier joins the chain.
        notifier->Loaded();
        notifiers_.push_back(std::move(notifier));
        return notifiers_.back().get();
    }

    // Sends the probe the way every event travels, through the application.
    void SendProbe()
    {
        QEvent probe(kProbe);
        // Sent through sendEvent rather than a direct call to event(), so the application-level
        // hook sees it.
        QCoreApplication::sendEvent(&control_, &probe);
    }

    TProbeControl control_;
    std::vector<std::string> asked_;
    // Declared last, so the notifiers, whose handlers use control_ and asked_, are destroyed
    // before them.
    std::vector<std::unique_ptr<TMessageNotifier>> notifiers_;
};

TEST_F(NotifierChain, LatestFirstAndTheAnswersDecideWhoElseIsAskedAndWhetherTheControlHandlesIt)
{
    struct Case {
        const char* name;
        std::vector<TMessageNotifierResult> answers; // of A, B, C in registration order
        std::vector<std::string> asked;
        bool controlHandles;
    };
    // Asked latest first. mnNoOtherNotifiers stops the walk, and mnOtherNotifiers keeps it going
    // but withholds the event from the control. mnHandled does both. A swallow holds even if a
    // notifier asked later stops the walk.
    const Case cases[] = {
        {"all continue: everyone asked, control handles", {mnContinue, mnContinue, mnContinue}, {"C", "B", "A"}, true},
        {"no other notifiers stops the walk, control still handles",
         {mnContinue, mnContinue, mnNoOtherNotifiers},
         {"C"},
         true},
        {"other notifiers swallows yet lets earlier ones see it",
         {mnContinue, mnContinue, mnOtherNotifiers},
         {"C", "B", "A"},
         false},
        {"no other notifiers keeps an earlier swallow",
         {mnContinue, mnNoOtherNotifiers, mnOtherNotifiers},
         {"C", "B"},
         false},
        {"handled swallows and stops", {mnContinue, mnHandled, mnContinue}, {"C", "B"}, false},
        {"the first registered may swallow last", {mnHandled, mnContinue, mnContinue}, {"C", "B", "A"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing destroys the previous case's notifiers, so each case starts with an empty
        // chain.
        notifiers_.clear();
        asked_.clear();
        control_.handled = 0;
        Add("A", c.answers[0]);
        Add("B", c.answers[1]);
        Add("C", c.answers[2]);
        SendProbe();
        EXPECT_EQ(asked_, c.asked);
        EXPECT_EQ(control_.handled, c.controlHandles ? 1 : 0);
    }
}

TEST_F(NotifierChain, OnlyTheActiveFormsNotifiersUnlessAllForms)
{
    QWidget activeForm;
    QWidget otherForm;
    activeForm.show();
    activeForm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&activeForm));
    ASSERT_EQ(QApplication::activeWindow(), &activeForm);

    // Notifiers limited to their own form are asked only while that form is active. The ownerless
    // one with allForms false is not asked here, and the order stays latest first.
    Add("active form", mnContinue, &activeForm, false);
    Add("other form", mnHandled, &otherForm, false);
    Add("other form, all forms", mnContinue, &otherForm, true);
    Add("no owner", mnHandled, nullptr, false);
    SendProbe();
    EXPECT_EQ(asked_, (std::vector<std::string>{"other form, all forms", "active form"}));
    EXPECT_EQ(control_.handled, 1);
    // Destroys the notifiers while the forms they name as owners still exist.
    notifiers_.clear();
}

TEST_F(NotifierChain, NotifierJoinsAtLoadingAndTheHookGoesWithTheLast)
{
    EXPECT_FALSE(MessageHookInstalled());
    auto unloaded = std::make_unique<TMessageNotifier>();
    unloaded->SetAllForms(true);
    bool unloadedAsked = false;
    // Never loaded, so it is never asked and does not install the hook.
    unloaded->SetNotifier([&](QWidget*, QEvent*, TMessageNotifierResult&) { unloadedAsked = true; });
    SendProbe();
    EXPECT_FALSE(unloadedAsked);
    EXPECT_FALSE(MessageHookInstalled());
    EXPECT_EQ(control_.handled, 1);

    Add("A", mnHandled);
    Add("B", mnContinue);
    EXPECT_TRUE(MessageHookInstalled());
    // Removing A still leaves B, so the hook stays and A's swallow no longer applies.
    notifiers_.erase(notifiers_.begin());
    EXPECT_TRUE(MessageHookInstalled());
    SendProbe();
    EXPECT_EQ(asked_, std::vector<std::string>{"B"});
    EXPECT_EQ(control_.handled, 2);

    // With the last loaded notifier gone, the hook is removed and probes reach the control
    // directly.
    notifiers_.clear();
    EXPECT_FALSE(MessageHookInstalled());
    SendProbe();
    EXPECT_EQ(control_.handled, 3);
}

TEST_F(NotifierChain, NotifierDestroyedByAnotherOnesHandlerIsNotAsked)
{
    Add("A", mnHandled);
    TMessageNotifier* b = Add("B", mnContinue);
    TMessageNotifier* c = Add("C", mnContinue);
    c->SetNotifier([&](QWidget* sender, QEvent* message, TMessageNotifierResult&) {
        if (sender != &control_ || message->type() != kProbe)
            return;
        asked_.push_back("C");
        // Destroys B while the walk is at C. The walk skips B and still reaches A, whose mnHandled
        // swallows the probe.
        std::erase_if(notifiers_, [b](const auto& n) { return n.get() == b; });
    });
    SendProbe();
    EXPECT_EQ(asked_, (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(control_.handled, 0);
}

} // namespace
