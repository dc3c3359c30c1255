/*
 * Tests the button wrappers in four groups. The first is the click rules of TExtSpeedButton,
 * whether from Click() or the mouse, with and without a focus control. The second is how its
 * shapes are painted and hit-tested, with glyphs and paint callbacks. The third is the TExtButton
 * defaults, and the last is the repeat timer of TExtTimerButton. Each group builds a shown window
 * in a small host struct before it acts. The click cases are parameterised: each one arranges the
 * host, clicks, and counts handler calls. The timer tests send timer events straight to the repeat
 * timer instead of waiting for its interval to elapse.
 */
#include "framework/widgets/ExtButt.h"

#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtForm.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An edit that takes the focus back whenever it loses it, as a control that
// rejects its contents does.
class TRefusingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler runs first so that the edit's own focus-out handling completes. Taking the
    // focus back afterwards makes any attempt to move the focus away fail.
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        setFocus();
    }
};

// Four controls are stacked in one active window. Activation is needed so that setFocus and
// hasFocus reflect the real focus, and the constructor's EXPECT reports it if activation fails.
struct TClickHost {
    TExtForm form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* target = new QLineEdit(&form);
    TRefusingEdit* refusing = new TRefusingEdit(&form);
    TExtSpeedButton* button = new TExtSpeedButton(&form);
    int clicks = 0;

    TClickHost()
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(target);
        layout->addWidget(refusing);
        layout->addWidget(button);
        button->SetOnClick([this](QObject*) { ++clicks; });
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

// name is also the gtest test-name suffix, so it must be made of letters, digits and underscores.
// clicks is the number of handler calls expected after one Click().
struct TClickCase {
    std::string name;
    std::function<void(TClickHost&)> arrange;
    int clicks;
};

const std::vector<TClickCase>& ClickCases()
{
    // The cases are built once in a function-local static and handed to ValuesIn at instantiation.
    static const std::vector<TClickCase> cases = {
        {"WithoutFocusControlClicks", [](TClickHost&) {}, 1},
        {"HiddenFocusControlIsSkipped",
         [](TClickHost& h) {
             // A hidden or disabled focus control is skipped, and the click still reaches the
             // handler.
             h.target->hide();
             h.button->SetFocusControl(h.target);
         },
         1},
        {"DisabledFocusControlIsSkipped",
         [](TClickHost& h) {
             h.target->setEnabled(false);
             h.button->SetFocusControl(h.target);
         },
         1},
        {"FocusControlTakesFocusAndClicks",
         [](TClickHost& h) {
             h.first->setFocus();
             h.button->SetFocusControl(h.target);
         },
         1},
        {"FocusKeptByAnotherControlDropsClick",
         [](TClickHost& h) {
             // The refusing edit keeps the focus, so moving it to target fails and the click is
             // dropped.
             h.refusing->setFocus();
             h.button->SetFocusControl(h.target);
         },
         0},
        {"DisabledButtonDoesNotClick", [](TClickHost& h) { h.button->setEnabled(false); }, 0},
        {"HiddenButtonDoesNotClick", [](TClickHost& h) { h.button->hide(); }, 0},
        {"DisabledParentStopsClick", [](TClickHost& h) { h.form.setEnabled(false); }, 0},
    };
    return cases;
}

class SpeedButtonClick : public testing::TestWithParam<TClickCase> {};

TEST_P(SpeedButtonClick, FollowsFocusAndVisibilityRules)
{
    TClickHost host;
    GetParam().arrange(host);
    host.button->Click();
    EXPECT_EQ(host.clicks, GetParam().clicks);
    // Only this case checks where the focus went: a successful click leaves it on the focus
    // control.
    if (GetParam().name == "FocusControlTakesFocusAndClicks") {
        EXPECT_TRUE(host.target->hasFocus());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedButtonClick, testing::ValuesIn(ClickCases()),
                         [](const testing::TestParamInfo<TClickCase>& info) { return info.param.name; });

// With the refusing edit focused, a mouse click is dropped whichever edit is the focus control.
// Only clearing the focus control lets the third click through.
TEST(ExtSpeedButton, MouseClickGoesThroughTheSameRules)
{
    TClickHost host;
    host.refusing->setFocus();
    host.button->SetFocusControl(host.target);
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 0);
    host.button->SetFocusControl(host.first);
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 0);
    host.button->SetFocusControl(nullptr);
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 1);
}

// With no focus control, a mouse click runs the handler without taking the focus from the edit.
TEST(ExtSpeedButton, ClickingLeavesTheFocusWhereItWas)
{
    TClickHost host;
    host.first->setFocus();
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 1);
    EXPECT_TRUE(host.first->hasFocus());
}

