#include "tools/screenshot/EvaluatorWindows.h"

#include "evaluator/windows/EvalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace {

// The dialogs build their boxes inside a modal call: the real box is
// grabbed once it is up and then closed, and its picture comes back with
// its title.
std::unique_ptr<QWidget> CaptureModal(const std::function<void(TEvalDialogs&)>& show)
{
    auto picture = std::make_unique<QLabel>();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        timer.stop();
        picture->setPixmap(modal->grab());
        picture->setWindowTitle(modal->windowTitle());
        modal->reject();
    });
    timer.start(10);
    TEvalDialogs dialogs;
    show(dialogs);
    picture->adjustSize();
    return picture;
}

} // namespace

std::unique_ptr<QWidget> CreateMensajeSample()
{
    return CaptureModal([](TEvalDialogs& dialogs) {
        dialogs.ShowMessage(QStringLiteral("Proceso terminado: se han actualizado 12 registros."));
    });
}

std::unique_ptr<QWidget> CreatePreguntaSample()
{
    return CaptureModal([](TEvalDialogs& dialogs) {
        QString answer = QStringLiteral("C-0001");
        dialogs.AskText(QStringLiteral("Pregunta"), QStringLiteral("Código del cliente que se va a facturar:"), answer);
    });
}

std::unique_ptr<QWidget> CreateConfirmaSample()
{
    return CaptureModal([](TEvalDialogs& dialogs) {
        dialogs.Confirm(QStringLiteral("¿Desea borrar los 3 registros seleccionados?"));
    });
}

std::unique_ptr<QWidget> CreateLadoSample()
{
    return CaptureModal([](TEvalDialogs& dialogs) {
        dialogs.Choose(QStringLiteral("¿Lado?"), {QStringLiteral("&Ambos"), QStringLiteral("&Izquierdo"),
                                                  QStringLiteral("&Derecho"), QStringLiteral("&Cancelar")});
    });
}
