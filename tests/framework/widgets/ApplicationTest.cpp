/*
 * Exercises the widget-level runtime in four areas. It checks how an exception escaping an event
 * handler becomes an error box or goes to an installed hook, and how window messages queue until
 * the event loop runs. It also covers how program units start and end in order, and how message
 * dialogs answer and write entries to the .MSG log beside the executable. TMessageBoxAnswerer and
 * TChoiceAnswerer answer the boxes and record their captions, texts and buttons, so the tests run
 * unattended.
 */
#include "framework/core/AppPaths.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/widgets/Application.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/MessageDialogs.h"
#include "framework/core/Startup.h"
#include "framework/core/WindowMessage.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(ErrorBox, FullStopIsAddedOnlyAfterCharactersThatSortAfterIt)
{
    // Letters and digits at the end get a stop. A final full stop, exclamation mark, comma or
    // blank leaves the text as is, and the empty text stays empty.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cancelado por el usuario", "Cancelado por el usuario."},
        {"Fallo 42", "Fallo 42."},
        {"Terminado.", "Terminado."},
        {"¡Atención!", "¡Atención!"},
        {"a,", "a,"},
        {"espacio ", "espacio "},
        {"Línea: año", "Línea: año."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFinalStop(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

// An object whose event handler raises, as any window's handler may.
class TThrowingObject : public QObject {
public:
    explicit TThrowingObject(std::function<void()> raise) : raise_(std::move(raise)) {}
    bool event(QEvent* e) override
    {
        // Only the event type mapped from WM_USER + 1 raises. Every other event goes to QObject,
        // so the object otherwise behaves normally.
        if (e->type() == TWindowMessage::TypeOf(WM_USER + 1)) {
            raise_();
            return true;
        }
        return QObject::event(e);
    }

private:
    std::function<void()> raise_;
};

TEST(ErrorBox, ExceptionEscapingAHandlerIsShownAndTheLoopGoesOn)
{
    // The answerer must exist before processEvents, because the error box opens and waits for an
    // answer inside that call.
    TMessageBoxAnswerer answerer;
    TThrowingObject object([] { RaiseVlException("Debe seleccionar un técnico"); });
    PostWindowMessage(&object, WM_USER + 1);
    QCoreApplication::processEvents();
    // The shown text gains a final stop, and the caption is the application title.
    ASSERT_EQ(answerer.Texts(), QStringList{"Debe seleccionar un técnico."});
    EXPECT_EQ(answerer.Captions(), QStringList{ApplicationTitle()});
}

// What a hostile server may put in a message: shown as the characters it is.
const QString kMarkup = QStringLiteral("<h1 style='color:red'>SU EQUIPO ESTÁ BLOQUEADO</h1>"
                                       "<a href='http://estafa.example/'>Llame al 900 000 000</a>");

TEST(ErrorBox, BoxesShowMarkupAsPlainText)
{
    // Guards the case itself: unless Qt takes the text for rich text, plain-text display would
    // prove nothing.
    ASSERT_TRUE(Qt::mightBeRichText(kMarkup));
    TMessageBoxAnswerer answerer;
    TThrowingObject object([] { RaiseVlException(kMarkup); });
    PostWindowMessage(&object, WM_USER + 1);
    QCoreApplication::processEvents();
    MessageDlg(kMarkup, mtInformation, mbOK, 0);
    MessageDialog(kMarkup, mtWarning, mbOK, 0);
    // MessageDialog writes to the log while MessageDlg does not, so the log it created is deleted.
    QFile::remove(ExecutableSiblingPath(".MSG"));
    // Only the box from the escaped exception adds a stop, and all three boxes must use plain text
    // format.
    EXPECT_EQ(answerer.Texts(), (QStringList{kMarkup + u'.', kMarkup, kMarkup}));
    EXPECT_EQ(answerer.Formats(), (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText, Qt::PlainText}));
}

TEST(ErrorBox, SilentAbortIsNotShown)
{
    TMessageBoxAnswerer answerer;
    TThrowingObject object([] { throw EAbort(); });
    PostWindowMessage(&object, WM_USER + 1);
    // A box would have held processEvents() until the answerer closed it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answerer.Texts().isEmpty());
}

// The box is the application's exception hook: something else installed
// there (a test, a script runner) gets the error instead, and no box shows.
TEST(ErrorBox, AnInstalledExceptionHookReplacesTheBox)
{
    // Both hooks are expected to be installed already. The exception hook is saved here and put
    // back after the loop runs.
    ASSERT_TRUE(ApplicationExceptionHook);
    ASSERT_TRUE(ApplicationWarningHook);
    const auto saved = ApplicationExceptionHook;
    QStringList caught;
    ApplicationExceptionHook = [&](const std::exception& error) { caught << QString::fromUtf8(error.what()); };
    TMessageBoxAnswerer answerer;
    TThrowingObject object([] { RaiseVlException("Sin caja"); });
    PostWindowMessage(&object, WM_USER + 1);
    QCoreApplication::processEvents();
    // Restored before the checks, so the capturing lambda, which refers to the local list, is not
    // left in place for later tests.
    ApplicationExceptionHook = saved;
    EXPECT_EQ(caught, QStringList{"Sin caja"});
    EXPECT_TRUE(answerer.Texts().isEmpty());
}

TEST(ErrorBox, WarningsFromWindowlessCodeShowAWarningBox)
{
    TMessageBoxAnswerer answerer;
    ShowApplicationWarning(QStringLiteral("Queda poco espacio"));
    // No window or exception is involved. The warning hook alone shows the box, without a final
    // stop and with the Aviso caption.
    EXPECT_EQ(answerer.Texts(), QStringList{"Queda poco espacio"});
    EXPECT_EQ(answerer.Captions(), QStringList{"Aviso"});
}

TEST(ErrorBox, InternalErrorCarriesItsDetail)
{
    // Each call is expected to throw. The message is Error interno, with the detail after a colon
    // when one is given.
    try {
        RaiseInternalError("lista vacía");
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), "Error interno: lista vacía");
    }
    try {
        RaiseInternalError();
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), "Error interno");
    }
}

