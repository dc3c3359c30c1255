/*
 * Downloads one file in a modal dialog. RunDownloadDialog posts the start message and shows the
 * dialog; event() turns that message into WMInicio, which runs FetchMissingFile and closes the
 * dialog when it returns. While the transfer runs, the network tool calls NetToolProgress. That
 * method moves the bar, stores the byte counts for RefreshTexts and processes events so that
 * Cancel can act. The working_ flag, shared with closeEvent, keeps the dialog open until the
 * transfer ends.
 */
#include "launcher/FDescargar.h"

#include "framework/core/AppPaths.h"
#include "framework/widgets/Application.h"
#include "framework/core/DateUtils.h"
#include "framework/widgets/DesignFont.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ExtPanel.h"
#include "framework/widgets/LoadPending.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/WindowMessage.h"
#include "launcher/LauncherSettings.h"
#include "nettool/NetTool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kStartMessage = WM_USER + 1;
// The speed and time left are recalculated only after more than this many milliseconds; meanwhile
// the last speed text is kept.
constexpr qint64 kSpeedUpdateMs = 5000;
// How often the texts are shown again while no data arrives.
constexpr int kRefreshMs = 1000;
constexpr qint64 kKilobyte = 1024;

// The download's file: QSaveFile writes it without a name in the final
// folder (or under a temporary one where the file system cannot) and gives
// it its name only at commit; what is written is hashed on the way.
class THashingSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    QByteArray Sha256() const { return hash_.result(); }

protected:
    // Only the bytes the base class accepted are hashed, so a short write adds just its prefix and
    // an error adds nothing: the digest matches what went into the file.
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = QSaveFile::writeData(data, length);
        if (written > 0)
            hash_.addData(QByteArrayView(data, written));
        return written;
    }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// Compares raw digest bytes, so `expected` must be the 32-byte result, not hex text; a file that
// cannot be opened or read counts as different.
bool FileHasSha256(const QString& path, const QByteArray& expected)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) && hash.result() == expected;
}

} // namespace

QString DownloadUrl(const QString& fileName)
{
    // Trimming acts on the joined string, so only spaces at the name's ends go; inner spaces
    // become %20 and nothing else is escaped: "mi fichero.zip" ends the address as
    // "mi%20fichero.zip".
    return (kBuiltInWebBaseURL + QStringLiteral("/726154/") + fileName).trimmed().replace(u' ', QStringLiteral("%20"));
}

QString DownloadPath(const QString& fileName)
{
    return QDir(ExecutableDir()).filePath(fileName);
}

int DownloadPercent(qint64 current, qint64 total)
{
    // No total gives 0 instead of dividing by zero. Halves go to even: 1 of 8 bytes is 12.5, shown
    // as 12; 3 of 8 is 37.5, shown as 38.
    if (total <= 0)
        return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    return int(std::nearbyint(double(current) / double(total) * 100.0));
}

QString DownloadSpeedText(qint64 current, qint64 total, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return QString();
    // Bytes per millisecond × 1000 / 1024 gives KB/s: 512000 bytes in 2000 ms is 250 KB/s. With a
    // total of 1024000, the remaining 512000 bytes at 256000 bytes per second give 2 seconds for
    // DurationText.
    const double speed = double(current) / double(elapsedMs) * 1000.0 / 1024.0;
    QString remaining;
    // Nothing to estimate while the total is unknown.
    if (speed - 0.000001 > 0 && total >= current)
        remaining = DurationText(qint64(double(total - current) / (speed * 1024.0)));
    const QString kilobytes = QString::number(speed, 'f', 1).replace(u'.', SpanishLocale::DecimalSeparator);
    return QStringLiteral("Velocidad : %1 KB/s  Tiempo estimado : %2").arg(kilobytes, remaining);
}

QString DownloadingText(qint64 current, qint64 total, const QString& speedText)
{
    // Counts are truncated to whole KB and right-aligned in five places, so 1500 bytes shows as "
    // 1". A total under 1024 bytes, none included, truncates to 0 and drops the "de" part.
    if (total / kKilobyte == 0)
        return QStringLiteral("Descargando : %1 KB\r\r%2").arg(current / kKilobyte, 5).arg(speedText);
    return QStringLiteral("Descargando : %1 KB de %2 KB\r\r%3")
        .arg(current / kKilobyte, 5)
        .arg(total / kKilobyte, 5)
        .arg(speedText);
}

