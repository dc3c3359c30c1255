// The network tool: dials an entry of the dial-up phonebook and downloads
// files, reporting status texts, progress and failures through its events
// and its progress window, with cancellation. Its operations never raise.
#pragma once

#include "framework/widgets/ExtForm.h"
#include "nettool/DialUp.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class TCurlTransfer;
class TExtButton;
class TExtLabel;
class TNetTool;

// The operation in progress; one runs at a time.
enum TNetOperation { noNone = 0, noDialUp = 1, noFtp = 2, noHttp = 4 };

using TNetTextEvent = std::function<void(QObject* sender, const QString& text)>;
using TNetProgressEvent = std::function<void(QObject* sender, qint64 current, qint64 total)>;
// Asked when a server refuses a download for want of credentials: true
// (with `userName` and `password` filled in) tries once more with them.
using THttpAuthorizationEvent = std::function<bool(QObject* sender, QString& userName, QString& password)>;

// The status text of a dial-up connection state.
QString RasStateText(int state);

// Takes the complete lines off the front of `pending`: a CR or LF ends a
// line, and the other one right after it belongs to the same break (CR LF
// and LF CR count once; CR CR and LF LF twice). What follows the last break
// stays in `pending`; until `atEnd` so does a break that ends the data,
// since its partner may still be on its way.
QList<QByteArray> TakeHttpLines(QByteArray& pending, bool atEnd);

// The tool's progress window: a status line and a cancel button. It also
// receives the dial-up state notifications.
class TFInternet : public TExtForm {
    Q_OBJECT
public:
    explicit TFInternet(TNetTool* tool, QWidget* parent = nullptr);

    TNetTool* NetTool() const { return tool_; }
    TExtLabel* StatusLabel() const { return LabelMens; }
    TExtButton* CancelButton() const { return BtnCancelar; }

    void BtnCancelarClick();

protected:
    bool event(QEvent* event) override;

private:
    void Layout();

    QPointer<TNetTool> tool_;
    TExtLabel* LabelMens;
    TExtButton* BtnCancelar;
};

class TNetTool : public QObject {
    Q_OBJECT
public:
    explicit TNetTool(QObject* owner = nullptr);
    ~TNetTool() override;

    QString Caption() const;
    void SetCaption(const QString& value);
    bool ShowError() const { return showError_; }
    void SetShowError(bool value) { showError_ = value; }
    // Shows or hides the progress window.
    bool ShowWindow() const { return showWindow_; }
    void SetShowWindow(bool value);
    QString TempFileName() const { return tempFileName_; }
    void SetTempFileName(const QString& value) { tempFileName_ = value; }
    // Whether a download's credentials go with its first request.
    bool BasicAuthentication() const { return basicAuthentication_; }
    void SetBasicAuthentication(bool value) { basicAuthentication_ = value; }
    // The longest download taken; a longer one fails (512 MB unless set).
    qint64 SizeLimit() const { return sizeLimit_; }
    void SetSizeLimit(qint64 bytes) { sizeLimit_ = bytes; }

    const TNetTextEvent& OnMessage() const { return onMessage_; }
    void SetOnMessage(TNetTextEvent handler) { onMessage_ = std::move(handler); }
    const TNetTextEvent& OnError() const { return onError_; }
    void SetOnError(TNetTextEvent handler) { onError_ = std::move(handler); }
    const TNetProgressEvent& OnProgress() const { return onProgress_; }
    void SetOnProgress(TNetProgressEvent handler) { onProgress_ = std::move(handler); }
    const THttpAuthorizationEvent& OnHttpAuthorization() const { return onHttpAuthorization_; }
    void SetOnHttpAuthorization(THttpAuthorizationEvent handler) { onHttpAuthorization_ = std::move(handler); }
    // Each complete line of a download as it arrives.
    const TNetTextEvent& OnGetHttpLine() const { return onGetHttpLine_; }
    void SetOnGetHttpLine(TNetTextEvent handler) { onGetHttpLine_ = std::move(handler); }

    TFInternet* ProgressWindow() const { return window_.get(); }
    TNetOperation Operation() const { return operation_; }
    // Whether the last operation failed, and why.
    bool Failed() const { return failed_; }
    QString ErrorText() const { return errorText_; }
    // The connection of the last dial; 0 when none.
    THRasConn Connection() const { return connection_; }

    // Starts an operation of `kind` (a dial-up loads the service first and
    // may raise): clears the failure and the cancel request.
    void BeginOperation(TNetOperation kind);
    void EndOperation();
    // Records the failure ("Error desconocido" for an empty text), shows it
    // with ShowError and hands it to OnError.
    void FailOperation(const QString& text);
    // Raises "Cancelado por el usuario" when a cancel was requested;
    // otherwise reports and lets pending events run.
    void ReportProgress(qint64 current, qint64 total);
    void ShowNetMessage(const QString& text);
    void CancelOperation();

    bool IsConnected() const { return connection_ != 0; }
    // The active connection of `entryName` (case ignored), 0 when none;
    // raises the service's error text when the list cannot be read.
    THRasConn FindConnection(const QString& entryName);
    // Dials `entryName` up to `attempts` times unless it is already up;
    // failures end in FailOperation.
    void Dial(const QString& entryName, const QString& userName, const QString& password, int attempts);

    // Downloads `url` (http, https or ftp) into `stream` (may be null) as it
    // arrives; after a failure the stream holds what arrived before it.
    // Failures end in FailOperation.
    void Download(const QString& url, const QString& userName, QIODevice* stream, const QString& password);
    // Closes the running download's connection.
    void DisconnectHTTP();

private:
    friend class TFInternet;

    // No failure, no error text, no cancel request, `kind` running and the
    // status line empty.
    void ClearOperation(TNetOperation kind);
    // A state notification of the running dial.
    void DialEvent(int state, int error);
    void WaitForDial();
    [[noreturn]] void RaiseErrorText(int code);
    // The download's work events: its body starts with `maximum` announced,
    // a block arrives, the body is complete.
    void WorkBegin(qint64 maximum);
    void Received(QByteArrayView block, QIODevice* stream);
    void WorkEnd();
    void DeliverLines(bool atEnd);

    std::unique_ptr<TFInternet> window_;
    bool showError_ = false;
    bool showWindow_ = false;
    QString tempFileName_ = QStringLiteral("temp.tmp");
    TNetTextEvent onMessage_;
    TNetTextEvent onError_;
    TNetProgressEvent onProgress_;
    TNetTextEvent onGetHttpLine_;
    THttpAuthorizationEvent onHttpAuthorization_;
    bool basicAuthentication_ = false;
    qint64 sizeLimit_;

    TNetOperation operation_ = noNone;
    THRasConn connection_ = 0;
    bool dialling_ = false;
    bool failed_ = false;
    bool cancelRequested_ = false;
    QString errorText_;

    TCurlTransfer* transfer_ = nullptr;
    qint64 workMaximum_ = 0;
    qint64 workCount_ = 0;
    QByteArray pendingLines_;
};
