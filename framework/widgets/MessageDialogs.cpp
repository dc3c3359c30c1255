/*
 * Shows modal message boxes. MessageDlg picks an icon and caption from the message type and adds
 * one button for each flag set, in table order. It returns the modal result of the clicked button.
 * MessageDialog also logs the text once the box is closed. MessageDialogChoice takes free captions
 * and returns the clicked one's index. An arrow cursor overrides any busy cursor while a box
 * waits.
 */
#include "framework/widgets/MessageDialogs.h"

#include "framework/widgets/Application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace {

// Each entry ties a button flag to its caption, its box role and the modal result returned when it
// is clicked.
struct ButtonKind {
    TMsgDlgBtn flag;
    const char* caption;
    QMessageBox::ButtonRole role;
    TModalResult result;
};

// In the order the original lays its buttons out.
constexpr std::array<ButtonKind, 11> kButtons = {{
    {mbYes, "&Sí", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "Aceptar", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancelar", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Anular", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Reintentar", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignorar", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&Todos", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, "N&o a todos", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Sí a &todos", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, "&Ayuda", QMessageBox::HelpRole, mrNone},
}};

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    Q_UNUSED(helpContext) // there is no help file to open
    const QString caption = type == mtCustom ? ApplicationTitle() : MessageTypeCaption(type);
    QMessageBox box(IconOf(type), caption, text);
    // Messages carry texts from servers and files: never markup or links.
    box.setTextFormat(Qt::PlainText);
    // Indexed like kButtons: the created button, or null where the flag was not set.
    std::array<QAbstractButton*, kButtons.size()> added{};
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (buttons & kButtons[i].flag)
            added[i] = box.addButton(QString::fromUtf8(kButtons[i].caption), kButtons[i].role);
    }
    {
        TArrowCursor cursor;
        box.exec();
    }
    // Closing the box without a button is a cancel.
    if (!box.clickedButton())
        return mrCancel;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (added[i] && box.clickedButton() == added[i])
            return kButtons[i].result;
    }
    // Reached when the clicked button maps to nothing, for example Help, whose result is mrNone as
    // well.
    return mrNone;
}

int MessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    const int result = MessageDlg(text, type, buttons, helpContext);
    LogMessage(text, type);
    return result;
}

int MessageDialogChoice(const QString& text, TMsgDlgType type, const QStringList& captions)
{
    QMessageBox box(IconOf(type), MessageTypeCaption(type), text);
    QList<QAbstractButton*> added;
    // One role for all keeps them in the caller's order.
    for (const QString& caption : captions)
        added.append(box.addButton(caption, QMessageBox::ActionRole));
    // Escape, or closing the box, clicks the last caption. With {"A", "B", "C"} that returns 2.
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    {
        TArrowCursor cursor;
        box.exec();
    }
    LogMessage(text, type);
    // With no captions there is no button, and indexOf gives -1.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

void ShowInfo(const QString& text)
{
    MessageDialog(text, mtInformation, mbOK, 0);
}

void LogMessage(const QString& text, TMsgDlgType type)
{
    const QWidget* active = QApplication::activeWindow();
    // The entry carries the active window's title, or the application title when no window is
    // active.
    WriteMessageLog(text, type, active ? active->windowTitle() : ApplicationTitle());
}

TArrowCursor::TArrowCursor()
{
    // The override stays until the destructor restores it at the end of the enclosing scope.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

TArrowCursor::~TArrowCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
