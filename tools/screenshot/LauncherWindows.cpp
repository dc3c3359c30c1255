/*
 * Builds launcher dialogs in fixed sample states for the screenshot tool, each factory returning
 * an owned widget. The technician dialogs are filled through SetTechnicians. The status note
 * pointer starts empty, and both ShowStatusNote calls go through it. The download dialogs are
 * driven through the same percent and text helpers a transfer uses. The error box comes from
 * raising the message through ShowException inside CaptureModal.
 */
#include "tools/screenshot/LauncherWindows.h"

#include "framework/widgets/Application.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtOtros.h"
#include "launcher/FDescargar.h"
#include "launcher/FTel.h"
#include "launcher/SelectTecnico.h"
#include "tools/screenshot/CaptureModal.h"

std::unique_ptr<QWidget> CreateSelectTecnicoSample()
{
    auto dialog = std::make_unique<TFSelectTecnico>();
    dialog->SetTechnicians({{QStringLiteral("Ana Martínez"), 5901},
                            {QStringLiteral("Luis Peña"), 5902},
                            {QStringLiteral("Begoña Ibáñez"), 5903}});
    return dialog;
}

std::unique_ptr<QWidget> CreateSelectTecnicoLongNamesSample()
{
    auto dialog = std::make_unique<TFSelectTecnico>();
    TTechnicianList technicians = {
        {QStringLiteral("María de los Ángeles Fernández-Villaverde y Ruiz de Alarcón"), 5901},
        {QStringLiteral("Luis Peña"), 5902},
        {QStringLiteral("Departamento de Atención al Cliente — Segundo Nivel (Madrid)"), 5903},
    };
    // More than fit: the list scrolls, and the names are cut beside its bar.
    for (int i = 4; i <= 20; ++i)
        technicians.append({QStringLiteral("Técnico de guardia número %1 del turno de noche").arg(i), 5900 + i});
    // The loop adds seventeen more rows, for i from 4 to 20, with numbers 5904 to 5920, so the
    // dialog holds twenty technicians.
    dialog->SetTechnicians(technicians);
    return dialog;
}

std::unique_ptr<QWidget> CreateStatusNoteSample()
{
    std::unique_ptr<QWidget> note;
    // The note pointer starts empty and both messages go through it, so the returned note shows
    // the state the second call leaves.
    ShowStatusNote(note, QStringLiteral("Recibiendo parámetros de conexión de Velkaro..."));
    ShowStatusNote(note, QStringLiteral("Activando módulo de acceso remoto..."));
    return note;
}

std::unique_ptr<QWidget> CreateDownloadSample()
{
    auto dialog = std::make_unique<TFDownload>();
    const qint64 total = 2500000;
    // The transfer stands at half of 2,500,000, that is 1,250,000. The bar takes its position from
    // DownloadPercent, and the text takes the speed that DownloadSpeedText derives from these
    // counts and 12800.
    const qint64 current = total / 2;
    dialog->ProgressBar()->SetPosition(DownloadPercent(current, total));
    dialog->ShowText(DownloadingText(current, total, DownloadSpeedText(current, total, 12800)));
    return dialog;
}

std::unique_ptr<QWidget> CreateDownloadStartingSample()
{
    auto dialog = std::make_unique<TFDownload>();
    // The opening report: nothing known yet.
    dialog->NetToolProgress(0, 100);
    return dialog;
}

std::unique_ptr<QWidget> CreateErrorBoxMarkupSample()
{
    // CaptureModal runs the lambda, whose ShowException opens the error box, and returns that box
    // as the widget. The message mixes carriage returns, HTML tags and a link, so the picture
    // shows what the box does with them.
    return CaptureModal([] {
        ShowException(EVlException(
            QStringLiteral("Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.\r\rLa dirección del "
                           "centro de soporte \"<h1 style='color:red'><a href='http://estafa.example/'>SU EQUIPO "
                           "ESTÁ BLOQUEADO</a></h1>\" no es válida.")));
    });
}
