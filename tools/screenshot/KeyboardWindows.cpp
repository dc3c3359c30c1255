/*
 * Builds on-screen keyboard samples, each a form with a line edit at the top and, below it, a
 * TKeyboard linked to that edit, set to one mode and size. KeyboardForm creates both under a
 * loading scope, calls the keyboard's Loaded after that scope ends, shows the form and only then
 * runs prepare. ClickRole presses whichever key has a given role in the keyboard's current mode;
 * that is how the shift, caps and Alt Gr samples show a pressed state.
 */
#include "tools/screenshot/KeyboardWindows.h"

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"
#include "keyboard/control/Keyboard.h"

#include <QLineEdit>

namespace {

// A form holding a line edit and, below it, a keyboard of `size` linked to
// it; `prepare` sets the keyboard up once the form is built.
std::unique_ptr<QWidget> KeyboardForm(const char* title, TKbMode mode, QSize size,
                                      const std::function<void(TKeyboard&)>& prepare = {})
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QString::fromUtf8(title));
    // The extra 32 pixels hold the 24-pixel edit at y 4 plus a gap, so a 692 by 300 keyboard gives
    // a 692 by 332 form.
    form->resize(size.width(), size.height() + 32);
    TKeyboard* keyboard = nullptr;
    {
        TFormLoading loading(form.get());
        auto* edit = new QLineEdit(form.get());
        // The edit is inset 4 pixels on each side of the keyboard's width.
        edit->setGeometry(4, 4, size.width() - 8, 24);
        edit->setText(QStringLiteral("Teclado en pantalla"));
        keyboard = new TKeyboard(form.get());
        keyboard->setGeometry(0, 32, size.width(), size.height());
        keyboard->SetKeyboardMode(mode);
        keyboard->SetLinkedControl(edit);
    }
    keyboard->Loaded();
    // Keys click only while they can be seen.
    form->show();
    if (prepare)
        prepare(*keyboard);
    return form;
}

void ClickRole(TKeyboard& keyboard, TKeyRole role)
{
    // FindKeyWithRole returns an index into Keys() for the given mode, and it is cast to size_t
    // for the subscript.
    keyboard.Keys()[std::size_t(FindKeyWithRole(keyboard.KeyboardMode(), role))]->Click();
}

// Shared by the alphanumeric samples; the calculator, numeric and touch samples pass their own
// sizes.
constexpr QSize kWindowSize(692, 300);

} // namespace

std::unique_ptr<QWidget> CreateKeyboardAlphaNumericSample()
{
    return KeyboardForm("Teclado alfanumérico", kbmAlphaNumeric, kWindowSize);
}

std::unique_ptr<QWidget> CreateKeyboardFunctionSample()
{
    return KeyboardForm("Teclado con teclas de función", kbmAlphaNumericFunction, kWindowSize);
}

std::unique_ptr<QWidget> CreateKeyboardCalculatorSample()
{
    return KeyboardForm("Calculadora", kbmCalculator, QSize(240, 300));
}

std::unique_ptr<QWidget> CreateKeyboardNumericSample()
{
    return KeyboardForm("Teclado numérico", kbmNumeric, QSize(180, 240));
}

std::unique_ptr<QWidget> CreateKeyboardShiftSample()
{
    return KeyboardForm("Teclado: Mayúsculas para una tecla", kbmAlphaNumericFunction, kWindowSize,
                        [](TKeyboard& keyboard) { ClickRole(keyboard, krLeftShift); });
}

std::unique_ptr<QWidget> CreateKeyboardCapsSample()
{
    return KeyboardForm("Teclado: Bloq Mayús en color y negrita", kbmAlphaNumeric, kWindowSize,
                        [](TKeyboard& keyboard) {
                            keyboard.SetHighlightColor(QColor(0, 0, 160));
                            keyboard.SetOptions(BoldShiftIndicator);
                            ClickRole(keyboard, krCaps);
                        });
}

std::unique_ptr<QWidget> CreateKeyboardAltGrSample()
{
    return KeyboardForm("Teclado: Alt Gr", kbmAlphaNumeric, kWindowSize,
                        [](TKeyboard& keyboard) { ClickRole(keyboard, krAltGr); });
}

std::unique_ptr<QWidget> CreateKeyboardFlatSample()
{
    return KeyboardForm("Teclado: teclas planas, sin Tab, Intro inactiva", kbmAlphaNumeric, kWindowSize,
                        [](TKeyboard& keyboard) {
                            keyboard.SetFlatKeys(false);
                            // The first option is wrapped in TOptionItems so that the two combine
                            // into that type.
                            keyboard.SetOptions(TOptionItems(HideTab) | DisableEnter);
                        });
}

std::unique_ptr<QWidget> CreateKeyboardTouchSample()
{
    return KeyboardForm("Teclado táctil", kbmAlphaNumericFunction, QSize(1280, 420));
}
