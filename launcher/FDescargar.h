// The download dialog: fetches a missing file of the program from the
// maker's web server with the network tool, showing what it does, the
// progress, the speed and the time left, and a cancel button.
#pragma once

#include "framework/widgets/ExtForm.h"

#include <QElapsedTimer>

#include <optional>

class TExtButton;
class TExtLabel;
class TExtPanel;
class TExtProgressBar;
class TNetTool;
class QTimer;

// The fixed address of a file on the maker's web server: trimmed, spaces
// as "%20".
QString DownloadUrl(const QString& fileName);
// Where a downloaded file goes: the executable's folder.
QString DownloadPath(const QString& fileName);

// The bar's position for `current` of `total` bytes: the percentage
// rounded to the nearest (a half to the even neighbour), 0 without a total.
int DownloadPercent(qint64 current, qint64 total);
// "Velocidad : %.1f KB/s  Tiempo estimado : %s" for `current` of `total`
// bytes after `elapsedMs`; the time left is empty while nothing arrives.
// Empty when no time has passed.
QString DownloadSpeedText(qint64 current, qint64 total, qint64 elapsedMs);
// "Descargando : %5d KB de %5d KB\r\r" followed by the speed text; until
// the total is known (under one KB: none announced, or the operation's
// opening report) only what arrived: "Descargando : %5d KB\r\r...".
QString DownloadingText(qint64 current, qint64 total, const QString& speedText);

class TFDownload : public TExtForm {
    Q_OBJECT
public:
    explicit TFDownload(QWidget* parent = nullptr);
    ~TFDownload() override;

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& value) { fileName_ = value; }
    // The SHA-256 the file must have (empty: any): a file that differs is
    // never kept under its name.
    QByteArray ExpectedSha256() const { return expectedSha256_; }
    void SetExpectedSha256(const QByteArray& value) { expectedSha256_ = value; }
    // Whether the file is present after the dialog's work.
    bool Result() const { return result_; }
    // Why the file is not present: the download's failure or a file that
    // could not be written or was not the expected one.
    QString FailureText() const { return failureText_; }

    TNetTool* NetTool() const { return NetTool_; }
    TExtLabel* ActionLabel() const { return laAccion; }
    TExtProgressBar* ProgressBar() const { return pbActualizar; }
    TExtButton* CancelButton() const { return buCancelar; }

    // Downloads the file unless it is present (and, with an expected hash,
    // matches it). The download goes to a file without a name in the same
    // folder and takes its name only once complete and checked, so a failed,
    // cancelled or killed transfer never leaves a file under that name.
    // Returns whether the file is present; FailureText says why not.
    bool FetchMissingFile(const QString& fileName);
    // Shows `text` with the label fitted into the text panel.
    void ShowText(const QString& text);
    void NetToolProgress(qint64 current, qint64 total);
    // Shows the progress texts again for the figures last reported: the
    // speed and time left keep changing while no data arrives.
    void RefreshTexts();
    void buCancelarClick();

protected:
    bool event(QEvent* event) override;
    // While the transfer runs, a close request cancels it instead; the
    // dialog closes when its work ends.
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void WMInicio();
    // Fixes the dialog's size to the visible panels.
    void Fit();

    bool Fail(const QString& text);

    QString fileName_;
    QByteArray expectedSha256_;
    bool result_ = false;
    QString failureText_;
    bool working_ = false;
    QElapsedTimer clock_;
    std::optional<qint64> lastSpeedUpdate_;
    QString speedText_;
    qint64 current_ = 0;
    qint64 total_ = 0;
    QTimer* refresh_;

    TExtPanel* paTexto;
    TExtLabel* laAccion;
    TExtPanel* paProgreso;
    TExtProgressBar* pbActualizar;
    TExtPanel* paBotones;
    TExtButton* buCancelar;
    TNetTool* NetTool_;
};

struct TDownloadOutcome {
    // The file is in the executable's folder.
    bool present = false;
    // Why it is not, when something failed.
    QString failure;
};

// Runs the dialog for `fileName`, which must have `expectedSha256` when
// that is not empty.
TDownloadOutcome RunDownloadDialog(const QString& fileName, const QByteArray& expectedSha256 = QByteArray());
