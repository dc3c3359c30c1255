/*
 * Implements statement parameters and their list. Each TParam keeps a name, a field type, a value
 * held as a TVariant (null rather than unassigned) and a bound flag. The typed setters fix the
 * type together with the value, while SetValue fills in a type only while it is still unknown.
 * TParams owns its parameters and looks them up by name regardless of case. ParseSQL rebuilds the
 * list from the markers that SqlParamMarkers finds, reusing the existing parameter object when a
 * name appears again, so its type, value and bound flag carry over.
 */
#include "data/dataset/Params.h"

#include "data/dataset/DatabaseError.h"

namespace {

// Maps a value's kind to the parameter type it implies; null, unassigned and other kinds give
// ftUnknown, so a null SetValue leaves an untyped parameter untyped.
TFieldType TypeOfValue(const TVariant& v)
{
    switch (v.Kind()) {
    case TVarKind::Boolean:
        return ftBoolean;
    case TVarKind::Integer:
        return ftInteger;
    case TVarKind::Float:
        return ftFloat;
    case TVarKind::DateTime:
        return ftDateTime;
    case TVarKind::String:
        return ftString;
    case TVarKind::Bytes:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

TParam::TParam(const QString& name, TFieldType type)
    : name_(name)
    , type_(type)
{
}

void TParam::SetValue(const TVariant& v)
{
    // An explicit type is never overwritten here: a parameter created as ftInteger keeps that type
    // even when it is given a text.
    if (type_ == ftUnknown)
        type_ = TypeOfValue(v);
    value_ = v.IsUnassigned() ? TVariant::Null() : v;
    bound_ = true;
}

void TParam::Clear()
{
    value_ = TVariant::Null();
}

void TParam::SetTyped(TFieldType type, const TVariant& v)
{
    type_ = type;
    value_ = v;
    bound_ = true;
}

void TParam::AssignField(const TField& field)
{
    // A null field gives a null value but still the field's type.
    SetTyped(field.DataType(), field.IsNull() ? TVariant::Null() : field.Value());
}

void TParam::SetAsString(const QString& v)
{
    SetTyped(ftString, v);
}

void TParam::SetAsInteger(std::int64_t v)
{
    SetTyped(ftInteger, TVariant(v));
}

void TParam::SetAsFloat(double v)
{
    SetTyped(ftFloat, TVariant(v));
}

void TParam::SetAsBoolean(bool v)
{
    SetTyped(ftBoolean, TVariant(v));
}

void TParam::SetAsDateTime(double v)
{
    // Wrapping the number in TDateNumber gives the value the DateTime kind rather than Float.
    SetTyped(ftDateTime, TVariant(TDateNumber{v}));
}

TParam* TParams::FindParam(const QString& name) const
{
    // Linear and case-insensitive, and the first match wins; CreateParam does not check names, so
    // a later parameter with a duplicate name is never returned here.
    for (const auto& p : items_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const
{
    if (TParam* p = FindParam(name))
        return *p;
    DatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
}

TParam& TParams::CreateParam(const QString& name, TFieldType type)
{
    items_.push_back(std::make_unique<TParam>(name, type));
    return *items_.back();
}

QString TParams::ParseSQL(const QString& sql, std::vector<int>* positions)
{
    QString positional;
    const QStringList markers = SqlParamMarkers(sql, &positional);
    // The old list is moved out so that parameters can be picked from it by name; those whose
    // names no longer occur are destroyed with `old` on return.
    std::vector<std::unique_ptr<TParam>> old = std::move(items_);
    items_.clear();
    if (positions)
        positions->clear();
    for (const QString& name : markers) {
        // A repeated marker, in any case, finds the parameter already added, so e.g. ':x ... :y
        // ... :X' yields items [x, y] and positions [0, 1, 0].
        TParam* param = FindParam(name);
        if (!param) {
            auto kept = std::find_if(old.begin(), old.end(),
                [&](const auto& p) { return p && p->Name().compare(name, Qt::CaseInsensitive) == 0; });
            if (kept != old.end())
                items_.push_back(std::move(*kept));
            else
                items_.push_back(std::make_unique<TParam>(name));
            param = items_.back().get();
        }
        if (positions)
            positions->push_back(int(std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == param; })
                - items_.begin()));
    }
    return positional;
}

QStringList SqlParamMarkers(const QString& sql, QString* positional)
{
    // Scans once, copying text to `out` piece by piece while each marker becomes '?'; `i` is the
    // next unread character, and copyUntil both copies and advances it.
    QStringList names;
    QString out;
    const int n = int(sql.size());
    int i = 0;
    auto copyUntil = [&](int end) {
        out += sql.mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote inside a quoted text is an escaped quote, so 'it''s' stays
                    // one literal; an unterminated quote copies everything to the end.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(n, j + 1));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline itself is left for the next pass, which copies it as plain text.
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(end < 0 ? n : end);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(end < 0 ? n : end + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Both colons are copied together so that 'x::int' does not turn 'int' into a marker.
            copyUntil(i + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char('"')) {
            const int end = sql.indexOf(QLatin1Char('"'), i + 2);
            // Without a closing quote, the rest is copied unchanged and scanning stops.
            if (end < 0) {
                copyUntil(n);
                break;
            }
            names.append(sql.mid(i + 2, end - i - 2));
            out += QLatin1Char('?');
            i = end + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            names.append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j;
        } else {
            // Any other character, including a ':' not followed by a name, is copied as it is.
            copyUntil(i + 1);
        }
    }
    if (positional)
        *positional = out;
    return names;
}