TEST(ExtSpeedButton, DestroyedFocusControlIsCleared)
{
    TExtSpeedButton button;
    auto* edit = new QLineEdit;
    button.SetFocusControl(edit);
    delete edit;
    // Deleting the edit must reset the button's link to null rather than leave a dangling pointer.
    EXPECT_EQ(button.FocusControl(), nullptr);
}

// links counts calls to SetEditButton, so the test can see how often the button linked itself.
class THostEdit : public QLineEdit, public TEditButtonHost {
public:
    TExtSpeedButton* EditButton() const override { return button_; }
    void SetEditButton(TExtSpeedButton* button) override
    {
        ++links;
        button_ = button;
    }
    int links = 0;

private:
    TExtSpeedButton* button_ = nullptr;
};

TEST(ExtSpeedButton, FocusControlBecomesEditsButtonOnce)
{
    THostEdit edit;
    TExtSpeedButton button;
    button.SetFocusControl(&edit);
    EXPECT_EQ(edit.EditButton(), &button);
    button.SetFocusControl(nullptr);
    button.SetFocusControl(&edit);
    // Clearing the focus control and setting the same edit again does not link a second time.
    EXPECT_EQ(edit.links, 1);
}

TEST(ExtSpeedButton, DefaultsAndIgnoredValues)
{
    TExtSpeedButton button;
    EXPECT_EQ(button.size(), QSize(80, 27));
    EXPECT_TRUE(button.Flat());
    EXPECT_EQ(button.StyleButton(), sbLinealRectangular);
    EXPECT_EQ(button.Posiciones(), 1);
    // Zero and negative counts are ignored and the last positive value is kept, so three calls
    // leave 3.
    button.SetPosiciones(3);
    button.SetPosiciones(0);
    button.SetPosiciones(-1);
    EXPECT_EQ(button.Posiciones(), 3);
}

TEST(ExtSpeedButton, StyleButtonSetsShape)
{
    TExtSpeedButton button;
    // sbVentana and sbLinealRectangular both map to bsRect.
    const std::pair<TEditStyleButton, TButtonShape> mapping[] = {
        {sbTrapecio, bsTrapezoid}, {sbVentana, bsRect}, {sbLinealCircular, bsEllipse}, {sbLinealRectangular, bsRect}};
    for (const auto& [style, shape] : mapping) {
        button.SetStyleButton(style);
        EXPECT_EQ(button.Shape(), shape) << style;
    }
}

// A magenta window holding a speed button with a green face.
struct TPaintHost {
    // The magenta background tells unpainted pixels apart from the green face.
    QWidget host;
    TExtSpeedButton* button = new TExtSpeedButton(&host);

    explicit TPaintHost(QSize size)
    {
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Qt::magenta);
        pal.setColor(QPalette::Button, Qt::green);
        host.setPalette(pal);
        host.resize(size);
        host.show();
    }
};

// The corner of a rectangle is the button face; the corner of an ellipse,
// trapezoid or triangle is left unpainted.
TEST(ExtSpeedButton, ShapesArePaintedAndHitTested)
{
    // The button keeps its default 80 x 27 size at the origin, so (4, 3) and the click point (3,
    // 2) lie near its top-left corner and (40, 20) near its centre.
    TPaintHost paint(QSize(100, 40));
    QWidget& host = paint.host;
    TExtSpeedButton* button = paint.button;
    int clicks = 0;
    button->SetOnClick([&](QObject*) { ++clicks; });
    const std::pair<TButtonShape, bool> cases[] = {
        {bsRect, true}, {bsEllipse, false}, {bsTrapezoid, false}, {bsTriangle, false}};
    for (const auto& [shape, cornerPainted] : cases) {
        button->SetShape(shape);
        const QImage image = host.grab().toImage();
        EXPECT_EQ(image.pixelColor(4, 3) != QColor(Qt::magenta), cornerPainted) << shape;
        EXPECT_EQ(image.pixelColor(40, 20), QColor(Qt::green)) << shape;
        const int before = clicks;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 2));
        // A click at the corner counts only where the corner is painted, so the hit area follows
        // the painted shape.
        EXPECT_EQ(clicks - before, cornerPainted ? 1 : 0) << shape;
    }
}

