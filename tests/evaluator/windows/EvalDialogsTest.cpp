// The script dialogs as real Qt boxes, answered from a timer.
#include "tests/common/EvalTestSupport.h"

#include "evaluator/windows/EvalDialogs.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <optional>

namespace {

// Accepts the next input box with `answer` once it shows, recording its
// caption, prompt and initial text.
class TInputBoxAnswerer {
public:
    explicit TInputBoxAnswerer(std::optional<QString> answer) : answer_(std::move(answer))
    {
        // The zero-delay timer runs Answer from the event loop after the constructor returns,
        // giving the script under test time to open its box.
        QTimer::singleShot(0, [this] { Answer(); });
    }
    QStringList Seen() const { return seen_; }

private:
    // Looks among the top-level widgets for a visible QInputDialog; while there is none, it tries
    // again every 10 ms.
    void Answer()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QInputDialog*>(widget);
            if (!box || !box->isVisible())
                continue;
            // Title, label and text are read before the answer is typed, so Seen holds the box's
            // initial text, not the answer.
            seen_ = {box->windowTitle(), box->labelText(), box->textValue()};
            // With an answer the text is replaced and the box accepted; with std::nullopt the box
            // is rejected, which the script sees as abort.
            if (answer_) {
                box->setTextValue(*answer_);
                box->accept();
            } else {
                box->reject();
            }
            return;
        }
        QTimer::singleShot(10, [this] { Answer(); });
    }

    std::optional<QString> answer_;
    QStringList seen_;
};

TEST(HostBuiltinsWithQtDialogs, BoxesShowAndAnswerForReal)
{
    TEvalDialogs dialogs;
    TInstalledUserInterface installed(dialogs);
    TEvaluator evaluator;
    {
        // Each answerer lives in its own block, so it is gone before the next script opens a
        // dialog.
        TMessageBoxAnswerer answerer;
        EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Mensaje('Hecho'); 1")), QStringLiteral("1"));
        EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("Hecho")});
        EXPECT_EQ(answerer.Captions(), QStringList{QStringLiteral("Información")});
    }
    // Each button pressed maps to what Confirma returns: Sí gives cierto, No gives falso and
    // Cancelar gives abort.
    const std::pair<const char*, const char*> confirmations[] = {
        {"&Sí", "cierto"}, {"&No", "falso"}, {"Cancelar", "abort"}};
    for (const auto& [button, outcome] : confirmations) {
        TMessageBoxAnswerer answerer(QString::fromUtf8(button));
        EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Confirma('¿Seguir?')")), QString::fromUtf8(outcome)) << button;
        EXPECT_EQ(answerer.Captions(), QStringList{QStringLiteral("Confirmación")}) << button;
        EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("¿Seguir?")}) << button;
    }
    {
        TInputBoxAnswerer answerer(QStringLiteral("Pedro"));
        EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Pregunta('Nombre'; 'Ana') + '!'")), QStringLiteral("Pedro!"));
        // Pregunta shows its own name as the caption, its first argument as the prompt and its
        // second argument as the initial text.
        EXPECT_EQ(answerer.Seen(), QStringList({QStringLiteral("Pregunta"), QStringLiteral("Nombre"), QStringLiteral("Ana")}));
    }
    {
        TInputBoxAnswerer answerer(std::nullopt);
        EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Pregunta('Nombre')")), QStringLiteral("abort"));
        // With no second argument the initial text is empty, and rejecting the box ends the script
        // with abort.
        EXPECT_EQ(answerer.Seen(), QStringList({QStringLiteral("Pregunta"), QStringLiteral("Nombre"), QString()}));
    }
}

} // namespace
