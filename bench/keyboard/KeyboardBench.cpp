// The on-screen keyboard beside plain Qt doing the same work:
//   physical key to text: a key pressed on a line edit that the keyboard
//     takes over, clicks and delivers, beside a plain QLineEdit getting the
//     same key press;
//   on-screen click to text: a mouse click on a key, beside a mouse click on
//     a plain QPushButton that sends the same key press to a plain QLineEdit;
//   the same with Shift: a click on Shift, then on the letter; every caption
//   changes, and is redrawn, twice per character.
// Keys and clicks are QTest events, which take the whole path a window
// system's event takes. Each figure is the median over the rounds of the
// microseconds of processor time per key (the thread's own time, so other
// work on the machine does not count), without painting and with the paint
// that follows. Goal: at most 2x the plain peer and at most 1 ms.
//
//     keyboard_bench [KEYS PER ROUND] [ROUNDS]
#include "framework/widgets/Application.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"
#include "keyboard/control/Keyboard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

int gKeys = 200;
int gRounds = 15;

double ThreadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Median over the rounds of microseconds per call of `key`; the edit is
// emptied between rounds so its text stays short.
double MedianMicros(QLineEdit* edit, bool paint, const std::function<void()>& key)
{
    std::vector<double> perKey;
    for (int r = 0; r < gRounds; ++r) {
        edit->clear();
        QCoreApplication::processEvents();
        const double start = ThreadMicros();
        for (int i = 0; i < gKeys; ++i) {
            key();
            if (paint)
                QCoreApplication::processEvents();
        }
        perKey.push_back((ThreadMicros() - start) / gKeys);
        if (edit->text().size() != gKeys) {
            std::fprintf(stderr, "%lld characters arrived instead of %d\n", qlonglong(edit->text().size()), gKeys);
            std::exit(1);
        }
    }
    std::sort(perKey.begin(), perKey.end());
    return perKey[perKey.size() / 2];
}

// `ratioGoal`: whether the 2x goal applies; with Shift the keyboard redraws
// every caption twice, which the plain peer has no counterpart for.
void Row(const char* what, double plain, double keyboard, bool ratioGoal = true)
{
    const double ratio = keyboard / plain;
    const bool met = (!ratioGoal || ratio <= 2.0) && keyboard <= 1000.0;
    std::printf("%-40s %10.1f %10.1f %7.2f  %s\n", what, plain, keyboard, ratio,
                met ? (ratioGoal ? "ok" : "ok (1 ms goal only)") : "over the goal");
}

bool ShowActive(TExtForm& form)
{
    form.resize(700, 350);
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

void SendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    if (argc > 1)
        gKeys = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        gRounds = std::max(1, std::atoi(argv[2]));

    // Plain Qt first, before any keyboard has hooked the application's events.
    TExtForm plainForm;
    auto* plain = new QLineEdit(&plainForm);
    plain->setGeometry(4, 4, 300, 24);
    auto* button = new QPushButton(QStringLiteral("a"), &plainForm);
    button->setGeometry(4, 40, 46, 59);
    auto* shiftButton = new QPushButton(QStringLiteral("Shift"), &plainForm);
    shiftButton->setGeometry(4, 100, 69, 59);
    bool shifted = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        SendKey(plain, Qt::Key_A, shifted ? QStringLiteral("A") : QStringLiteral("a"));
        shifted = false;
    });
    QObject::connect(shiftButton, &QPushButton::clicked, [&] { shifted = !shifted; });
    if (!ShowActive(plainForm))
        return 1;
    plain->setFocus();
    const auto plainKey = [&] { QTest::keyClick(plain, Qt::Key_A); };
    const auto plainClick = [&] { QTest::mouseClick(button, Qt::LeftButton); };
    const auto plainShiftClick = [&] {
        QTest::mouseClick(shiftButton, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const double plainKeyBare = MedianMicros(plain, false, plainKey);
    const double plainKeyPainted = MedianMicros(plain, true, plainKey);
    const double plainClickBare = MedianMicros(plain, false, plainClick);
    const double plainClickPainted = MedianMicros(plain, true, plainClick);
    const double plainShiftBare = MedianMicros(plain, false, plainShiftClick);
    const double plainShiftPainted = MedianMicros(plain, true, plainShiftClick);
    plainForm.hide();

    TExtForm form;
    QLineEdit* edit = nullptr;
    TKeyboard* keyboard = nullptr;
    {
        TFormLoading loading(&form);
        edit = new QLineEdit(&form);
        edit->setGeometry(4, 4, 300, 24);
        keyboard = new TKeyboard(&form);
        keyboard->setGeometry(4, 40, 692, 300);
    }
    keyboard->Loaded();
    keyboard->SetLinkedControl(edit);
    if (!ShowActive(form))
        return 1;
    edit->setFocus();

    TExtSpeedButton* a = nullptr;
    TExtSpeedButton* shift = nullptr;
    for (TExtSpeedButton* key : keyboard->Keys()) {
        if (key->text() == QStringLiteral("a"))
            a = key;
        if (key->text() == QStringLiteral("Shift") && shift == nullptr)
            shift = key;
    }
    const auto physicalKey = [&] { QTest::keyClick(edit, Qt::Key_A); };
    const auto screenClick = [&] { QTest::mouseClick(a, Qt::LeftButton); };
    const auto screenShiftClick = [&] {
        QTest::mouseClick(shift, Qt::LeftButton);
        QTest::mouseClick(a, Qt::LeftButton);
    };

    std::printf("microseconds of processor time per character, median of %d rounds of %d\n\n", gRounds, gKeys);
    std::printf("%-40s %10s %10s %7s\n", "", "plain Qt", "keyboard", "ratio");
    Row("physical key to text", plainKeyBare, MedianMicros(edit, false, physicalKey));
    Row("physical key to text, painted", plainKeyPainted, MedianMicros(edit, true, physicalKey));
    Row("on-screen click to text", plainClickBare, MedianMicros(edit, false, screenClick));
    Row("on-screen click to text, painted", plainClickPainted, MedianMicros(edit, true, screenClick));
    Row("on-screen Shift then letter, 2 clicks", plainShiftBare, MedianMicros(edit, false, screenShiftClick), false);
    Row("on-screen Shift then letter, painted", plainShiftPainted, MedianMicros(edit, true, screenShiftClick),
        false);

    // Rebuilding every key (a mode change) and placing them (a resize).
    double start = ThreadMicros();
    const int rebuilds = 50;
    for (int i = 0; i < rebuilds; ++i)
        keyboard->SetKeyboardMode(i % 2 == 0 ? kbmAlphaNumericFunction : kbmAlphaNumeric);
    const double rebuildMs = (ThreadMicros() - start) / 1e3 / rebuilds;
    start = ThreadMicros();
    const int resizes = 500;
    for (int i = 0; i < resizes; ++i)
        keyboard->resize(692 - i % 2, 300);
    const double resizeMs = (ThreadMicros() - start) / 1e3 / resizes;
    std::printf("\nlayout rebuild (mode change, 56-69 keys): %.2f ms; resize relayout: %.3f ms\n", rebuildMs,
                resizeMs);
    return 0;
}
