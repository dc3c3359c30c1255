/*
 * Helps tests reach outside their own code. It relaunches the running binary as a child process
 * that main routes with its `--child` switch. It answers modal message boxes from a 10 ms timer,
 * which still fires inside the box's own modal loop. It also delivers synthetic wheel events
 * straight to a widget.
 */
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

void StartChild(QProcess& process, const QString& name, const QStringList& args, QProcess::ProcessChannelMode mode)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QStringLiteral("--child"), name} + args);
    process.setProcessChannelMode(mode);
    process.start();
}

TMessageBoxAnswerer::TMessageBoxAnswerer(QString button) : button_(std::move(button)), timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, [this] { Poll(); });
    timer_->start(10);
}

TMessageBoxAnswerer::~TMessageBoxAnswerer()
{
    delete timer_;
}

void TMessageBoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    texts_.append(box->text());
    captions_.append(box->windowTitle());
    formats_.append(box->textFormat());
    // Button choice: a button whose text equals `button_` (the last match wins), else the default
    // button, else the first button. A box with no buttons is rejected.
    QAbstractButton* target = box->defaultButton();
    for (QAbstractButton* candidate : box->buttons()) {
        if (!button_.isEmpty() && candidate->text() == button_)
            target = candidate;
    }
    if (!target && !box->buttons().isEmpty())
        target = box->buttons().first();
    if (target)
        target->click();
    else
        box->reject();
}

void TurnWheel(QWidget* widget, int notches)
{
    const QPointF at(20, 20);
    // angleDelta is 120 per notch on the vertical axis only; the pixel delta stays empty and the
    // event is not marked inverted.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}