TEST(WindowMessages, ArriveOnlyOnceTheLoopRunsWithTheirParameters)
{
    // Records each TWindowMessage's number and both parameters in arrival order; other events go
    // to QObject.
    struct TReceiver : QObject {
        QList<std::tuple<int, qintptr, qintptr>> got;
        bool event(QEvent* e) override
        {
            if (auto* m = dynamic_cast<TWindowMessage*>(e)) {
                got.append({m->Msg(), m->WParam(), m->LParam()});
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    // Posting only queues, so nothing arrives until processEvents. Parameters left out arrive as
    // 0.
    PostWindowMessage(&receiver, 1025);
    PostWindowMessage(&receiver, 1030, 7, -1);
    EXPECT_TRUE(receiver.got.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 2);
    EXPECT_EQ(receiver.got[0], std::make_tuple(1025, qintptr(0), qintptr(0)));
    EXPECT_EQ(receiver.got[1], std::make_tuple(1030, qintptr(7), qintptr(-1)));
    // Different message numbers must map to different event types, since handlers such as
    // TThrowingObject filter by type.
    EXPECT_NE(TWindowMessage::TypeOf(1025), TWindowMessage::TypeOf(1030));
}

TEST(ProgramUnits, StartInOrderAndEndInReverseOrder)
{
    QStringList steps;
    // Each unit logs its start and end into the shared list, captured by reference, so order
    // across units can be compared.
    auto unit = [&steps](const QString& name) {
        return TUnitSteps{[&steps, name] { steps << "init " + name; }, [&steps, name] { steps << "done " + name; }};
    };
    {
        // Constructing TProgramUnits starts the units in list order, and leaving the block
        // destroys it, ending them in reverse.
        TProgramUnits units({unit("settings"), unit("texts"), unit("evaluator")});
        EXPECT_EQ(steps, (QStringList{"init settings", "init texts", "init evaluator"}));
    }
    EXPECT_EQ(steps.mid(3), (QStringList{"done evaluator", "done texts", "done settings"}));
}

TEST(ProgramUnits, FailedStartEndsOnlyTheUnitsAlreadyStarted)
{
    QStringList steps;
    auto failing = TUnitSteps{[] { throw Exception("sin memoria"); }, [&steps] { steps << "done b"; }};
    // The second start throws, so only the first unit, already started, is ended. The failing
    // unit's end step never runs, and the exception still leaves the constructor.
    EXPECT_THROW(TProgramUnits({TUnitSteps{[] {}, [&steps] { steps << "done a"; }}, failing}), Exception);
    EXPECT_EQ(steps, QStringList{"done a"});
}

class MessageLog : public testing::Test {
protected:
    void SetUp() override { QFile::remove(path_); }
    void TearDown() override { QFile::remove(path_); }
    // Gives an empty string when no log file exists.
    QString Log() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    const QString path_ = ExecutableSiblingPath(".MSG");
};

TEST_F(MessageLog, DialogReturnsTheButtonPressedAndLogsTheMessage)
{
    // Presses the button captioned &No, which the dialog returns as mrNo.
    TMessageBoxAnswerer answerer("&No");
    EXPECT_EQ(MessageDialog("¿Continuar?", mtConfirmation, mbYes | mbNo, 0), mrNo);
    EXPECT_EQ(answerer.Captions(), QStringList{"Confirmación"});
    // An entry is a date and time, then " : " and the caption, a quoted line, the message and a
    // --- line. Each line ends in CRLF, and nothing follows.
    const QRegularExpression entry(
        "^\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d:\\d\\d : Confirmación\r\n'[^']*'\r\n¿Continuar\\?\r\n---\r\n$");
    EXPECT_TRUE(entry.match(Log()).hasMatch()) << Log().toStdString();
}

TEST_F(MessageLog, EntriesAreAppendedAndCustomTypeHasNoCaptionLine)
{
    LogMessage("uno", mtWarning);
    LogMessage("dos", mtCustom);
    // The warning entry takes four CRLF lines and the custom one three, because its quoted part
    // joins the first line. With the empty piece after the last CRLF, the split gives 8.
    const QStringList lines = Log().split("\r\n");
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].endsWith(" : Aviso"));
    EXPECT_EQ(lines[2], "uno");
    EXPECT_EQ(lines[3], "---");
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} [\\d:]+ : '[^']*'$").match(lines[4]).hasMatch())
        << "a custom entry goes on with the form caption on the same line: " << lines[4].toStdString();
    EXPECT_EQ(lines[5], "dos");
}

