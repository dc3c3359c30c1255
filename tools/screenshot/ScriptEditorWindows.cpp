/*
 * Builds script editor pictures for the screenshot tool. ShownEditor gives a prepared, shown and
 * focused editor holding the given text. The completion, hint and menu samples then type into it
 * or open a popup over it. Composite grabs the editor and those popups where they stand into a
 * single pixmap held by a QLabel, and hides the popups. The vlgui sample instead shows a script
 * form and runs its script.
 */
#include "tools/screenshot/ScriptEditorWindows.h"

#include "evaluator/windows/EvalParamsCompletionProposal.h"
#include "evaluator/windows/ScriptCompletion.h"
#include "evaluator/windows/VlDataModuleSynEdit.h"
#include "evaluator/windows/VlSynEdit.h"
#include "framework/widgets/ExtPopupMenu.h"
#include "tools/vlgui/FormScript.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

const QString kSample = QStringLiteral(
    "%% Factura: total con descuento por volumen\n"
    "Lineas = #(#('Tornillos'; 120; 0,35); #('Tuercas'; 80; 0,20));\n"
    "Total = 0;\n"
    "i = 1;\n"
    "mientras {i <= LTamaño(Lineas)} haz {\n"
    "  l = Lineas[i];\n"
    "  Total = Total + l[2] * l[3];\n"
    "  i = i + 1\n"
    "};\n"
    "% el descuento se aplica\n"
    "  a partir de 50 euros %\n"
    "si Total >= 50 y no EsNada(Total) entonces {\n"
    "  Total = Total * 0,95\n"
    "};\n"
    "Mensaje(\"Total: \" + FormateaPrecio(Total; cierto));\n"
    "Total");

std::unique_ptr<TVlSynEdit> ShownEditor(const QString& text)
{
    auto editor = std::make_unique<TVlSynEdit>();
    editor->setWindowTitle(QStringLiteral("Editor de scripts"));
    PrepareScriptEditor(*editor);
    editor->resize(560, 300);
    editor->setPlainText(text);
    editor->show();
    // The editor is made active and focused, and pending events are processed, before any keys are
    // typed into it or popups opened over it.
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    QCoreApplication::processEvents();
    return editor;
}

void CaretToEnd(TVlSynEdit& editor)
{
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.setTextCursor(cursor);
}

// The editor and the popups open on it, painted where they stand, as one
// picture.
std::unique_ptr<QWidget> Composite(std::unique_ptr<TVlSynEdit> editor, const QList<QWidget*>& popups)
{
    // Three passes let pending layout and paint events settle before anything is grabbed.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Popup positions are taken as global, so they are turned into offsets from the editor's
    // corner. The area grows to cover each popup, even left of or above the editor.
    const QPoint origin = editor->mapToGlobal(QPoint(0, 0));
    QRect area(QPoint(0, 0), editor->size());
    for (const QWidget* popup : popups)
        area |= QRect(popup->pos() - origin, popup->size());
    QPixmap picture(area.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // Drawing at minus the area's corner puts that corner at the pixmap's origin. For example, a
    // popup 10 pixels above the editor gives an area top of -10, and the editor is drawn at y 10.
    painter.drawPixmap(-area.topLeft(), editor->grab());
    for (QWidget* popup : popups)
        painter.drawPixmap(popup->pos() - origin - area.topLeft(), popup->grab());
    painter.end();
    // The popups are hidden only after being grabbed, so the returned label stands in for them.
    for (QWidget* popup : popups)
        popup->hide();
    auto label = std::make_unique<QLabel>();
    label->setWindowTitle(editor->windowTitle());
    label->setPixmap(picture);
    // adjustSize would keep a window within two thirds of the screen.
    label->resize(picture.size());
    return label;
}

} // namespace

std::unique_ptr<QWidget> CreateVlguiEditorSample()
{
    auto form = std::make_unique<TFormScript>();
    form->SetScript(QStringLiteral("a = 2;\r\nmientras {a < 100} haz {\r\n  a = a * Doble\r\n};\r\na"),
                    QStringLiteral("prueba.vl"));
    form->show();
    form->Run();
    return form;
}

std::unique_ptr<QWidget> CreateScriptEditorSample()
{
    std::unique_ptr<TVlSynEdit> editor = ShownEditor(kSample);
    editor->SetCaretXY(TTextPoint{6, 11});
    return editor;
}

std::unique_ptr<QWidget> CreateScriptCompletionSample()
{
    // The text stops just before the loop body's first line, so the caret ends inside the open
    // loop braces.
    std::unique_ptr<TVlSynEdit> editor = ShownEditor(kSample.left(kSample.indexOf(QStringLiteral("  l = "))));
    CaretToEnd(*editor);
    QTest::keyClicks(editor.get(), QStringLiteral("t = Tx"));
    // Ctrl+Space opens the completion list, and the extra letter is typed into the list's popup
    // itself.
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView* list = editor->findChild<TScriptCompletion*>()->Completer().popup();
    QTest::keyClicks(list, QStringLiteral("r"));
    // The list lays its rows out on a timer of its own.
    if (!QTest::qWaitFor([list] { return list->indexAt(QPoint(4, 4)).isValid(); }))
        qWarning("the completion list shows no rows");
    return Composite(std::move(editor), {list});
}

std::unique_ptr<QWidget> CreateScriptHintSample()
{
    // The text stops before the Mensaje line, and the typed call leaves an argument list open
    // after two arguments before the hint is opened directly.
    std::unique_ptr<TVlSynEdit> editor = ShownEditor(kSample.left(kSample.indexOf(QStringLiteral("Mensaje"))));
    CaretToEnd(*editor);
    QTest::keyClicks(editor.get(), QStringLiteral("Mensaje(FormateaPrecio(Total; cierto; "));
    auto* hint = editor->findChild<TEvalParamsCompletionProposal*>();
    hint->Execute();
    return Composite(std::move(editor), {hint});
}

std::unique_ptr<QWidget> CreateScriptMenuSample()
{
    std::unique_ptr<TVlSynEdit> editor = ShownEditor(kSample);
    QTextCursor cursor = editor->textCursor();
    // Selects from the start of the `Total = 0` line to the end of that line.
    cursor.setPosition(kSample.indexOf(QStringLiteral("Total = 0")));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    TExtPopupMenu* menu = TVlDataModuleSynEdit::Instance().PopupSynEdit();
    // The shared popup menu of the data module is opened at 120,40 within the editor, with its
    // Copiar item made the active one.
    menu->Popup(editor.get(), editor->mapToGlobal(QPoint(120, 40)));
    menu->setActiveAction(TVlDataModuleSynEdit::Instance().Item(miCopiar));
    return Composite(std::move(editor), {menu});
}
