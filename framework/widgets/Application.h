// The application object: the guard that keeps exceptions from crossing the
// Qt event loop, and the error box that shows whatever reaches it.
#pragma once

#include <QApplication>

#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Every event of the program passes here; an exception that escapes a
    // handler is shown in the error box and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title: the caption of the error box and of the log.
QString ApplicationTitle();

// The message as the error box shows it: a full stop is appended when the
// last character sorts after "." (letters and digits do; ".", "!", "," and
// blanks do not).
QString WithFinalStop(const QString& message);

// Shows the error box (application title, stop icon, one button) for the
// exception in flight; silent aborts are not shown. Call from a catch block.
void ShowCurrentException();
void ShowException(const std::exception& error);

// Runs `work`, showing any exception it raises instead of letting it pass.
template <typename Work>
void Guarded(Work&& work)
{
    try {
        work();
    } catch (...) {
        ShowCurrentException();
    }
}
