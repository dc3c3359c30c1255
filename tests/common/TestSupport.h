// Helpers shared by the test suites.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Starts this test binary as a second process running the child entry
// `name` (see TestMain.h) with `args`; the caller waits for it. Its output
// goes to the test's own unless `mode` keeps it for the caller to read.
void StartChild(QProcess& process, const QString& name, const QStringList& args,
    QProcess::ProcessChannelMode mode = QProcess::ForwardedChannels);

// Turns a mouse wheel over `widget` by `notches` (positive away from the
// user, 120 eighths of a degree each), as a wheel mouse does.
void TurnWheel(QWidget* widget, int notches);

// Answers the next modal message box as soon as it shows: records its text
// and presses the button whose text is `button` (or the default one).
class TMessageBoxAnswerer {
public:
    explicit TMessageBoxAnswerer(QString button = QString());
    ~TMessageBoxAnswerer();

    TMessageBoxAnswerer(const TMessageBoxAnswerer&) = delete;
    TMessageBoxAnswerer& operator=(const TMessageBoxAnswerer&) = delete;

    // Texts and captions of the boxes answered so far, in order.
    const QStringList& Texts() const { return texts_; }
    const QStringList& Captions() const { return captions_; }
    // How each box read its text: plain or rich.
    const QList<Qt::TextFormat>& Formats() const { return formats_; }

private:
    void Poll();

    QString button_;
    QStringList texts_;
    QStringList captions_;
    QList<Qt::TextFormat> formats_;
    class QTimer* timer_;
};
