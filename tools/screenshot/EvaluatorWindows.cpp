/*
 * Each sample opens one of the modal boxes of TEvalDialogs inside CaptureModal, which grabs the
 * box and closes it, so each dialogs object lives only for that one call. The message, the
 * question with its preset answer C-0001, the confirmation and the four choices, where & marks
 * each accelerator letter, make up what the pictures show.
 */
#include "tools/screenshot/EvaluatorWindows.h"

#include "evaluator/windows/EvalDialogs.h"
#include "tools/screenshot/CaptureModal.h"

std::unique_ptr<QWidget> CreateMensajeSample()
{
    return CaptureModal([] {
        TEvalDialogs dialogs;
        dialogs.ShowMessage(QStringLiteral("Proceso terminado: se han actualizado 12 registros."));
    });
}

std::unique_ptr<QWidget> CreatePreguntaSample()
{
    return CaptureModal([] {
        TEvalDialogs dialogs;
        QString answer = QStringLiteral("C-0001");
        dialogs.AskText(QStringLiteral("Pregunta"), QStringLiteral("Código del cliente que se va a facturar:"), answer);
    });
}

std::unique_ptr<QWidget> CreateConfirmaSample()
{
    return CaptureModal([] {
        TEvalDialogs dialogs;
        dialogs.Confirm(QStringLiteral("¿Desea borrar los 3 registros seleccionados?"));
    });
}

std::unique_ptr<QWidget> CreateLadoSample()
{
    return CaptureModal([] {
        TEvalDialogs dialogs;
        dialogs.Choose(QStringLiteral("¿Lado?"), {QStringLiteral("&Ambos"), QStringLiteral("&Izquierdo"),
                                                  QStringLiteral("&Derecho"), QStringLiteral("&Cancelar")});
    });
}
