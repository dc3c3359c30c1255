/*
 * Every TBuiltinCall member forwards to the evaluator it wraps, so a built-in reaches the
 * evaluator only through the object it is handed. The free functions below read arguments in the
 * ways the built-ins share. IntArg rounds and clamps a number. DateArg tries the fixed full-date
 * form before the general reading against the evaluator's clock. The numeric-text helpers strip
 * thousands separators before judging or reading a text. CharacterOfCode turns a code into one
 * character, raising through the call for codes that name none.
 */
#include "evaluator/core/BuiltinSupport.h"

#include "evaluator/core/Parser.h"
#include "framework/core/DateNumbers.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextCodec.h"

#include <cmath>
#include <limits>

void TBuiltinCall::RejectArgCount(const TEvalValueList& args, std::initializer_list<int> allowed) { e_.CheckArgCount(args, allowed); }
void TBuiltinCall::RejectArgTypes(const TEvalValueList& args, std::initializer_list<quint8> expected) { e_.CheckArgTypes(args, expected); }
void TBuiltinCall::RejectType(quint8 found, quint8 expected) { e_.CheckType(found, expected); }
void TBuiltinCall::CheckTypeIn(quint8 found, std::initializer_list<quint8> allowed) { e_.CheckTypeIn(found, allowed); }
void TBuiltinCall::RejectType(quint8 type) { e_.RejectType(type); }

void TBuiltinCall::RaiseError(TEvalError code) { e_.RaiseError(code); }
void TBuiltinCall::RaiseError(TEvalError code, const QString& detail) { e_.RaiseError(code, detail); }
void TBuiltinCall::RaiseErrorText(TEvalError code, const QString& text) { e_.RaiseErrorText(code, text); }

TEvalValue TBuiltinCall::NewCollection(quint8 type) { return e_.NewCollection(type); }
bool TBuiltinCall::ValuesEqual(const TEvalValue& a, const TEvalValue& b) { return e_.ValuesEqual(a, b); }
int TBuiltinCall::CompareValues(const TEvalValue& a, const TEvalValue& b) { return e_.CompareValues(a, b); }
TEvalValue TBuiltinCall::DeepCopy(const TEvalValue& value) { return e_.DeepCopy(value); }

void TBuiltinCall::ExecuteBlock(const TEvalValue& block, TEvalValue& result) { e_.ExecuteBlock(block, result); }
void TBuiltinCall::EvaluateText(const QString& text, TEvalValue& result) { e_.EvaluateText(text, result); }
void TBuiltinCall::CheckInterruption() { e_.CheckInterruption(); }
void TBuiltinCall::SetExtendedMode(bool on) { e_.SetExtendedMode(on); }

TEvalNamedValueList& TBuiltinCall::Variables() { return e_.Variables(); }
TEvalVariable* TBuiltinCall::FindVariable(const QString& name) { return e_.FindVariable(name); }
TEvalValue TBuiltinCall::GetVariableValue(const QString& name) { return e_.GetVariableValue(name); }
TEvalVariable* TBuiltinCall::SetVariable(const QString& name, const TEvalValue& value) { return e_.SetVariable(name, value); }
void TBuiltinCall::DeleteVariable(const QString& name) { e_.DeleteVariable(name); }
void TBuiltinCall::SelectVariables(TEvalNamedValueList& target, const QString& patterns) { e_.SelectVariables(target, patterns); }
const QString& TBuiltinCall::VariablePrefix() { return e_.VariablePrefix(); }
void TBuiltinCall::SetVariablePrefix(const QString& prefix) { e_.SetVariablePrefix(prefix); }

TEvalPrintTarget* TBuiltinCall::PrintTarget() { return e_.PrintTarget(); }

void TBuiltinCall::MoverControl(int number, bool next)
{
    // Runs only when a handler is assigned, so SiguienteControl and AnteriorControl do nothing in
    // a host that sets none.
    if (const TMoverControlEvent& handler = e_.OnMoverControl())
        handler(&e_, number, next);
}

TEvDatabaseType TBuiltinCall::DatabaseType() { return e_.DatabaseType(); }
const QString& TBuiltinCall::DatabaseName() { return e_.DatabaseName(); }
TVlConnectionCS* TBuiltinCall::SQLConnection() { return e_.SQLConnection(); }
const TObjectEvalList& TBuiltinCall::DataSetList() { return e_.DataSetList(); }
TObjectEvalList& TBuiltinCall::EditDataSetList() { return e_.EditDataSetList(); }
const TGetActualEvent& TBuiltinCall::OnGetActual() { return e_.OnGetActual(); }
const TWriteActualEvent& TBuiltinCall::OnWriteActual() { return e_.OnWriteActual(); }
const TObjectEvent& TBuiltinCall::OnObject() { return e_.OnObject(); }