// A triangle pointing up leaves its top corners unpainted and covers its
// bottom ones; pointing down, the other way round. A rounded rectangle leaves
// only its corners.
TEST(ExtSpeedButton, RoundRectAndTriangleOrientations)
{
    TPaintHost paint(QSize(40, 40));
    QWidget& host = paint.host;
    TExtSpeedButton* button = paint.button;
    // The button covers the whole host, so (1, 1) is its top-left corner and (1, 38) its
    // bottom-left one.
    button->setGeometry(0, 0, 40, 40);
    const struct {
        const char* name;
        TButtonShape shape;
        TButtonOrientation orientation;
        bool topCorner;
        bool bottomCorner;
    } cases[] = {
        {"triangle up", bsTriangle, soUp, false, true},
        {"triangle down", bsTriangle, soDown, true, false},
        {"trapezoid down", bsTrapezoid, soDown, true, false},
        {"round rectangle", bsRoundRect, soUp, false, false},
    };
    for (const auto& c : cases) {
        button->SetShape(c.shape);
        button->SetOrientation(c.orientation);
        const QImage image = host.grab().toImage();
        EXPECT_EQ(image.pixelColor(1, 1) != QColor(Qt::magenta), c.topCorner) << c.name;
        EXPECT_EQ(image.pixelColor(1, 38) != QColor(Qt::magenta), c.bottomCorner) << c.name;
        EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::green)) << c.name;
        int clicks = 0;
        // Setting a new handler replaces the previous case's handler, and clicks starts again from
        // 0.
        button->SetOnClick([&](QObject*) { ++clicks; });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 38));
        // Example: triangle up paints only its bottom corner, so two clicks give 0 + 1 = 1.
        EXPECT_EQ(clicks, int(c.topCorner) + int(c.bottomCorner)) << c.name;
    }
}

TEST(ExtSpeedButton, ShadeStyleIsTheFlatProperty)
{
    // ShadeStyle and Flat are inverse views of one setting: fbsFlat clears Flat, and Flat true
    // gives fbsNormal.
    TExtSpeedButton button;
    EXPECT_TRUE(button.Flat());
    EXPECT_EQ(button.ShadeStyle(), fbsNormal);
    button.SetShadeStyle(fbsFlat);
    EXPECT_FALSE(button.Flat());
    button.SetFlat(true);
    EXPECT_EQ(button.ShadeStyle(), fbsNormal);
}

// A glyph strip drawn at twice the pixel density paints its first image at
// its logical size, in the middle of the face.
TEST(ExtSpeedButton, DoubleDensityGlyphPaintsAtLogicalSize)
{
    // The strip's left half is red and its right half blue. At a pixel ratio of 2, each of the two
    // images is 16 x 16 logical pixels.
    QImage strip(64, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::red);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            strip.setPixelColor(x, y, Qt::blue);
    QPixmap glyph = QPixmap::fromImage(strip);
    glyph.setDevicePixelRatio(2);
    TExtSpeedButton button;
    button.resize(40, 40);
    button.SetGlyph(glyph);
    button.SetNumGlyphs(2);
    const QImage image = button.grab().toImage();
    // Face (3, 3, 34, 34): the 16 x 16 image starts at 3 + 9 = 12.
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::red));
    // Pixels 12 to 12 + 15 = 27 are red. The checks at 28 and 11 fall just outside the image.
    EXPECT_EQ(image.pixelColor(27, 27), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(28, 28), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(11, 11), QColor(Qt::red));
    // When the button is disabled it draws the second image, which is blue.
    button.setEnabled(false);
    EXPECT_EQ(button.grab().toImage().pixelColor(20, 20), QColor(Qt::blue)) << "the second image when disabled";
}

TEST(ExtSpeedButton, OnPaintFollowsEachPaint)
{
    TExtSpeedButton button;
    int paints = 0;
    button.SetOnPaint([&](QObject* sender) {
        EXPECT_EQ(sender, &button);
        ++paints;
    });
    // Each grab paints once, and the callback gets the button as its sender each time.
    button.grab();
    button.grab();
    EXPECT_EQ(paints, 2);
}

TEST(ExtButton, NewButtonSizeAndNoDefaultLook)
{
    TExtButton button;
    EXPECT_EQ(button.size(), QSize(80, 27));
    EXPECT_FALSE(button.autoDefault());
    EXPECT_FALSE(button.isDefault());
    // SetDefault(true) leaves isDefault false, so the button never takes the default-button look.
    button.SetDefault(true);
    EXPECT_FALSE(button.isDefault());
    TExtBitBtn bitBtn;
    EXPECT_EQ(bitBtn.size(), QSize(80, 27));
    EXPECT_EQ(bitBtn.Spacing(), 4);
}

TEST(ExtButton, DoubleClickGivesTwoClicks)
{
    TExtButton button;
    int clicks = 0;
    button.SetOnClick([&](QObject*) { ++clicks; });
    button.show();
    // Through the window, as the platform delivers it: press, release, press
    // (turned into a double click by Qt), release.
    QTest::mouseDClick(button.windowHandle(), Qt::LeftButton, {}, button.rect().center());
    // The press that Qt turns into a double click still counts as a second click.
    EXPECT_EQ(clicks, 2);
}

