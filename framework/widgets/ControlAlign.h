// Docking of controls to the sides of their parent: a control aligned to the
// top keeps its height and takes the whole width at the top of the space
// still free, and so on for the other sides; a client-aligned control fills
// what is left. The parent re-arranges its aligned children whenever it or
// one of them changes size or visibility.
#pragma once

#include <QRect>

#include <vector>

class QWidget;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TAlignedControl {
    TAlign align;
    QRect bounds;
    bool visible;
};

// New bounds of `controls` (in the parent's child order) inside `client`.
// Tops go first, ordered by their top edge, then bottoms (lowest first),
// lefts, rights (rightmost first) and last the client ones; ties keep the
// child order. Unaligned and invisible controls keep their bounds.
std::vector<QRect> ArrangeAligned(const QRect& client, const std::vector<TAlignedControl>& controls);

TAlign ControlAlign(const QWidget* control);
// Aligns `control` in its current parent and re-arranges the parent at once.
void SetControlAlign(QWidget* control, TAlign align);
