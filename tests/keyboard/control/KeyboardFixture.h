// A keyboard placed directly on a form beside a line edit it types into,
// and ways to find and click its keys.
#pragma once

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"
#include "keyboard/control/Keyboard.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The key now showing `caption`, or null.
inline TExtSpeedButton* KeyShowing(const TKeyboard& keyboard, const QString& caption)
{
    for (TExtSpeedButton* key : keyboard.Keys()) {
        if (key->text() == caption)
            return key;
    }
    return nullptr;
}

inline TExtSpeedButton* KeyWithRole(const TKeyboard& keyboard, TKeyRole role, int function = 0)
{
    const int index = FindKeyWithRole(keyboard.KeyboardMode(), role, function);
    return index < 0 ? nullptr : keyboard.Keys()[std::size_t(index)];
}

class KeyboardOnForm : public testing::Test {
protected:
    void SetUp() override
    {
        form_.resize(700, 350);
        {
            TFormLoading loading(&form_);
            edit_ = new QLineEdit(&form_);
            edit_->setGeometry(4, 4, 300, 24);
            other_ = new QLineEdit(&form_);
            other_->setGeometry(310, 4, 300, 24);
            keyboard_ = new TKeyboard(&form_);
            keyboard_->setGeometry(4, 40, 692, 300);
        }
        keyboard_->Loaded();
        keyboard_->SetLinkedControl(edit_);
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }

    // The form active and the edit focused: the physical keyboard is taken.
    void Activate()
    {
        form_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
        edit_->setFocus();
    }

    // Clicks, with the mouse, the key now showing `caption`.
    void Click(const QString& caption)
    {
        TExtSpeedButton* key = KeyShowing(*keyboard_, caption);
        ASSERT_NE(key, nullptr) << caption.toStdString();
        QTest::mouseClick(key, Qt::LeftButton);
    }

    void Click(TKeyRole role, int function = 0)
    {
        TExtSpeedButton* key = KeyWithRole(*keyboard_, role, function);
        ASSERT_NE(key, nullptr) << "role " << role;
        QTest::mouseClick(key, Qt::LeftButton);
    }

    // Records the keyboard's events in order, as "name value".
    void RecordEvents()
    {
        keyboard_->SetOnSpecialKey([this](QObject*, TSpecialKey key) { events_.push_back("special " + std::to_string(key)); });
        keyboard_->SetOnShiftStateChange([this](QObject*, bool on) { events_.push_back("shift " + std::to_string(on)); });
        keyboard_->SetOnCapsStateChange([this](QObject*, bool on) { events_.push_back("caps " + std::to_string(on)); });
        keyboard_->SetOnAltGrStateChange([this](QObject*, bool on) { events_.push_back("altgr " + std::to_string(on)); });
        keyboard_->SetOnKey([this](QObject*, QChar c) { events_.push_back("key " + QString(c).toStdString()); });
    }

    TExtForm form_;
    QLineEdit* edit_ = nullptr;
    QLineEdit* other_ = nullptr;
    TKeyboard* keyboard_ = nullptr;
    std::vector<std::string> events_;
};
