// The verbs an edit, navigator or grid hands to the application, and the
// events that carry them. A verb event names the kind of record
// (TTipoElemento) and the verb; its handler may change the text passed by
// reference (Contenido), which the control then takes back.
#pragma once

#include "navigation/TipoElemento.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QObject;
class TDataSet;

enum TEditVerb { bvSearch, bvEdit, bvAdd, bvKeyDown, bvOnValidate };

// A set of verbs; only its first three members name buttons.
class TButtonVerbSet {
public:
    constexpr TButtonVerbSet() = default;
    constexpr TButtonVerbSet(std::initializer_list<TEditVerb> verbs)
    {
        for (const TEditVerb verb : verbs)
            bits_ |= Bit(verb);
    }

    constexpr bool Contains(TEditVerb verb) const { return (bits_ & Bit(verb)) != 0; }
    // The members that name buttons: search, edit and add.
    constexpr TButtonVerbSet Buttons() const { return FromBits(bits_ & kButtonBits); }
    constexpr bool operator==(const TButtonVerbSet&) const = default;

private:
    static constexpr unsigned kButtonBits = 0b111;
    static constexpr unsigned Bit(TEditVerb verb) { return 1u << unsigned(verb); }
    static constexpr TButtonVerbSet FromBits(unsigned bits)
    {
        TButtonVerbSet set;
        set.bits_ = bits;
        return set;
    }

    unsigned bits_ = 0;
};

enum TModoFunctionEdit { tmModoSimple, tmModoMultiple };

// Sender, kind of record, verb, the text (changed by the handler to answer),
// the dataset the control works on (or none), whether the big touch buttons
// are in use, whether the control's form is shown modally.
using TProcExecuteVerb = std::function<void(QObject* sender, TTipoElemento tipoElemento, TEditVerb verb,
                                            QString& contenido, TDataSet* data, bool botonesGrandes,
                                            bool mostrarModal)>;
// Stored value to shown text; `text` comes in as the text shown now.
using TProcGetText
    = std::function<void(QObject* sender, TTipoElemento tipoElemento, const QString& value, QString& text)>;
// Shown text to stored value; `value` comes in as the value stored now.
using TProcSetText
    = std::function<void(QObject* sender, TTipoElemento tipoElemento, QString& value, const QString& text)>;
using TProcValidChar
    = std::function<void(QObject* sender, TTipoElemento tipoElemento, bool& isValidChar, QChar key)>;
