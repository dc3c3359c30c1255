// The program's main window, never shown: created, it posts itself the
// start message, runs the remote-access start sequence and closes, which
// ends the program. The sequence and its small status note live here too.
#pragma once

#include "nettool/CurlTransfer.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QPushButton;

class TFZuvoderiz : public QWidget {
    Q_OBJECT
public:
    explicit TFZuvoderiz(QWidget* parent = nullptr);

    // Reads the sequence's settings, runs it, shows its error if any, and
    // closes the window whatever the outcome.
    void BotIniciarClick();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    QPushButton* BotIniciar;
};

// Prepares the VNC server, fetches the connection parameters from `url`,
// lets the user pick a technician when several are offered, starts the
// server and makes it connect out; shows the success box at the end. Raises
// the failure's message.
void StartRemoteAccess(const QString& serverFolder, const QString& url, const QString& startArgs,
                       const QString& connectArgs);

// The connection-parameters document is small: a longer reply is refused,
// and the whole fetch must end within the deadline.
inline constexpr qint64 kDocumentSizeLimit = 64 * 1024;
inline constexpr std::chrono::seconds kDocumentDeadline{60};

// The whole body of `url`, fetched without cache; any failure (a longer
// document, a silent or trickling server among them) raises "Ha ocurrido
// un error intentando acceder a ..." with the reason. Windows keep painting
// meanwhile. `idleTimeout` and `deadline` are shortened by tests only.
QString FetchConnectionDocument(const QString& url, std::chrono::seconds idleTimeout = kDefaultIdleTimeout,
                                std::chrono::seconds deadline = kDocumentDeadline);

// The first call creates the note (hidden, `text` as its caption); later
// calls show `text` in it, bring it up and paint it at once.
void ShowStatusNote(std::unique_ptr<QWidget>& note, const QString& text);
