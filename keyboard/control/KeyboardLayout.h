// The keys of the on-screen keyboard's four layouts, their captions in each
// Shift, Caps and Alt Gr state, and the search for the key that shows a
// text. Plain data: the widget builds its buttons from these tables.
#pragma once

#include <QString>

#include <vector>

enum TKbMode { kbmAlphaNumeric, kbmAlphaNumericFunction, kbmCalculator, kbmNumeric };

enum TSpecialKey {
    skTab, skCaps, skLeftShift, skRightShift, skAltGr, skEnter, skBackspace, skEscape,
    skF1, skF2, skF3, skF4, skF5, skF6, skF7, skF8, skF9, skF10, skF11, skF12,
};

// What a key does when clicked. Characters, Space and the calculator's "+"
// send their caption's first character.
enum TKeyRole {
    krCharacter, krSpace, krEscape, krFunction, krTab, krCaps, krAltGr, krLeftShift, krRightShift,
    krEnter, krBackspace,
};

struct TKeyDef {
    TKeyRole role;
    // Typewriter layouts: 0 the function row, 1 the digits row ... 5 the
    // bottom row. Pads: 1 the top row.
    int row;
    // Caption of a key whose caption never changes, and the normal one of a
    // typewriter character key.
    QString normal;
    // Typewriter character keys only; empty means no caption in that state.
    QString shifted;
    QString altGr;
    // F1 ... F12 for krFunction.
    int function = 0;
};

bool IsTypewriter(TKbMode mode);

// Every key of `mode`, row by row from the top, each row left to right.
// The widget's buttons and the geometry's rectangles follow this order.
const std::vector<TKeyDef>& KeyboardKeys(TKbMode mode);

// Whether the key changes its caption with the Shift, Caps and Alt Gr states.
bool HasStateCaptions(TKbMode mode, const TKeyDef& key);

// The caption a key shows: for a typewriter character key the Alt Gr one
// with Alt Gr on, else the normal one when Shift equals Caps and the
// shifted one when they differ; for every other key its fixed caption.
QString KeyCaption(TKbMode mode, const TKeyDef& key, bool shift, bool caps, bool altGr);

// What a caption shows on the button: "&&" is one "&".
QString ShownCaption(const QString& caption);

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The character a character key sends: the first of its caption, with the
// case forced by ASCII rules only (so "ñ" never becomes "Ñ" this way):
// upper with ecUpperCase, lower with ecLowerCase, and with ecNormal lower
// when Shift equals Caps and upper otherwise.
QChar SentCharacter(const QString& caption, TEditCharCase charCase, bool shift, bool caps);

// Index of the key that shows `text`, or -1. Only keys whose `enabled`
// entry is true are candidates (the vector runs parallel to the keys).
// Typewriter layouts search from the digits row down, each row first by
// the normal captions, then the shifted, then the Alt Gr ones, left to
// right; the pads row by row, left to right.
int FindKeyShowing(TKbMode mode, const std::vector<bool>& enabled, const QString& text);

// Index of the first key with `role` (and, for krFunction, `function`), or -1.
int FindKeyWithRole(TKbMode mode, TKeyRole role, int function = 0);
