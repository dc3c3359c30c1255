/*
 * Tests TExtForm and its free helpers. Size limits use 0 or less to mean no limit on that side.
 * Maximising resizes the form to the work area and keeps the normal window state. FormMaximumSize
 * and FormMaximisedPosition are checked with fixed rectangles, apart from any screen. Modal tests
 * use WhenModal, which queues a zero-delay check that runs inside the event loop of ShowModal,
 * where it acts and ends the loop by closing the form or setting a result. The fixture-based tests
 * check how a background picture is drawn in each mode.
 */
#include "framework/widgets/ExtForm.h"

#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtButt.h"
#include "tests/common/TestSupport.h"

#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QRect WorkArea(const QWidget& form)
{
    // The available geometry is the screen area without reserved areas such as task bars.
    return form.screen()->availableGeometry();
}

TEST(ExtForm, WidthFixedByLimitsHeightFree)
{
    TExtForm form;
    // Equal width limits of 300 fix the width, and a height of 0 leaves the height free, so a
    // height of 5000 is kept.
    form.SetMinSize({300, 0});
    form.SetMaxSize({300, 0});
    form.show();
    form.resize(500, 200);
    EXPECT_EQ(form.size(), QSize(300, 200));
    form.resize(100, 50);
    EXPECT_EQ(form.size(), QSize(300, 50));
    form.resize(300, 5000);
    EXPECT_EQ(form.height(), 5000);
}

TEST(ExtForm, MaximisingHonoursWidthLimitAndKeepsNormalState)
{
    TExtForm form;
    form.SetMinSize({300, 0});
    form.SetMaxSize({300, 0});
    form.resize(300, 200);
    form.show();
    // showMaximized leaves the state normal. The frame spans the work area's full height from its
    // top while the width stays at the limit.
    form.showMaximized();
    const QRect area = WorkArea(form);
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(form.frameGeometry().width(), 300 + form.frameGeometry().width() - form.width());
    EXPECT_EQ(form.width(), 300);
    EXPECT_EQ(form.frameGeometry().height(), area.height());
    EXPECT_EQ(form.frameGeometry().top(), area.top());
}

TEST(ExtForm, MaximisingWithoutLimitsFillsWorkArea)
{
    TExtForm form;
    form.resize(200, 100);
    form.show();
    form.showMaximized();
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    // With no limits, the frame matches the work area exactly.
    EXPECT_EQ(form.frameGeometry(), WorkArea(form));
}

TEST(ExtForm, MinimumWinsOverSmallerMaximum)
{
    TExtForm form;
    form.SetMinSize({300, 200});
    form.SetMaxSize({250, 100});
    form.show();
    form.resize(1000, 1000);
    EXPECT_EQ(form.size(), QSize(300, 200));
    // The arguments are the work area, a size the test leaves at zero, the minimum and the
    // maximum. The minimum 300 x 200 wins over the smaller maximum.
    EXPECT_EQ(FormMaximumSize(QRect(0, 0, 1024, 768), QSize(0, 0), {300, 200}, {250, 100}), QSize(300, 200));
}

TEST(ExtForm, NoLimitIsNeverAZeroMaximum)
{
    TExtForm form;
    // Each side that is 0 or negative becomes QWIDGETSIZE_MAX, never a zero maximum.
    form.SetMaxSize({0, -5});
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form.SetMaxSize({400, 0});
    EXPECT_EQ(form.maximumSize(), QSize(400, QWIDGETSIZE_MAX));
}

// maxSize is the form's limit, normal its normal geometry, and maximised the size after
// maximising. expected is the top-left the helper should return.
struct TPositionCase {
    const char* name;
    QPoint maxSize;
    QRect normal;
    QSize maximised;
    QPoint expected;
};