TFDownload::TFDownload(QWidget* parent) : TExtForm(parent)
{
    Layout();
}

TFDownload::~TFDownload() = default;

void TFDownload::Layout()
{
    TFormLoading loading(this);
    // A dialog border without border icons: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Descargar fichero"));
    setFont(DesignFont());
    // 144 is the three stacked panels: 81 for the text, 28 for the bar and 35 for the buttons.
    resize(349, 144);

    paTexto = new TExtPanel(this);
    paTexto->setObjectName(QStringLiteral("paTexto"));
    paTexto->setGeometry(0, 0, 350, 81);
    paTexto->SetBorderWidth(6);
    laAccion = new TExtLabel(paTexto);
    laAccion->setObjectName(QStringLiteral("laAccion"));
    laAccion->SetAlignment(Qt::AlignCenter);
    laAccion->SetWordWrap(true);
    laAccion->SetCaption(QStringLiteral("Iniciando proceso..."));

    paProgreso = new TExtPanel(this);
    paProgreso->setObjectName(QStringLiteral("paProgreso"));
    paProgreso->setGeometry(0, 81, 349, 28);
    pbActualizar = new TExtProgressBar(paProgreso);
    pbActualizar->setObjectName(QStringLiteral("pbActualizar"));
    pbActualizar->setGeometry(7, 6, 334, 16);
    pbActualizar->SetStep(5);

    paBotones = new TExtPanel(this);
    paBotones->setObjectName(QStringLiteral("paBotones"));
    paBotones->setGeometry(0, 109, 349, 35);
    buCancelar = new TExtButton(QStringLiteral("Cancelar"), paBotones);
    buCancelar->setObjectName(QStringLiteral("buCancelar"));
    buCancelar->setGeometry(132, 7, 90, 22);
    buCancelar->SetOnClick([this](QObject*) { buCancelarClick(); });

    // Bottoms stack lowest first: the buttons go under the progress bar.
    SetControlAlign(paTexto, alTop);
    SetControlAlign(paBotones, alBottom);
    SetControlAlign(paProgreso, alBottom);

    NetTool_ = new TNetTool(this);
    NetTool_->setObjectName(QStringLiteral("NetTool"));
    NetTool_->SetTempFileName(QStringLiteral("temp.tmp"));
    NetTool_->SetBasicAuthentication(false);
    NetTool_->SetOnProgress([this](QObject*, qint64 current, qint64 total) { NetToolProgress(current, total); });
    // Ticks every second during the work, so the texts change even when no progress report
    // arrives.
    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &TFDownload::RefreshTexts);

    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    if (over && over->isVisible())
        move(over->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    paTexto->Loaded();
    laAccion->Loaded();
    paProgreso->Loaded();
    pbActualizar->Loaded();
    paBotones->Loaded();
}

bool TFDownload::event(QEvent* event)
{
    if (event->type() == TWindowMessage::TypeOf(kStartMessage)) {
        WMInicio();
        return true;
    }
    return TExtForm::event(event);
}

// Runs once, from the start message. The guard stops the refresh, clears working_ and closes the
// dialog on every exit from here, a raised error included.
void TFDownload::WMInicio()
{
    // Closed whatever happens: the dialog has no close box of its own.
    const auto closeDialog = qScopeGuard([this] {
        refresh_->stop();
        // Cleared before close(); otherwise closeEvent would still see the transfer running and
        // ignore the request.
        working_ = false;
        close();
    });
    working_ = true;
    Fit();
    pbActualizar->SetPosition(0);
    clock_.start();
    // Forgetting the last update makes the next refresh compute the speed from this start.
    lastSpeedUpdate_.reset();
    refresh_->start();
    result_ = FetchMissingFile(fileName_);
}

void TFDownload::closeEvent(QCloseEvent* event)
{
    if (working_) {
        NetTool_->CancelOperation();
        event->ignore();
        return;
    }
    TExtForm::closeEvent(event);
}

