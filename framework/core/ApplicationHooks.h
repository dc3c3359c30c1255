// What windowless code hands to the application: an error it caught and
// must not let pass (a change log that failed after the data was saved), and
// a warning for the user. The widget layer installs its error box and its
// message box at start-up; tests and the script runner install their own.
// With nothing installed both go to the message log.
#pragma once

#include <QString>

#include <exception>
#include <functional>

extern std::function<void(const std::exception&)> ApplicationExceptionHook;
extern std::function<void(const QString&)> ApplicationWarningHook;

// Silent aborts are dropped; any other error goes to the hook or the log.
void HandleApplicationException(const std::exception& error);
void ShowApplicationWarning(const QString& text);