TEST_F(MessageLog, PlainBoxLeavesNoEntry)
{
    TMessageBoxAnswerer answerer;
    EXPECT_EQ(MessageDlg("Sin registro", mtInformation, mbOK, 0), mrOk);
    EXPECT_EQ(answerer.Captions(), QStringList{"Información"});
    // MessageDlg does not log, so the file removed in SetUp must still be absent.
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(MessageLog, ShowInfoIsAnInformationBoxWithOneAcceptButton)
{
    TMessageBoxAnswerer answerer;
    ShowInfo("El Servicio de Dizovararizozo se ha iniciado correctamente.");
    EXPECT_EQ(answerer.Captions(), QStringList{"Información"});
    // Unlike MessageDlg, ShowInfo writes a log entry, with the Información caption.
    EXPECT_TRUE(Log().contains("Información\r\n"));
}

// Answers the next box with the button at `index` from the left, or with
// Escape when `index` is -1, and records its buttons from left to right.
class TChoiceAnswerer {
public:
    explicit TChoiceAnswerer(int index) : index_(index)
    {
        // Polls every 10 ms because the box blocks the caller inside the dialog call, while this
        // timer keeps firing in the box's own event loop.
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(10);
    }
    const QStringList& Buttons() const { return buttons_; }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until a visible QMessageBox is the active modal widget there is nothing to answer, and
        // polling goes on.
        if (!box || !box->isVisible())
            return;
        // Stopped first so a later tick cannot answer the same box twice.
        poll_.stop();
        QList<QAbstractButton*> buttons = box->buttons();
        // Sorted by x position, so both index and the recorded list follow the on-screen
        // left-to-right order.
        std::sort(buttons.begin(), buttons.end(),
                  [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
        for (const QAbstractButton* button : std::as_const(buttons))
            buttons_ << button->text();
        if (index_ < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            buttons[index_]->click();
    }

    int index_;
    QTimer poll_;
    QStringList buttons_;
};

TEST_F(MessageLog, AChoiceShowsItsButtonsInOrderAndGivesTheOnePressed)
{
    const QStringList captions = {"&Ambos", "&Izquierdo", "&Derecho", "&Cancelar"};
    // Indexes 0, 2 and 3 cover the first, a middle and the last button. The result must be the
    // index of the button pressed.
    for (int index : {0, 2, 3}) {
        TChoiceAnswerer answerer(index);
        EXPECT_EQ(MessageDialogChoice("¿Lado?", mtConfirmation, captions), index);
        EXPECT_EQ(answerer.Buttons(), captions);
    }
    TChoiceAnswerer escape(-1);
    EXPECT_EQ(MessageDialogChoice("¿Lado?", mtConfirmation, captions), 3) << "Escape presses the last";
    EXPECT_TRUE(Log().contains("Confirmación\r\n'"));
    // Four dialogs were shown, three in the loop and one with Escape, and each logged the question
    // once.
    EXPECT_EQ(Log().count("¿Lado?"), 4);
}

} // namespace
