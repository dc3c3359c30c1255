/*
 * Exercises the vlgui tool in two ways. RunVlgui starts the built program as a child process on
 * the offscreen platform and reads the lines it prints with --estado. The FormScript tests instead
 * build a TFormScript in this process and press keys, call Save or close it. TScriptedAnswers
 * plugs a scripted user interface in for its own lifetime, so any question the form asks is
 * answered from a list and recorded for checking. WriteScript and FileBytes write and read script
 * files in a temporary folder, which is how the tests see the line ends that reach the disk.
 */
#include "evaluator/core/EvalHost.h"
#include "evaluator/core/ScriptedUserInterface.h"
#include "evaluator/windows/VlSynEdit.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tools/vlgui/FormScript.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds what one run of the tool left behind. exitCode stays -1 when the process did not finish
// within the wait, out holds standard output trimmed and split into lines, and err holds standard
// error whole.
struct TVlguiRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// The real vlgui built next to the test binary, without a display.
TVlguiRun RunVlgui(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool create its windows with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // The path is taken relative to the test binary's own folder.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/vlgui/vlgui"), args);
    TVlguiRun run;
    // A run that does not end within 60000 ms returns the default run, so its exitCode of -1 fails
    // every check that expects 0 or 2.
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    // Trimming before the split drops the final newline, so one printed line gives a list of one,
    // while empty output gives a list holding one empty string.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString WriteScript(const QTemporaryDir& dir, const QByteArray& text)
{
    // Every call writes the same name, prueba.vl, so a second call in one folder overwrites the
    // first; ClosingWithChangesAsksFirst uses this to put the file back between cases.
    const QString path = dir.filePath(QStringLiteral("prueba.vl"));
    QFile file(path);
    // If the file cannot be opened, nothing is written but the path is returned all the same.
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

TEST(Vlgui, OpensAScriptThatFailsWithTheCaretAtTheError)
{
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"CR LF line ends", "a = 1;\r\n  a + b\r\n"},
        // The editor gives the evaluator CR LF, so the line counts right.
        {"LF line ends", "a = 1;\n  a + b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const TVlguiRun run = RunVlgui({QStringLiteral("--estado"), WriteScript(dir, c.script)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // ASSERT rather than EXPECT, because the three lines are indexed below.
        ASSERT_EQ(run.out.size(), 3) << run.err.toStdString();
        EXPECT_EQ(run.out[0], QStringLiteral("Cursor: línea 2, columna 8"));
        EXPECT_EQ(run.out[1], QStringLiteral("Selección: b"));
        // Only the start and the end of the result line are checked, so the column inside the
        // message is not fixed here.
        EXPECT_TRUE(run.out[2].startsWith(QStringLiteral("Resultado: Error 11 en línea 2, columna ")))
            << run.out[2].toStdString();
        EXPECT_TRUE(run.out[2].endsWith(QStringLiteral(": Variable no existe: b"))) << run.out[2].toStdString();
    }
}

TEST(Vlgui, TakesTheOptionsOfVlscript)
{
    // -r supplies the answer that Pregunta receives and -e supplies the script text, so 'Hola ' +
    // Pregunta('Nombre') with the answer Ana prints the single line "Hola Ana".
    TVlguiRun run = RunVlgui({QStringLiteral("--estado"), QStringLiteral("-r"), QStringLiteral("Ana"), QStringLiteral("-e"),
                              QStringLiteral("'Hola ' + Pregunta('Nombre')")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringList{QStringLiteral("Hola Ana")});
    // Both -e with no text after it and a missing file end with exit code 2 and a message on
    // standard error.
    run = RunVlgui({QStringLiteral("-e")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Uso: vlgui [-r RESPUESTA]... [FICHERO | -e TEXTO]"))) << run.err.toStdString();
    QTemporaryDir dir;
    run = RunVlgui({dir.filePath(QStringLiteral("falta.vl"))});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("No se puede leer el fichero"))) << run.err.toStdString();
}

TEST(Vlgui, OpensAnEmptyEditorWithoutAScript)
{
    const TVlguiRun run = RunVlgui({QStringLiteral("--estado")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The third line reads "Resultado:" with no trailing space because the whole output is trimmed
    // before splitting, and this line is the last one.
    EXPECT_EQ(run.out, (QStringList{QStringLiteral("Cursor: línea 1, columna 1"), QStringLiteral("Selección: "),
                                    QStringLiteral("Resultado:")}));
}

TEST(FormScript, F9RunsTheTextAndShowsTheValueOrTheError)
{
    TFormScript form;
    form.show();
    // The form is shown and made active so the editor can take focus; QTRY_VERIFY keeps retrying
    // because focus arrives through the event loop.
    QApplication::setActiveWindow(&form);
    TVlSynEdit& editor = form.Editor();
    editor.setFocus();
    QTRY_VERIFY(editor.hasFocus());
    // a doubles from 2 while it is below 100: 2, 4, 8, 16, 32, 64, 128, so the result is 128.
    editor.setPlainText(QStringLiteral("a = 2;\nmientras {a < 100} haz {a = a * 2};\na"));
    QTest::keyClick(&editor, Qt::Key_F9);
    EXPECT_EQ(form.ResultText(), QStringLiteral("128"));
    editor.setPlainText(QStringLiteral("a = 2;\n\nb = a + c;"));
    QTest::keyClick(&editor, Qt::Key_F9);
    EXPECT_TRUE(form.ResultText().startsWith(QStringLiteral("Error 11 en línea 3,"))) << form.ResultText().toStdString();
    EXPECT_EQ(editor.SelText(), QStringLiteral("c"));
    const TTextPoint caret = editor.CaretXY();
    EXPECT_EQ(caret.line, 2);
    EXPECT_EQ(caret.column, 9);
    // Running is already false when keyClick returns.
    EXPECT_FALSE(form.Running());
}

// Installs a scripted user interface for one test and takes it away after.
class TScriptedAnswers : public TScriptedEvalUserInterface {
public:
    // Registers itself as the evaluator user interface on construction and clears it on
    // destruction, so the object's lifetime is the span in which questions go to it.
    explicit TScriptedAnswers(QStringList answers) : TScriptedEvalUserInterface(std::move(answers))
    {
        SetEvalUserInterface(this);
    }
    ~TScriptedAnswers() override { SetEvalUserInterface(nullptr); }
    // Copies are deleted because the registered pointer is this object's own address.
    TScriptedAnswers(const TScriptedAnswers&) = delete;
    TScriptedAnswers& operator=(const TScriptedAnswers&) = delete;
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file yields "(none)", which a comparison then shows as a clear mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

TEST(FormScript, SavesWithTheLineEndsTheFileHad)
{
    QTemporaryDir dir;
    const QString lf = WriteScript(dir, "a = 1\nb = 2\n");
    TFormScript form;
    // The file on disk uses LF. appendPlainText adds a new paragraph after the text's trailing
    // newline, so the saved bytes are "a = 1\nb = 2\n", then "\n", then "c = 3".
    form.SetScript(QStringLiteral("a = 1\nb = 2\n"), lf);
    form.Editor().appendPlainText(QStringLiteral("c = 3"));
    EXPECT_TRUE(form.Save());
    EXPECT_EQ(FileBytes(lf), QByteArray("a = 1\nb = 2\n\nc = 3"));
    EXPECT_FALSE(form.Editor().document()->isModified());

    // A text without a file asks for a name and takes CR LF.
    const QString named = dir.filePath(QStringLiteral("nuevo.vl"));
    // The single scripted answer is the full path that Save asks for. With no file to copy line
    // ends from, the text is written with CR LF.
    TScriptedAnswers ui({named});
    TFormScript typed;
    typed.SetScript(QStringLiteral("x = 1"), QString());
    typed.Editor().appendPlainText(QStringLiteral("x"));
    EXPECT_TRUE(typed.Save());
    EXPECT_EQ(ui.Questions(), QStringList{QStringLiteral("Guardar: Nombre del fichero []")});
    EXPECT_EQ(FileBytes(named), QByteArray("x = 1\r\nx"));
    EXPECT_EQ(typed.windowTitle(), QStringLiteral("Editor de scripts - nuevo.vl"));
}

TEST(FormScript, ClosingWithChangesAsksFirst)
{
    QTemporaryDir dir;
    const QString path = WriteScript(dir, "a = 1");
    // The answer "s" saves and closes, "n" closes without saving, and "cancelar" keeps the form
    // open. Because the text "a = 1" has no line end to copy, the saved file uses CR LF.
    const struct {
        const char* answer;
        bool closed;
        QByteArray file;
    } cases[] = {
        {"s", true, "a = 1\r\nb"},
        {"n", true, "a = 1"},
        {"cancelar", false, "a = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case rewrites the file, because the "s" case changes it.
        WriteScript(dir, "a = 1");
        TScriptedAnswers ui({QString::fromUtf8(c.answer)});
        TFormScript form;
        form.SetScript(QStringLiteral("a = 1"), path);
        form.show();
        form.Editor().appendPlainText(QStringLiteral("b"));
        EXPECT_EQ(form.close(), c.closed);
        EXPECT_EQ(ui.Questions(), QStringList{QStringLiteral("¿¿Guardar los cambios del script??")});
        EXPECT_EQ(FileBytes(path), c.file);
    }
    // With an empty answer list, any question asked would show up in Questions, so an unchanged
    // form must close without asking.
    TScriptedAnswers nobody({});
    TFormScript unchanged;
    unchanged.SetScript(QStringLiteral("a = 1"), path);
    unchanged.show();
    EXPECT_TRUE(unchanged.close());
    EXPECT_TRUE(nobody.Questions().isEmpty());
}

TEST(FormScript, ShowsTheFileItHolds)
{
    TFormScript form;
    // SetScript turns CR LF into LF in the editor, and the title shows only the file's name.
    form.SetScript(QStringLiteral("x = 1\r\n"), QStringLiteral("/tmp/algo/prueba.vl"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Editor de scripts - prueba.vl"));
    EXPECT_EQ(form.Editor().toPlainText(), QStringLiteral("x = 1\n"));
    form.SetScript(QString(), QString());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Editor de scripts"));
}

TEST(Vlgui, ReachesTheDatabaseOfSql)
{
    // The database is built from two statements joined by ;; and holds one row with N equal to 41,
    // so the -e text gives 41 + 1 = 42.
    const TFbTestDatabase db(QStringLiteral("create table T (N integer);; insert into T values (41)"));
    TVlguiRun run = RunVlgui({QStringLiteral("--estado"), QStringLiteral("--sql"), db.Path(), QStringLiteral("-e"),
        QStringLiteral("ConsultaCampo('select n from t') + 1")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringList{QStringLiteral("42")});
    // The path with .no appended does not exist, so the connection fails with exit code 2.
    run = RunVlgui({QStringLiteral("--estado"), QStringLiteral("--sql"), db.Path() + QStringLiteral(".no"), QStringLiteral("-e"),
        QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("I/O error during"))) << run.err.toStdString();
}

} // namespace
