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
// "Descargando : %5d KB de %5d KB\r\r" followed by the speed text.
QString DownloadingText(qint64 current, qint64 total, const QString& speedText);

class TFDownload : public TExtForm {
    Q_OBJECT
public:
    explicit TFDownload(QWidget* parent = nullptr);
    ~TFDownload() override;

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& value) { fileName_ = value; }
    // Whether the file is present after the dialog's work.
    bool Result() const { return result_; }

    TNetTool* NetTool() const { return NetTool_; }
    TExtLabel* ActionLabel() const { return laAccion; }
    TExtProgressBar* ProgressBar() const { return pbActualizar; }
    TExtButton* CancelButton() const { return buCancelar; }

    // Downloads the file unless it is present; a failed or cancelled
    // transfer leaves no file. Returns whether the file is present.
    bool FetchMissingFile(const QString& fileName);
    // Shows `text` with the label fitted into the text panel.
    void ShowText(const QString& text);
    void NetToolProgress(qint64 current, qint64 total);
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

    QString fileName_;
    bool result_ = false;
    bool working_ = false;
    QElapsedTimer clock_;
    std::optional<qint64> lastSpeedUpdate_;
    QString speedText_;

    TExtPanel* paTexto;
    TExtLabel* laAccion;
    TExtPanel* paProgreso;
    TExtProgressBar* pbActualizar;
    TExtPanel* paBotones;
    TExtButton* buCancelar;
    TNetTool* NetTool_;
};

// Runs the dialog for `fileName`; true when the file is in the executable's
// folder afterwards.
bool RunDownloadDialog(const QString& fileName);
