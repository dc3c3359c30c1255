// Where each key of the on-screen keyboard sits for a given panel size.
#pragma once

#include "keyboard/control/KeyboardLayout.h"

#include <QRect>

#include <vector>

// The rectangle of every key of `mode`, in KeyboardKeys(mode) order, for a
// panel of `width` × `height` whose bevels take `bevelInset` pixels on each
// side and whose border `border` more. A panel smaller than its insets
// gives empty keys, never negative sizes.
std::vector<QRect> KeyboardGeometry(TKbMode mode, int width, int height, int bevelInset, int border);
