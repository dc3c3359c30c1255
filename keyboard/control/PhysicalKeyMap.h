// Which on-screen key a key pressed on the physical keyboard stands for.
// Keys are matched by the text they produce (the virtual-key codes of the
// original layout do not exist here); navigation and editing keys, Ctrl,
// Alt and Meta combinations and the other function keys are left to the
// control that has the focus.
#pragma once

#include "keyboard/control/KeyboardLayout.h"

#include <Qt>
#include <QString>

struct TPhysicalKey {
    int key;                         // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
    quint32 nativeVirtualKey = 0;    // the X keysym: tells the right Shift apart
};

struct TPhysicalKeyTarget {
    enum TKind {
        tkPass,    // not taken: the control handles the key itself
        tkNothing, // taken, and nothing happens
        tkKey,     // click the key with `role` (and `function`)
        tkText,    // click the key showing `text`
    };
    TKind kind = tkPass;
    TKeyRole role = krCharacter;
    int function = 0;
    QString text;
};

TPhysicalKeyTarget PhysicalKeyTarget(TKbMode mode, const TPhysicalKey& key);