void TFDownload::Fit()
{
    // The width is pinned with a zero height, so the resize below changes only the height; the
    // final limits then fix both. With all panels visible: 81 + 35 + 28 = 144.
    SetMinSize(QPoint(width(), 0));
    SetMaxSize(QPoint(width(), 0));
    int height = 0;
    for (const QWidget* panel : {static_cast<QWidget*>(paTexto), static_cast<QWidget*>(paBotones),
                                 static_cast<QWidget*>(paProgreso)}) {
        if (panel->isVisibleTo(this))
            height += panel->height();
    }
    resize(width(), height);
    SetMinSize(QPoint(width(), this->height()));
    SetMaxSize(QPoint(width(), this->height()));
}

void TFDownload::ShowText(const QString& text)
{
    // With paTexto 350 wide and a border of 6, the label is 338 wide and placed at x 6, y 12; the
    // panel becomes the label's height plus 24.
    const int border = paTexto->BorderWidth();
    // The width first: the label fits its height to the text at that width.
    laAccion->resize(paTexto->width() - 2 * border, laAccion->height());
    // A carriage return breaks the line, as the texts expect.
    laAccion->SetCaption(QString(text).replace(u'\r', u'\n'));
    laAccion->move((paTexto->width() - laAccion->width()) / 2, 2 * border);
    paTexto->resize(paTexto->width(), laAccion->height() + 4 * border);
}

bool TFDownload::FetchMissingFile(const QString& fileName)
{
    failureText_.clear();
    const QString path = DownloadPath(fileName);
    if (QFile::exists(path)) {
        if (expectedSha256_.isEmpty() || FileHasSha256(path, expectedSha256_))
            return true;
        // Not the expected file: it goes, and the right one is fetched.
        if (!QFile::remove(path))
            return Fail(QStringLiteral("El fichero \"%1\" no es el esperado y no se puede borrar.").arg(path));
    }
    // The digest is taken while writing, so the file is never read back to check it.
    THashingSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("No se puede crear el fichero \"%1\".").arg(path));
    NetTool_->Download(DownloadUrl(fileName), QString(), &file, QString());
    // A file not committed is discarded with `file`.
    if (NetTool_->Failed())
        return Fail(QStringLiteral("No se ha podido descargar \"%1\". %2")
                        .arg(fileName, WithFinalStop(NetTool_->ErrorText())));
    // Checked before commit, so a mismatching download never takes the file's name.
    if (!expectedSha256_.isEmpty() && file.Sha256() != expectedSha256_)
        return Fail(QStringLiteral("El fichero \"%1\" descargado no es el esperado (su SHA-256 no coincide) y se ha "
                                   "descartado.")
                        .arg(fileName));
    if (!file.commit())
        return Fail(QStringLiteral("No se puede guardar el fichero \"%1\".").arg(path));
    return true;
}

bool TFDownload::Fail(const QString& text)
{
    failureText_ = text;
    return false;
}

void TFDownload::NetToolProgress(qint64 current, qint64 total)
{
    pbActualizar->SetPosition(DownloadPercent(current, total));
    current_ = current;
    total_ = total;
    RefreshTexts();
    // Lets painting and the Cancel click through while the download blocks inside
    // FetchMissingFile; buCancelarClick then runs reentrantly from here.
    QCoreApplication::processEvents();
}

void TFDownload::RefreshTexts()
{
    // Before the clock starts, the time counts as 0 and no speed is computed. After WMInicio
    // resets lastSpeedUpdate_, the first call with any time passed recomputes it.
    const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
    if (!lastSpeedUpdate_ || now - *lastSpeedUpdate_ > kSpeedUpdateMs) {
        lastSpeedUpdate_ = now;
        if (now > 0)
            speedText_ = DownloadSpeedText(current_, total_, now);
    }
    ShowText(DownloadingText(current_, total_, speedText_));
}

void TFDownload::buCancelarClick()
{
    // The close is queued so it runs after this handler returns. While the transfer is still
    // running, closeEvent ignores it, and WMInicio's guard closes the dialog instead.
    NetTool_->CancelOperation();
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

TDownloadOutcome RunDownloadDialog(const QString& fileName, const QByteArray& expectedSha256)
{
    TFDownload dialog;
    dialog.SetFileName(fileName);
    dialog.SetExpectedSha256(expectedSha256);
    // Posted before ShowModal so WMInicio runs inside the modal loop, with the dialog showing.
    PostWindowMessage(&dialog, kStartMessage);
    dialog.ShowModal();
    dialog.close();
    return {dialog.Result(), dialog.FailureText()};
}
