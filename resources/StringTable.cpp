// One sorted array, searched by halves; the order is checked when compiling.
#include "resources/StringTable.h"

#include <algorithm>
#include <array>

namespace {

struct TStringEntry {
    quint16 id;
    const char* text; // UTF-8
};

constexpr std::array kStrings{
    TStringEntry{sidNavFirst, "Primer registro"},
    TStringEntry{sidNavPrior, "Registro anterior"},
    TStringEntry{sidNavNext, "Registro siguiente"},
    TStringEntry{sidNavLast, "Ultimo registro"},
    TStringEntry{sidNavInsert, "Insertar registro"},
    TStringEntry{sidNavDelete, "Eliminar registro"},
    TStringEntry{sidNavEdit, "Editar registro"},
    TStringEntry{sidNavPost, "Guardar cambios"},
    TStringEntry{sidNavCancel, "Cancelar cambios"},
    TStringEntry{sidNavRefresh, "Volver a leer el registro"},
    TStringEntry{sidNavSearch, "Buscar registro"},
    TStringEntry{sidVerbSearch, "Buscar"},
    TStringEntry{sidVerbEdit, "Editar"},
    TStringEntry{sidVerbAdd, "Añadir"},
    TStringEntry{sidListFormat, "Formato de lista incorrecto"},
    TStringEntry{sidPropertyOutOfRange, "Propiedad %1 fuera de rango"},
};

constexpr bool Before(const TStringEntry& a, const TStringEntry& b)
{
    return a.id < b.id;
}

static_assert(std::is_sorted(kStrings.begin(), kStrings.end(), Before)
                  && std::adjacent_find(kStrings.begin(), kStrings.end(),
                                        [](const TStringEntry& a, const TStringEntry& b) { return a.id == b.id; })
                         == kStrings.end(),
              "string table entries must be sorted by identifier, each once");

const TStringEntry* Find(quint16 id)
{
    const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), TStringEntry{id, nullptr}, Before);
    return it != kStrings.end() && it->id == id ? &*it : nullptr;
}

} // namespace

QString LoadStr(quint16 id)
{
    const TStringEntry* entry = Find(id);
    return entry != nullptr ? QString::fromUtf8(entry->text) : QString();
}

bool HasStr(quint16 id)
{
    return Find(id) != nullptr;
}