TEST(ExtForm, MaximisedPosition)
{
    const QRect area(0, 0, 1024, 740);
    // In the first case the area is 1024 wide. Pushed right: a left of 900 with width 300 would
    // end past 1024, so x = 1024 - 300 = 724. Height limit: x goes to 0 and the top of 100 is
    // kept.
    const TPositionCase cases[] = {
        {"NoWidthLimitGoesLeft", {0, 0}, QRect(200, 100, 300, 200), {1024, 740}, {0, 0}},
        {"WidthLimitKeepsLeftEdge", {300, 0}, QRect(200, 100, 300, 200), {300, 740}, {200, 0}},
        {"WidthLimitNearLeftGoesLeft", {300, 0}, QRect(10, 100, 300, 200), {300, 740}, {0, 0}},
        {"WidthLimitPushedToFitRight", {300, 0}, QRect(900, 100, 300, 200), {300, 740}, {724, 0}},
        {"HeightLimitKeepsTop", {0, 300}, QRect(200, 100, 300, 200), {1024, 300}, {0, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormMaximisedPosition(area, c.maxSize, c.normal, c.maximised), c.expected) << c.name;
    // In an offset area the left edge of 250 is kept and the top becomes the area's top, 20.
    EXPECT_EQ(FormMaximisedPosition(QRect(50, 20, 1000, 700), {300, 0}, QRect(250, 120, 300, 200), {300, 700}),
              QPoint(250, 20));
}

TEST(ExtForm, MaximumSizeQuirkOfNegativeWorkAreaLeft)
{
    // With a left of -100 the expected width, 1024, is the area's right edge, not its width of
    // 1124. With a left of 100 it is the width 924 less the 10 passed in, and the height is 768
    // less 30.
    EXPECT_EQ(FormMaximumSize(QRect(-100, 0, 1124, 768), QSize(0, 0), {}, {}), QSize(1024, 768));
    EXPECT_EQ(FormMaximumSize(QRect(100, 0, 924, 768), {10, 30}, {}, {}), QSize(914, 738));
}

// Runs `check` once the form's modal loop is running.
void WhenModal(TExtForm& form, std::function<void()> check)
{
    // The form is the context object, so the check is dropped if the form is destroyed first. It
    // runs once the modal loop starts processing events.
    QTimer::singleShot(0, &form, [&form, check = std::move(check)] {
        EXPECT_TRUE(form.isModal());
        check();
    });
}

TEST(ExtForm, ModalShowingIsRememberedAndCloseBoxGivesCancel)
{
    TExtForm form;
    auto* edit = new QLineEdit(&form);
    EXPECT_FALSE(IsOnModalForm(edit));
    bool seen = false;
    WhenModal(form, [&] {
        seen = IsOnModalForm(edit);
        form.close();
    });
    // The close box ends the modal loop with mrCancel.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(seen);
    form.show();
    // After the modal run the form is remembered as modal-shown, even when it is later shown
    // modelessly. A null control, or a control on a plain widget, is not on a modal form.
    EXPECT_TRUE(IsOnModalForm(edit));
    EXPECT_TRUE(form.ModalShown());
    EXPECT_FALSE(IsOnModalForm(nullptr));
    QWidget plain;
    auto* other = new QLineEdit(&plain);
    EXPECT_FALSE(IsOnModalForm(other));
}

TEST(ExtForm, NonZeroModalResultCloses)
{
    TExtForm form;
    WhenModal(form, [&] {
        // mrNone leaves the form open. Any other result closes it, and ShowModal returns that
        // result.
        form.SetModalResult(mrNone);
        EXPECT_TRUE(form.isVisible());
        form.SetModalResult(mrYes);
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_FALSE(form.isVisible());
}

TEST(ExtForm, ModalResultOutsideModalLoopOnlyStores)
{
    TExtForm form;
    form.show();
    // Outside a modal loop the result is only stored, and the form stays visible.
    form.SetModalResult(mrOk);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST(ExtForm, ButtonModalResultClosesWithIt)
{
    TExtForm form;
    auto* details = new TExtButton(QStringLiteral("&Detalles >>"), &form);
    details->SetModalResult(mrRetry);
    bool clicked = false;
    details->SetOnClick([&](QObject*) { clicked = true; });
    // The button's click handler runs and the button's modal result ends the loop.
    WhenModal(form, [&] { QTest::mouseClick(details, Qt::LeftButton); });
    EXPECT_EQ(form.ShowModal(), mrRetry);
    EXPECT_TRUE(clicked);
}

TEST(ExtForm, ErrorInClickHandlerIsShownAndFormStaysOpen)
{
    TExtForm form;
    auto* aceptar = new TExtButton(QStringLiteral("Aceptar"), &form);
    aceptar->SetOnClick([](QObject*) { RaiseVlException(QStringLiteral("Debe seleccionar un técnico")); });
    // The answerer collects the error box text, which gets a trailing full stop. The form stays
    // open until the check sets mrCancel.
    TMessageBoxAnswerer answerer;
    WhenModal(form, [&] {
        QTest::mouseClick(aceptar, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        form.SetModalResult(mrCancel);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("Debe seleccionar un técnico.")});
}

TEST(ExtForm, EnterAndEscapeReachDefaultAndCancelButtons)
{
    TExtForm form;
    auto* edit = new QLineEdit(&form);
    auto* aceptar = new TExtButton(QStringLiteral("Aceptar"), &form);
    // The same form runs three modal loops. Return in the edit reaches the default button and
    // Escape reaches the cancel one. Return on the focused cancel button clicks that button
    // instead of the default one.
    aceptar->SetDefault(true);
    aceptar->SetModalResult(mrOk);
    auto* cancelar = new TExtButton(QStringLiteral("Cancelar"), &form);
    cancelar->SetCancel(true);
    cancelar->SetModalResult(mrCancel);
    cancelar->move(0, 40);
    WhenModal(form, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    WhenModal(form, [&] { QTest::keyClick(edit, Qt::Key_Escape); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    WhenModal(form, [&] {
        cancelar->setFocus();
        QTest::keyClick(cancelar, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(ExtForm, EscapeWithoutCancelButtonKeepsFormOpen)
{
    TExtForm form;
    auto* edit = new QLineEdit(&form);
    WhenModal(form, [&] {
        // With no cancel button, Escape does nothing, and the check has to end the loop itself.
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        form.SetModalResult(mrAbort);
    });
    EXPECT_EQ(form.ShowModal(), mrAbort);
}

TEST(ExtForm, FocusNextControlWalksTabStops)
{
    TExtForm form;
    auto* a = new QLineEdit(&form);
    auto* skipped = new QLineEdit(&form);
    // A ClickFocus edit and a hidden edit are not tab stops, so only a and b take part. Forward
    // from b wraps to a, and true steps backwards, so from a it wraps to b.
    skipped->setFocusPolicy(Qt::ClickFocus);
    auto* b = new QLineEdit(&form);
    auto* hidden = new QLineEdit(&form);
    hidden->hide();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    a->setFocus();
    FocusNextControl(&form, false);
    EXPECT_TRUE(b->hasFocus());
    FocusNextControl(&form, false);
    EXPECT_TRUE(a->hasFocus());
    FocusNextControl(&form, true);
    EXPECT_TRUE(b->hasFocus());
}

TEST(ExtForm, TouchModeIsStored)
{
    TExtForm form;
    EXPECT_FALSE(form.TouchMode());
    // SetTouchMode is expected to report success by returning true.
    EXPECT_TRUE(form.SetTouchMode(true));
    EXPECT_TRUE(form.TouchMode());
}

class BackgroundPicture : public testing::Test {
protected:
    // A 10 x 10 blue picture with a red bottom-left pixel and a yellow
    // top-left one.
    QString WritePicture()
    {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.setPixelColor(0, 9, Qt::red);
        image.setPixelColor(0, 0, Qt::yellow);
        // The file lives in the fixture's temporary directory, which is removed with the fixture.
        const QString path = dir_.filePath(QStringLiteral("fondo.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The picture is set last, after the size and the mode.
    void Prepare(TExtForm& form, QSize size, TTipoFondo mode)
    {
        form.resize(size);
        form.SetTipoFondo(mode);
        form.SetImagenFondo(WritePicture());
    }

    QImage Render(TExtForm& form) { return form.grab().toImage(); }

    QTemporaryDir dir_;
};

TEST_F(BackgroundPicture, NormalDrawsOnceCentredOverBottomLeftColour)
{
    TExtForm form;
    Prepare(form, {200, 100}, tfNormal);
    // The bottom-left pixel of the picture supplies the form's colour. The 10 x 10 picture centred
    // in 200 x 100 spans (95, 45) to (104, 54), and the rest is that colour.
    EXPECT_EQ(form.Color(), QColor(Qt::red));
    const QImage image = Render(form);
    EXPECT_EQ(image.pixelColor(95, 45), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(104, 54), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(94, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(105, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(BackgroundPicture, MissingFileKeepsPictureAndColour)
{
    TExtForm form;
    Prepare(form, {200, 100}, tfNormal);
    // A file that cannot be loaded changes the stored name but keeps the previous picture and
    // colour.
    form.SetImagenFondo(dir_.filePath(QStringLiteral("falta.png")));
    EXPECT_EQ(form.ImagenFondo(), dir_.filePath(QStringLiteral("falta.png")));
    EXPECT_EQ(form.Color(), QColor(Qt::red));
    EXPECT_EQ(Render(form).pixelColor(95, 45), QColor(Qt::yellow));
}

TEST_F(BackgroundPicture, MosaicTilesFromTheCorner)
{
    TExtForm form;
    form.resize(25, 25);
    // Picture first, then the mode: the mode's setter reloads it.
    form.SetImagenFondo(WritePicture());
    form.SetTipoFondo(tfMosaico);
    const QImage image = Render(form);
    for (const QPoint corner : {QPoint(0, 0), QPoint(10, 0), QPoint(20, 20)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::yellow)) << corner.x() << "," << corner.y();
    EXPECT_EQ(image.pixelColor(21, 21), QColor(Qt::blue));
}

TEST_F(BackgroundPicture, StretchCoversTheClientArea)
{
    TExtForm form;
    Prepare(form, {200, 100}, tfEstirar);
    const QImage image = Render(form);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(199, 0), QColor(Qt::blue));
    // At the stretched bottom-left only the red channel is required to be full.
    EXPECT_EQ(image.pixelColor(0, 99).red(), 255);
}

TEST_F(BackgroundPicture, NormalCentresAboveStatusBars)
{
    TExtForm form;
    auto* bar = new QStatusBar(&form);
    // The 20-pixel status bar leaves a height of 80, so the picture's top is (80 - 10) / 2 = 35.
    bar->setGeometry(0, 80, 200, 20);
    Prepare(form, {200, 100}, tfNormal);
    EXPECT_EQ(Render(form).pixelColor(95, 35), QColor(Qt::yellow));
}

TEST_F(BackgroundPicture, NoModeFillsWithColourOnly)
{
    TExtForm form;
    form.resize(200, 100);
    // With no mode set, the picture only supplies the colour and is not drawn.
    form.SetImagenFondo(WritePicture());
    const QImage image = Render(form);
    EXPECT_EQ(image.pixelColor(95, 45), QColor(Qt::red));
}

} // namespace
