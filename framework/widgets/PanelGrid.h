// Grid arithmetic of the adjustable panel: settings and child sizes in, child
// rectangles out. No widget involved, so every placement rule can be checked
// on plain numbers.
#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

enum TTipoOrientacion { toHorizontal, toVertical };
enum TAjusteTipo { taTotal, taCentraHorizontal, taCentraVertical, taCentra };

struct TPanelGridSettings {
    TTipoOrientacion tipoOrientacion = toHorizontal;
    TAjusteTipo ajusteTipo = taTotal;
    int numFilas = 1;
    int numColumnas = 0;
    int anchoMinimo = 0;
    int anchoMaximo = 0;
    int altoMinimo = 0;
    int altoMaximo = 0;
    bool llenarFilaConBotonesEnteros = false;
    bool llenarSegunPosicionesDeBotones = false;
    int pixelsEspacioMargenHor = 0;
    int porcentEspacioMargenHor = 0;
    int pixelsEspacioMargenVer = 0;
    int porcentEspacioMargenVer = 0;
    int pixelsInterEspacioHor = 0;
    int porcentInterEspacioHor = 0;
    int pixelsInterEspacioVer = 0;
    int porcentInterEspacioVer = 0;
};

struct TPanelGridChild {
    bool visible = true;
    QSize size;
    // Only extended speed buttons span cells; `posiciones` may be cut to the
    // line length by the layout (the caller writes it back to the button).
    bool speedButton = false;
    int posiciones = 1;
    // A speed button with a caption and a glyph that takes a whole line.
    bool wholeLine = false;
};

struct TPanelGridLayout {
    // One entry per child: the new geometry, or nothing for a hidden child
    // (and for every child when there is nothing to lay out).
    std::vector<std::optional<QRect>> rects;
    int rows = 0;
    int columns = 0;
};

// Value of one spacing pair: pixels win over percent of `size`.
int PanelSpacing(int size, int percent, int pixels);

struct TPanelCell {
    int cell = 0;
    int remainder = 0;
    int margin = 0;
    int gap = 0;
};

// Size of one cell along one axis, with the margin and gap it leaves.
TPanelCell PanelCellRule(int size, int count, int border, int margin, int gap, int minimum, int maximum,
                         bool percentGap);

// The whole layout pass over `children`; `settings` must have its active
// line count (rows when horizontal, columns when vertical) at least 1.
TPanelGridLayout LayOutPanelGrid(const TPanelGridSettings& settings, QSize panel, int border,
                                 std::vector<TPanelGridChild>& children);
