// The program's string table: texts by a 16-bit identifier, as the controls
// and the resource links ask for them. Identifiers not listed give an empty
// text, as a missing string-table entry does.
#pragma once

#include <QString>
#include <QtGlobal>

enum TStringId : quint16 {
    // The navigator's default hints, one per button in button order
    // (sidNavFirst + button index).
    sidNavFirst = 57001,
    sidNavPrior,
    sidNavNext,
    sidNavLast,
    sidNavInsert,
    sidNavDelete,
    sidNavEdit,
    sidNavPost,
    sidNavCancel,
    sidNavRefresh,
    sidNavSearch,
    // Accessible names of the function edit's verb buttons.
    sidVerbSearch = 57021,
    sidVerbEdit,
    sidVerbAdd,
    // Messages of the controls.
    sidListFormat = 57101,
    sidPropertyOutOfRange, // %1: the class name
};

// The text of `id`, empty when the table has none.
QString LoadStr(quint16 id);
bool HasStr(quint16 id);
