// The application object: the guard that keeps exceptions from crossing the
// Qt event loop, and the error box that shows whatever reaches it.
#pragma once

#include <QApplication>

#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Installs the error box and the warning box as the application's hooks
    // (framework/core/ApplicationHooks.h); the destructor takes them out.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Every event of the program passes here; an exception that escapes a
    // handler goes to the exception hook and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title: the caption of the error box and of the log.
QString ApplicationTitle();

// The message as the error box shows it: a full stop is appended when the
// last character sorts after "." (letters and digits do; ".", "!", "," and
// blanks do not).
QString WithFinalStop(const QString& message);

// Hands the exception in flight to the application's exception hook (the
// error box unless something else is installed); silent aborts are not
// shown. Call from a catch block.
void ShowCurrentException();
// The error box: application title, stop icon, one button.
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
