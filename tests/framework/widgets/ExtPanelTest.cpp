/*
 * Checks the adjustable panel's layout rules through its public setters and through the geometry
 * it gives its children. A table of setter cases runs each action on a fresh panel and then its
 * checks, so every case starts from the default state. TButtonRow builds a two-button row inside a
 * TFormLoading scope and calls Loaded itself. The layout tests then read child geometry after
 * load, resize, hide and property changes. The last tests cover when a panel counts as still
 * loading and how bevels and border become contents margins.
 */
#include "framework/widgets/ExtPanel.h"

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/LoadPending.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One parameterised case: act changes a default panel and check reads it back. The name becomes
// the gtest case name, so it must be unique and made of letters, digits or underscores.
struct TSetterCase {
    std::string name;
    std::function<void(TExtPanelAjustable&)> act;
    std::function<void(const TExtPanelAjustable&)> check;
};

const std::vector<TSetterCase>& SetterCases()
{
    // Function-local static, so the table is built on first use and outlives test registration.
    static const std::vector<TSetterCase> cases = {
        {"NewPanelStartsHorizontalWithOneRow", [](TExtPanelAjustable&) {},
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.TipoOrientacion(), toHorizontal);
             EXPECT_EQ(p.NumFilas(), 1);
             EXPECT_EQ(p.NumColumnas(), 0);
             EXPECT_EQ(p.AjusteTipo(), taTotal);
             EXPECT_TRUE(p.AutoAjustar());
             EXPECT_TRUE(p.Caption().isEmpty());
         }},
        {"ColumnsSwitchToVerticalAndClearRows", [](TExtPanelAjustable& p) { p.SetNumColumnas(3); },
         [](const TExtPanelAjustable& p) {
             // Setting a column count turns the panel vertical and zeroes the rows, so only the
             // count along the current orientation is non-zero.
             EXPECT_EQ(p.TipoOrientacion(), toVertical);
             EXPECT_EQ(p.NumFilas(), 0);
             EXPECT_EQ(p.NumColumnas(), 3);
         }},
        {"ZeroRowsAfterColumnsKeepsColumns",
         [](TExtPanelAjustable& p) {
             p.SetNumColumnas(3);
             // Zero rows after columns leaves the panel vertical with its three columns.
             p.SetNumFilas(0);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.TipoOrientacion(), toVertical);
             EXPECT_EQ(p.NumColumnas(), 3);
         }},
        {"NegativeRowsBecomeZeroWithOneColumn", [](TExtPanelAjustable& p) { p.SetNumFilas(-2); },
         [](const TExtPanelAjustable& p) {
             // A negative row count is stored as zero, and with no rows the panel falls back to
             // one column and turns vertical.
             EXPECT_EQ(p.NumFilas(), 0);
             EXPECT_EQ(p.NumColumnas(), 1);
             EXPECT_EQ(p.TipoOrientacion(), toVertical);
         }},
        {"ZeroColumnsWithZeroRowsGivesOneRow",
         [](TExtPanelAjustable& p) {
             p.SetNumColumnas(2);
             p.SetNumColumnas(0);
         },
         [](const TExtPanelAjustable& p) {
             // Clearing the columns with no rows left restores the default single horizontal row.
             EXPECT_EQ(p.NumFilas(), 1);
             EXPECT_EQ(p.TipoOrientacion(), toHorizontal);
         }},
        {"OrientationSwitchCopiesLineCount",
         [](TExtPanelAjustable& p) {
             p.SetNumFilas(2);
             // Changing orientation carries the two rows over as two columns.
             p.SetTipoOrientacion(toVertical);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.TipoOrientacion(), toVertical);
             EXPECT_EQ(p.NumColumnas(), 2);
         }},
        {"PositivePixelsClearPercent",
         [](TExtPanelAjustable& p) {
             p.SetPorcentInterEspacioHor(4);
             // Pixel and percent spacing exclude each other, so a positive pixel value wipes the 4
             // percent set before it.
             p.SetPixelsInterEspacioHor(5);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.PixelsInterEspacioHor(), 5);
             EXPECT_EQ(p.PorcentInterEspacioHor(), 0);
         }},
        {"NegativePixelsStoreZeroAndKeepPercent",
         [](TExtPanelAjustable& p) {
             p.SetPorcentInterEspacioHor(4);
             // A negative pixel value is stored as zero and leaves the percent already set in
             // place.
             p.SetPixelsInterEspacioHor(-2);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.PixelsInterEspacioHor(), 0);
             EXPECT_EQ(p.PorcentInterEspacioHor(), 4);
         }},
        {"PositivePercentClearsPixels",
         [](TExtPanelAjustable& p) {
             p.SetPixelsEspacioMargenVer(9);
             p.SetPorcentEspacioMargenVer(10);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_EQ(p.PixelsEspacioMargenVer(), 0);
             EXPECT_EQ(p.PorcentEspacioMargenVer(), 10);
         }},
        {"CentringClearsWholeLineOption",
         [](TExtPanelAjustable& p) {
             p.SetLlenarFilaConBotonesEnteros(true);
             // Centring turns off filling a line with whole buttons.
             p.SetAjusteTipo(taCentra);
         },
         [](const TExtPanelAjustable& p) { EXPECT_FALSE(p.LlenarFilaConBotonesEnteros()); }},
        {"WholeLineOptionRefusedWhileCentring",
         [](TExtPanelAjustable& p) {
             // While centring, the whole-line option cannot be turned on.
             p.SetAjusteTipo(taCentraVertical);
             p.SetLlenarFilaConBotonesEnteros(true);
         },
         [](const TExtPanelAjustable& p) { EXPECT_FALSE(p.LlenarFilaConBotonesEnteros()); }},
        {"WholeLineOptionClearsSpanOption",
         [](TExtPanelAjustable& p) {
             // Filling with whole buttons and filling by button positions exclude each other, and
             // whichever is set last wins.
             p.SetLlenarSegunPosicionesDeBotones(true);
             p.SetLlenarFilaConBotonesEnteros(true);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_TRUE(p.LlenarFilaConBotonesEnteros());
             EXPECT_FALSE(p.LlenarSegunPosicionesDeBotones());
         }},
        {"SpanOptionClearsWholeLineOption",
         [](TExtPanelAjustable& p) {
             p.SetLlenarFilaConBotonesEnteros(true);
             p.SetLlenarSegunPosicionesDeBotones(true);
         },
         [](const TExtPanelAjustable& p) {
             EXPECT_FALSE(p.LlenarFilaConBotonesEnteros());
             EXPECT_TRUE(p.LlenarSegunPosicionesDeBotones());
         }},
    };
    return cases;
}