// Fires the repeat timer once, as its interval elapsing would.
void FireTimer(QTimer* timer)
{
    QTimerEvent tick(timer->timerId());
    // QTimer emits timeout when it receives a timer event carrying its own id, so this runs one
    // repeat at once.
    QCoreApplication::sendEvent(timer, &tick);
}

struct TRepeatHost {
    QWidget window;
    TExtTimerButton* button = new TExtTimerButton(&window);
    int clicks = 0;

    TRepeatHost()
    {
        // tbAllowTimer turns on repeating. Showing the window lets QTest mouse events reach the
        // button.
        button->SetOptions(tbAllowTimer);
        button->SetOnClick([this](QObject*) { ++clicks; });
        window.show();
    }
};

TEST(ExtTimerButton, RepeatsFirstAfter400ThenEvery100AndClicksOnRelease)
{
    TRepeatHost host;
    // The timer is created only on the first press.
    EXPECT_EQ(host.button->RepeatTimer(), nullptr);
    QTest::mousePress(host.button, Qt::LeftButton);
    QTimer* timer = host.button->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 400);
    EXPECT_EQ(host.clicks, 0);
    FireTimer(timer);
    EXPECT_EQ(host.clicks, 1);
    // The first tick clicks and shortens the interval from 400 to 100.
    EXPECT_EQ(timer->interval(), 100);
    FireTimer(timer);
    FireTimer(timer);
    EXPECT_EQ(host.clicks, 3);
    QTest::mouseRelease(host.button, Qt::LeftButton);
    // The release adds a final click, making 4, and stops the timer.
    EXPECT_EQ(host.clicks, 4);
    EXPECT_FALSE(timer->isActive());

    QTest::mousePress(host.button, Qt::LeftButton);
    // A second press reuses the same timer and sets its interval back to 400.
    EXPECT_EQ(timer, host.button->RepeatTimer());
    EXPECT_EQ(timer->interval(), 400);
    QTest::mouseRelease(host.button, Qt::LeftButton);
}

TEST(ExtTimerButton, NoClickWhileNotDownButTimerKeepsRunning)
{
    TRepeatHost host;
    QTest::mousePress(host.button, Qt::LeftButton);
    // Making the button not down, as when the pointer leaves it, stops clicks but not the timer.
    host.button->setDown(false);
    FireTimer(host.button->RepeatTimer());
    EXPECT_EQ(host.clicks, 0);
    EXPECT_TRUE(host.button->RepeatTimer()->isActive());
    host.button->setDown(true);
    FireTimer(host.button->RepeatTimer());
    EXPECT_EQ(host.clicks, 1);
    QTest::mouseRelease(host.button, Qt::LeftButton);
}

TEST(ExtTimerButton, ButtonDisabledByItsClickIsReleased)
{
    TRepeatHost host;
    // The second click disables the button. The test expects the button to be released and the
    // timer stopped.
    host.button->SetOnClick([&](QObject*) {
        if (++host.clicks == 2)
            host.button->setEnabled(false);
    });
    QTest::mousePress(host.button, Qt::LeftButton);
    FireTimer(host.button->RepeatTimer());
    EXPECT_TRUE(host.button->isDown());
    FireTimer(host.button->RepeatTimer());
    EXPECT_EQ(host.clicks, 2);
    EXPECT_FALSE(host.button->isDown());
    EXPECT_FALSE(host.button->RepeatTimer()->isActive());
}

TEST(ExtTimerButton, ErrorInRepeatedClickStopsTimerAndReachesErrorBox)
{
    TRepeatHost host;
    host.button->SetOnClick([](QObject*) { RaiseVlException(QStringLiteral("Fin de la tabla")); });
    QTest::mousePress(host.button, Qt::LeftButton);
    // The answerer is created after the press so that it only records the box raised by the
    // failing tick. The expected text ends with a full stop that the raised message does not have.
    TMessageBoxAnswerer answerer;
    FireTimer(host.button->RepeatTimer());
    EXPECT_FALSE(host.button->RepeatTimer()->isActive());
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("Fin de la tabla.")});
}

TEST(ExtTimerButton, WithoutRepeatOptionNoTimer)
{
    TRepeatHost host;
    // Without tbAllowTimer no repeat timer is created, and the release gives exactly one click.
    host.button->SetOptions(tbFocusRect);
    QTest::mousePress(host.button, Qt::LeftButton);
    EXPECT_EQ(host.button->RepeatTimer(), nullptr);
    QTest::mouseRelease(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 1);
}

} // namespace
