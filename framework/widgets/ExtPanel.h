// The framework's containers: a panel with bevels and a caption, a bevel,
// and the adjustable panel that lays its visible children out on a grid of
// equal cells (the button row of most dialogs).
#pragma once

#include "framework/widgets/LoadPending.h"
#include "framework/widgets/PanelGrid.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

// Bevel kinds shared by the outer and inner bevel of TExtPanel; a new panel starts with a raised
// outer bevel and no inner one.
enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A QFrame that paints its own bevels and caption in paintEvent, and takes part in load completion
// through the TLoadPending mixin. Each bevel takes BevelWidth pixels and the border adds
// BorderWidth more, and Qt layouts see that total as the contents margins.
class TExtPanel : public QFrame, public TLoadPending {
    Q_OBJECT
public:
    explicit TExtPanel(QWidget* parent = nullptr);

    // Used only by the skinned drawing, which this system does not have.
    bool Opaco() const { return opaco_; }
    void SetOpaco(bool value) { opaco_ = value; }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    // Space kept free inside the bevels; Qt layouts see bevels plus border
    // as the contents margins.
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMargins();

    // Only stored and returned; no other shown code reads it.
    bool opaco_ = false;
    QString caption_;
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    // One pixel per bevel unless set otherwise.
    int bevelWidth_ = 1;
    // Zero keeps no extra space between the bevels and the contents.
    int borderWidth_ = 0;
};

// Box and frame go round the whole widget, the line shapes use one edge, and the spacer kind
// stands for a bevel with no line of its own.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A plain QWidget that draws one bevel shape in the chosen style, with its own load-pending flag.
class TExtBevel : public QWidget, public TLoadPending {
    Q_OBJECT
public:
    explicit TExtBevel(QWidget* parent = nullptr);

    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// Adds grid layout to TExtPanel. Every setting except AutoAjustar is stored in the one
// TPanelGridSettings value s_, which the getters read directly. Ajustar places the visible
// children from those settings.
class TExtPanelAjustable : public TExtPanel {
    Q_OBJECT
public:
    explicit TExtPanelAjustable(QWidget* parent = nullptr);

    TTipoOrientacion TipoOrientacion() const { return s_.tipoOrientacion; }
    void SetTipoOrientacion(TTipoOrientacion value);
    TAjusteTipo AjusteTipo() const { return s_.ajusteTipo; }
    void SetAjusteTipo(TAjusteTipo value);
    int NumFilas() const { return s_.numFilas; }
    void SetNumFilas(int value);
    int NumColumnas() const { return s_.numColumnas; }
    void SetNumColumnas(int value);
    int AnchoMinimo() const { return s_.anchoMinimo; }
    void SetAnchoMinimo(int value);
    int AnchoMaximo() const { return s_.anchoMaximo; }
    void SetAnchoMaximo(int value);
    int AltoMinimo() const { return s_.altoMinimo; }
    void SetAltoMinimo(int value);
    int AltoMaximo() const { return s_.altoMaximo; }
    void SetAltoMaximo(int value);
    bool AutoAjustar() const { return autoAjustar_; }
    void SetAutoAjustar(bool value);
    bool LlenarFilaConBotonesEnteros() const { return s_.llenarFilaConBotonesEnteros; }
    void SetLlenarFilaConBotonesEnteros(bool value);
    bool LlenarSegunPosicionesDeBotones() const { return s_.llenarSegunPosicionesDeBotones; }
    void SetLlenarSegunPosicionesDeBotones(bool value);

    int PixelsEspacioMargenHor() const { return s_.pixelsEspacioMargenHor; }
    void SetPixelsEspacioMargenHor(int value);
    int PorcentEspacioMargenHor() const { return s_.porcentEspacioMargenHor; }
    void SetPorcentEspacioMargenHor(int value);
    int PixelsEspacioMargenVer() const { return s_.pixelsEspacioMargenVer; }
    void SetPixelsEspacioMargenVer(int value);
    int PorcentEspacioMargenVer() const { return s_.porcentEspacioMargenVer; }
    void SetPorcentEspacioMargenVer(int value);
    int PixelsInterEspacioHor() const { return s_.pixelsInterEspacioHor; }
    void SetPixelsInterEspacioHor(int value);
    int PorcentInterEspacioHor() const { return s_.porcentInterEspacioHor; }
    void SetPorcentInterEspacioHor(int value);
    int PixelsInterEspacioVer() const { return s_.pixelsInterEspacioVer; }
    void SetPixelsInterEspacioVer(int value);
    int PorcentInterEspacioVer() const { return s_.porcentInterEspacioVer; }
    void SetPorcentInterEspacioVer(int value);

    TExtPanelAjustable* Padre() const { return padre_; }
    // The pointer is held in a QPointer, so Padre returns null once that panel is destroyed.
    void SetPadre(TExtPanelAjustable* value) { padre_ = value; }

    // The layout pass: sizes and places every visible child.
    void Ajustar();
    void Loaded() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Stores one of a pixel/percent pair, clearing its twin when positive.
    void SetSpacingPair(int& value, int& twin, int newValue);

    // Orientation, fit mode, row and column counts, size limits, fill rules and the pixel/percent
    // spacing pairs: everything the grid pass reads.
    TPanelGridSettings s_;
    // Kept outside s_ and on by default.
    bool autoAjustar_ = true;
    QPointer<TExtPanelAjustable> padre_;
};
