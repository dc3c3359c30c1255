/*
 * Runs show, which blocks inside a modal dialog, while a 10 ms timer polls for it. Once the dialog
 * is visible, the timer grabs it into the returned label with its title and rejects it, so show
 * returns.
 */
#include "tools/screenshot/CaptureModal.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

std::unique_ptr<QWidget> CaptureModal(const std::function<void()>& show)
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
    show();
    picture->adjustSize();
    return picture;
}