class PanelSetters : public testing::TestWithParam<TSetterCase> {};

TEST_P(PanelSetters, KeepInvariants)
{
    // A fresh default panel per case, so no case can leak state into another.
    TExtPanelAjustable panel;
    GetParam().act(panel);
    GetParam().check(panel);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelSetters, testing::ValuesIn(SetterCases()),
                         [](const testing::TestParamInfo<TSetterCase>& info) { return info.param.name; });

// The technician dialog's button row, built as a window's layout function
// builds it.
struct TButtonRow {
    // The raw pointers are never deleted here; the widgets are created with form and panel as
    // parents.
    TExtForm form;
    TExtPanelAjustable* panel;
    TExtButton* aceptar;
    TExtButton* cancelar;

    TButtonRow()
    {
        // Widgets created while this guard lives are not marked as pending load, so the first
        // layout happens at the explicit Loaded call rather than at first paint.
        TFormLoading loading(&form);
        panel = new TExtPanelAjustable(&form);
        panel->setGeometry(0, 0, 223, 36);
        panel->SetPorcentEspacioMargenHor(15);
        panel->SetPorcentEspacioMargenVer(15);
        panel->SetPorcentInterEspacioHor(4);
        aceptar = new TExtButton(QStringLiteral("Aceptar"), panel);
        cancelar = new TExtButton(QStringLiteral("Cancelar"), panel);
        panel->Loaded();
    }
};

TEST(ExtPanelAjustable, LoadedLaysOutTheButtonRow)
{
    TButtonRow row;
    EXPECT_FALSE(row.panel->LoadPending());
    // 15% of 223 is 33.45 and 4% is 8.92, truncated to 33 and 8. 15% of 36 gives 5, which leaves a
    // height of 26. The 223 - 66 - 8 = 149 pixels left are split 74 and 75, so cancelar starts at
    // 33 + 74 + 8 = 115.
    EXPECT_EQ(row.aceptar->geometry(), QRect(33, 5, 74, 26));
    EXPECT_EQ(row.cancelar->geometry(), QRect(115, 5, 75, 26));
}

TEST(ExtPanelAjustable, ResizeRunsALayoutPass)
{
    TButtonRow row;
    // Qt delivers the resize of a hidden widget only when it is shown.
    row.form.show();
    row.panel->resize(323, 36);
    // At width 323 the margin is 48 and the gap 12. The 323 - 96 - 12 = 215 pixels are split 107
    // and 108, so cancelar starts at 48 + 107 + 12 = 167.
    EXPECT_EQ(row.aceptar->geometry(), QRect(48, 5, 107, 26));
    EXPECT_EQ(row.cancelar->geometry(), QRect(167, 5, 108, 26));
}

TEST(ExtPanelAjustable, HidingAChildAndSettingAPropertyRelaysTheRest)
{
    TButtonRow row;
    row.aceptar->hide();
    // Setting the spacing to the value it already has still runs a pass. The hidden aceptar takes
    // no share, so cancelar gets all 157 pixels between the margins.
    row.panel->SetPorcentInterEspacioHor(4);
    EXPECT_EQ(row.cancelar->geometry(), QRect(33, 5, 157, 26));
}

TEST(ExtPanelAjustable, NoPassWhileAutoAjustarIsOff)
{
    TButtonRow row;
    row.form.show();
    row.panel->SetAutoAjustar(false);
    // With auto adjust off, the resize leaves the geometry from load untouched.
    row.panel->resize(323, 36);
    EXPECT_EQ(row.aceptar->geometry(), QRect(33, 5, 74, 26));
}

