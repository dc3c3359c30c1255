// Message boxes with the Spanish captions and buttons; every box shown
// leaves an entry in the message log.
#pragma once

#include "framework/core/MessageLog.h"
#include "framework/widgets/ModalResult.h"

#include <QString>
#include <QStringList>

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// The arrow cursor while a box waits for the user, whatever busy cursor the
// caller had set.
class TArrowCursor {
public:
    TArrowCursor();
    ~TArrowCursor();
    TArrowCursor(const TArrowCursor&) = delete;
    TArrowCursor& operator=(const TArrowCursor&) = delete;
};

// Shows a modal box with the arrow cursor and returns the button pressed.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
// MessageDlg, then the message goes to the log.
int MessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
void ShowInfo(const QString& text);
// A box with buttons of the caller's captions, in that order, the last one
// taking Escape; it leaves its entry in the log. Returns the index of the
// button pressed, -1 when the box is closed without one.
int MessageDialogChoice(const QString& text, TMsgDlgType type, const QStringList& captions);

// Appends one entry to the message log under the active window's caption,
// or the application title when no window is active.
void LogMessage(const QString& text, TMsgDlgType type);
