/*
 * Converts values to field types, gives field types their names and storage kinds, and implements
 * TField. A TField's value accessors forward to its dataset (FieldValue, SetFieldValue,
 * StateValue) rather than holding data. Display setters store a setting and, only when it changed
 * and the dataset is active, announce a layout change through DataEvent. Text passes through
 * OnGetText or OnSetText when set, otherwise through AsString, with DisplayFormat applied to
 * displayed numbers. Normalized maps any TVariant to the storage kind of a field type, parsing
 * date texts and range-checking small integers, and raises EConvertError when it cannot.
 */
#include "data/dataset/Field.h"

#include "data/dataset/DataSet.h"
#include "data/dataset/DatabaseError.h"
#include "framework/core/NumberFormat.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cstdint>
#include <iterator>

namespace {

// "dd/mm/yyyy", "hh:nn[:ss]" or both, as the framework's Spanish format writes them.
TVariant ParseDateText(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(\d{1,2})/(\d{1,2})/(\d{2,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    // Every part of the pattern is optional, so it also matches blank text; the trimmed check
    // turns blank text into an error instead of date 0.
    if (!m.hasMatch() || text.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    double value = 0;
    if (m.capturedLength(1) > 0) {
        int year = m.captured(3).toInt();
        // Two-digit years pivot at 50: "24" becomes 2024 and "50" becomes 1950. Three- and
        // four-digit years stand as written.
        if (m.capturedLength(3) <= 2)
            year += year < 50 ? 2000 : 1900;
        // The day comes first and the month second. QDate validates the combination, so 31/02/2024
        // raises below instead of rolling over into March.
        const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
        if (!date.isValid())
            throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
        // Dates count days from 30/12/1899, so 31/12/1899 is 1 and 01/01/1900 is 2. A time given
        // alone keeps day 0.
        value = double(QDate(1899, 12, 30).daysTo(date));
    }
    if (m.capturedLength(4) > 0) {
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
        // The time adds a fraction of a day: 10:30 adds 37800000 / 86400000 = 0.4375, so
        // "31/12/1899 10:30" gives 1.4375.
        value += time.msecsSinceStartOfDay() / 86400000.0;
    }
    return TVariant(TDateNumber{value});
}

// SmallInt, Integer and Word hold 16 and 32 bits, as their names promise
// to the change logs and to other programs reading the data.
bool FitsIntegerType(TFieldType type, std::int64_t value)
{
    // Example: 40000 fits Word but not SmallInt, and -1 fits SmallInt but not Word. AutoInc,
    // LargeInt and all other types pass unchecked.
    switch (type) {
    case ftSmallint: return value >= INT16_MIN && value <= INT16_MAX;
    case ftInteger: return value >= INT32_MIN && value <= INT32_MAX;
    case ftWord: return value >= 0 && value <= UINT16_MAX;
    default: return true;
    }
}

} // namespace

namespace {

const char* const kFieldTypeNames[] = {"Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float",
    "Currency", "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "LargeInt", "ADT",
    "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid",
    "SQLTimeStamp", "FMTBcd"};
// The assertion keeps the table in step with TFieldType: adding an enumerator without adding its
// name fails to compile.
static_assert(std::size(kFieldTypeNames) == ftFMTBcd + 1, "one name per field type");

} // namespace

QString FieldTypeName(TFieldType type)
{
    // Indexes the table by the enumerator's ordinal, so the type must be one of the declared
    // enumerators.
    return QString::fromLatin1(kFieldTypeNames[type]);
}

TVarKind FieldStorageKind(TFieldType type)
{
    switch (type) {
    // Memo, FmtMemo, OraClob and Guid also store text, but Normalized never cuts them to Size.
    case ftString: case ftMemo: case ftFmtMemo: case ftFixedChar: case ftWideString: case ftOraClob: case ftGuid:
        return TVarKind::String;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return TVarKind::Integer;
    case ftBoolean:
        return TVarKind::Boolean;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return TVarKind::Float;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return TVarKind::DateTime;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return TVarKind::Bytes;
    // Unknown, Cursor, ADT, Array, Reference, DataSet, Variant, Interface and IDispatch land here,
    // and Normalized passes their values through unconverted.
    default:
        return TVarKind::Unassigned; // held as given
    }
}

bool IsTextFieldType(TFieldType type)
{
    return FieldStorageKind(type) == TVarKind::String;
}

bool IsNumericFieldType(TFieldType type)
{
    const TVarKind k = FieldStorageKind(type);
    return k == TVarKind::Integer || k == TVarKind::Float;
}

// Numeric types start right-justified and every other type starts left-justified.
TField::TField(TDataSet& dataSet, const QString& name, TFieldType type, int size, TFieldKind kind)
    : dataSet_(dataSet)
    , name_(name)
    , type_(type)
    , size_(size)
    , kind_(kind)
    , alignment_(IsNumericFieldType(type) ? taRightJustify : taLeftJustify)
{
}

// The setters call this only after a real change. The dataset hears of it only while Active, so
// settings made on a closed dataset raise no event.
void TField::LayoutChanged()
{
    if (dataSet_.Active())
        dataSet_.DataEvent(deLayoutChange);
}

void TField::SetVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    LayoutChanged();
}

void TField::SetDisplayLabel(const QString& v)
{
    if (displayLabel_ == v)
        return;
    displayLabel_ = v;
    LayoutChanged();
}

int TField::DisplayWidth() const
{
    // An explicit width wins. Otherwise a text field with a size uses that size (a String of 30 is
    // 30 wide), and everything else, including size-0 texts, gets 10.
    if (displayWidth_ > 0)
        return displayWidth_;
    return IsTextFieldType(type_) && size_ > 0 ? size_ : 10;
}

void TField::SetDisplayWidth(int v)
{
    // A negative width is stored as 0, which DisplayWidth reads as "use the default".
    v = qMax(0, v);
    if (displayWidth_ == v)
        return;
    displayWidth_ = v;
    LayoutChanged();
}

void TField::SetAlignment(TAlignment v)
{
    if (alignment_ == v)
        return;
    alignment_ = v;
    LayoutChanged();
}

void TField::SetIndex(int index)
{
    // Delegates to the dataset, which owns the order of its field list.
    dataSet_.MoveField(*this, index);
}

void TField::SetDisplayFormat(const QString& v)
{
    if (displayFormat_ == v)
        return;
    displayFormat_ = v;
    LayoutChanged();
}

bool TField::CanModify() const
{
    // All three must hold: the field is not read-only, the dataset allows edits, and the field is
    // a data field or has a negative Tag. A lookup field with Tag -1 in an editable dataset is
    // modifiable; with Tag 0 it is not.
    return !readOnly_ && dataSet_.CanModify() && (kind_ == fkData || tag_ < 0);
}

TVariant TField::Value() const
{
    return dataSet_.FieldValue(*this);
}

void TField::SetValue(const TVariant& v)
{
    dataSet_.SetFieldValue(*this, v);
}

QString TField::AsString() const
{
    return Value().ToString();
}

void TField::SetAsString(const QString& v)
{
    SetValue(TVariant(v));
}

TVariant TField::OldValue() const
{
    // The three readers differ only in the state value they pass, so the dataset alone decides
    // which buffer each reads.
    return dataSet_.StateValue(*this, dsOldValue);
}

TVariant TField::NewValue() const
{
    return dataSet_.StateValue(*this, dsNewValue);
}

TVariant TField::CurValue() const
{
    return dataSet_.StateValue(*this, dsCurValue);
}

QString TField::GetText(bool display) const
{
    QString text;
    // A handler takes full control of the text: it starts empty and DisplayFormat is ignored. The
    // const_cast is needed because the event's sender is non-const.
    if (onGetText_) {
        onGetText_(const_cast<TField&>(*this), text, display);
    } else if (display && !displayFormat_.isEmpty() && IsNumericFieldType(type_)) {
        const TVariant value = Value();
        if (!value.IsEmpty())
            text = FormatFloat(displayFormat_, value.ToDouble());
    } else {
        text = AsString();
    }
    return text;
}

QString TField::Text() const
{
    return GetText(false);
}

QString TField::DisplayText() const
{
    return GetText(true);
}

void TField::SetText(const QString& text)
{
    // OnSetText replaces the default path entirely. Without it, the text is stored as a string
    // TVariant through SetValue.
    if (onSetText_)
        onSetText_(*this, text);
    else
        SetAsString(text);
}

TVariant TField::Normalized(const TVariant& v) const
{
    return Normalized(name_, type_, size_, v);
}

TVariant TField::Normalized(const QString& name, TFieldType type, int size, const TVariant& v)
{
    // Every empty value, as TVariant::IsEmpty judges it, becomes the one Null before any type
    // conversion.
    if (v.IsEmpty())
        return TVariant::Null();
    switch (FieldStorageKind(type)) {
    case TVarKind::String: {
        QString s = v.ToString();
        // Only String, FixedChar and WideString with a positive size are cut. Size 3 turns
        // "abcdef" into "abc"; size 0 leaves it whole.
        if (size > 0 && (type == ftString || type == ftFixedChar || type == ftWideString) && s.size() > size)
            s.truncate(size);
        return s;
    }
    case TVarKind::Integer: {
        // The value is converted first and range-checked second: a SmallInt given 70000 raises
        // EConvertError naming the field and "SmallInt".
        const std::int64_t value = v.ToInt();
        if (!FitsIntegerType(type, value))
            throw EConvertError(QStringLiteral("El valor %1 no cabe en el campo '%2' (%3)")
                                    .arg(value)
                                    .arg(name, FieldTypeName(type)));
        return TVariant(value);
    }
    case TVarKind::Boolean:
        return TVariant(v.ToBool());
    case TVarKind::Float:
        return TVariant(v.ToDouble());
    case TVarKind::DateTime:
        // Texts are parsed by ParseDateText, so "31/12/1899" becomes date number 1. Any other kind
        // is taken as a day count.
        if (v.Kind() == TVarKind::String)
            return ParseDateText(v.ToString());
        return TVariant(TDateNumber{v.ToDouble()});
    case TVarKind::Bytes:
        return TVariant(v.ToBytes());
    default:
        // Storage kind Unassigned keeps the value exactly as given.
        return v;
    }
}