TEST(ExtPanelAjustable, SpanIsCutOnTheButton)
{
    TExtPanelAjustable panel;
    panel.resize(100, 60);
    panel.SetNumFilas(2);
    panel.SetLlenarSegunPosicionesDeBotones(true);
    auto* button = new TExtSpeedButton(&panel);
    // Three positions asked for in a two-row panel are cut back to two, and the button fills both
    // rows at full width.
    button->SetPosiciones(3);
    panel.Ajustar();
    EXPECT_EQ(button->Posiciones(), 2);
    EXPECT_EQ(button->geometry(), QRect(0, 0, 100, 60));
}

TEST(ExtPanelAjustable, WholeLineButtonGetsGlyphAboveCaption)
{
    TExtPanelAjustable panel;
    panel.resize(150, 60);
    panel.SetNumFilas(2);
    panel.SetLlenarFilaConBotonesEnteros(true);
    auto* first = new TExtSpeedButton(&panel);
    auto* whole = new TExtSpeedButton(&panel);
    whole->setText(QStringLiteral("Buscar"));
    QPixmap glyph(16, 16);
    glyph.fill(Qt::black);
    whole->SetGlyph(glyph);
    auto* blank = new TExtSpeedButton(&panel);
    blank->setText(QStringLiteral("   "));
    blank->SetGlyph(glyph);
    // Columns are 150 / 3 = 50 wide and rows 60 / 2 = 30 high. The button with a glyph and a real
    // caption takes both rows with its glyph on top. The whitespace-only caption does not qualify,
    // so that button keeps glyph-left at one row's height.
    panel.Ajustar();
    EXPECT_EQ(whole->Layout(), blGlyphTop);
    EXPECT_EQ(blank->Layout(), blGlyphLeft);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 50, 30));
    EXPECT_EQ(whole->geometry(), QRect(50, 0, 50, 60));
    EXPECT_EQ(blank->geometry(), QRect(100, 0, 50, 30));
}

class TCountingPanel : public TExtPanelAjustable {
public:
    using TExtPanelAjustable::TExtPanelAjustable;
    // Counts Loaded calls so the test can prove loading completes exactly once.
    void Loaded() override
    {
        ++loads;
        TExtPanelAjustable::Loaded();
    }
    int loads = 0;
};

TEST(LoadPending, PanelBuiltOutsideALayoutCompletesLoadingAtFirstPaint)
{
    TExtForm form;
    auto* panel = new TCountingPanel(&form);
    panel->setGeometry(0, 0, 223, 36);
    panel->SetAutoAjustar(false);
    panel->SetPorcentEspacioMargenHor(15);
    auto* button = new TExtButton(panel);
    panel->SetAutoAjustar(true);
    // This geometry is replaced when loading completes.
    button->setGeometry(1, 1, 10, 10);
    ASSERT_TRUE(panel->LoadPending());
    // grab paints the widget, which completes the pending load.
    panel->grab();
    EXPECT_FALSE(panel->LoadPending());
    EXPECT_EQ(panel->loads, 1);
    // The horizontal margin of 15% of 223 gives 33 and a width of 157. No vertical margin was set,
    // so the button spans the full 36.
    EXPECT_EQ(button->geometry(), QRect(33, 0, 157, 36));
    // A second paint does not load again.
    panel->grab();
    EXPECT_EQ(panel->loads, 1);
}

TEST(LoadPending, OwnerLoadingDecidesAtCreation)
{
    TExtForm form;
    auto* outside = new TExtPanel(&form);
    TExtPanel* inside = nullptr;
    TExtBevel* nested = nullptr;
    {
        // Only widgets created inside this scope, nested ones included, count as loaded by their
        // owner.
        TFormLoading loading(&form);
        inside = new TExtPanel(&form);
        nested = new TExtBevel(inside);
        EXPECT_FALSE(OutsideOwnerLoading(nested));
    }
    EXPECT_TRUE(outside->LoadPending());
    EXPECT_FALSE(inside->LoadPending());
    EXPECT_FALSE(nested->LoadPending());
    EXPECT_FALSE(IsFormLoading(&form));
    // A panel with no owner has no form loading it, so it stays pending.
    TExtPanel orphan;
    EXPECT_TRUE(orphan.LoadPending());
}

TEST(ExtPanel, BevelsAndBorderBecomeContentsMargins)
{
    TExtPanel panel;
    // A default panel reports a one-pixel margin. With no outer bevel, a five-pixel border gives
    // 5, and a two-pixel lowered inner bevel adds to it for 7.
    EXPECT_EQ(panel.contentsMargins().left(), 1);
    panel.SetBevelOuter(bvNone);
    panel.SetBorderWidth(5);
    EXPECT_EQ(panel.contentsMargins().left(), 5);
    panel.SetBevelInner(bvLowered);
    panel.SetBevelWidth(2);
    EXPECT_EQ(panel.contentsMargins().top(), 7);
}

} // namespace