int TBuiltinCall::FindObjectIndex(const QString& kind, const QString& name) { return e_.FindObjectIndex(kind, name); }
void TBuiltinCall::RemoveObject(const QString& kind, const QString& name) { e_.RemoveObject(kind, name); }
void TBuiltinCall::RemoveObjectAt(int index) { e_.RemoveObjectAt(index); }
TEvalObjectRegistry& TBuiltinCall::ObjectRegistry() { return e_.ObjectRegistry(); }
int TBuiltinCall::ExistingObjectIndex(const QString& kind, const QString& name) { return e_.ExistingObjectIndex(kind, name); }
void TBuiltinCall::RaiseObjectTaken(const QString& kind, const QString& name) { e_.RaiseObjectTaken(kind, name); }

int IntArg(const TEvalValue& value)
{
    // nearbyint in the default rounding mode sends 2.5 to 2 and 3.5 to 4.
    const double rounded = std::nearbyint(value.Number);
    // NaN is the only value that stays NaN after rounding, and it reads as 0.
    if (std::isnan(rounded))
        return 0;
    // The limits are compared as doubles before the cast, because casting an out-of-range double
    // to int is undefined; 1e10 gives INT_MAX and -infinity gives INT_MIN.
    if (rounded >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (rounded <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

namespace {

// "dd/mm/yyyy", the form scripts write dates in: with the year in full the
// reading needs no clock. Anything else goes the general way.
bool TryFullDate(const QString& text, TDateTime& date)
{
    // The length must be exactly 10, with separators at positions 2 and 5; anything shorter,
    // longer or otherwise punctuated goes to the general reading.
    if (text.size() != 10 || text[2] != SpanishLocale::DateSeparator || text[5] != SpanishLocale::DateSeparator)
        return false;
    const QChar* p = text.constData();
    int digits[8];
    // Positions of the eight digits, skipping the two separators; "07/03/2024" gives day 7, month
    // 3, year 2024.
    const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const ushort c = p[at[i]].unicode();
        if (c < '0' || c > '9')
            return false;
        digits[i] = c - '0';
    }
    const int day = digits[0] * 10 + digits[1];
    const int month = digits[2] * 10 + digits[3];
    const int year = ((digits[4] * 10 + digits[5]) * 10 + digits[6]) * 10 + digits[7];
    // A form that fits but names no real day, such as 31/02/2024, returns false here, so DateArg
    // passes it on to StrToDate.
    return TryEncodeDate(year, month, day, date);
}

} // namespace

TDateTime DateArg(const TEvalValue& value)
{
    TDateTime date = 0;
    if (TryFullDate(value.Text, date))
        return date;
    // EvalNow() is the reference moment the general reader is given, so short forms are read
    // against the evaluator's clock rather than the system's.
    return StrToDate(value.Text, EvalNow());
}

TDateTime DateTimeArg(const TEvalValue& value)
{
    return StrToDateTime(value.Text, EvalNow());
}

QString WithoutThousands(const QString& text)
{
    QString out = text;
    // Every occurrence is removed, wherever it stands, not only between groups of three digits.
    out.remove(SpanishLocale::ThousandSeparator);
    return out;
}

bool IsNumericText(const QString& text)
{
    // Trimming comes after the separators are removed, so blanks next to a separator at either end
    // are trimmed too.
    const QString digits = WithoutThousands(text).trimmed();
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        // More than one decimal separator still passes here. Signs, exponents and inner blanks
        // fail.
        if (!(c >= u'0' && c <= u'9') && c != SpanishLocale::DecimalSeparator)
            return false;
    }
    return true;
}

bool NumericTextValue(const QString& text, double& value)
{
    // The short-circuit means TryStrToFloat only sees texts that passed, and it reads the same
    // stripped, trimmed form.
    return IsNumericText(text) && TryStrToFloat(WithoutThousands(text).trimmed(), value);
}

QString CharacterOfCode(TBuiltinCall& call, const TEvalValue& code)
{
    const int n = IntArg(code);
    // Codes 0 to 255 are decoded as a single Windows-1252 byte, so 65 gives "A". Codes in 128 to
    // 255 take that code page's characters, not Unicode's.
    if (n >= 0 && n <= 255)
        return DecodeWindows1252(QByteArray(1, static_cast<char>(n)));
    const char32_t point = static_cast<char32_t>(n);
    // Negative codes, codes past 0x10FFFF and UTF-16 surrogate values raise erIndex with the code
    // in the message.
    if (n < 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        call.RaiseErrorText(erIndex, QStringLiteral("Código de carácter erróneo: %1").arg(n));
    // Only valid code points reach here, because RaiseErrorText does not return; a code above
    // 0xFFFF, such as 0x1F600, becomes a surrogate pair of two QChars.
    return QString::fromUcs4(&point, 1);
}
