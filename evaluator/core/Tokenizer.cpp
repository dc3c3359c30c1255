/*
 * Turns script text into tokens. ScanFresh skips blanks and comments, then hands the first
 * character to a scanner for numbers, texts, dates or identifiers, or maps it to an operator; all
 * reading goes through TReader, which keeps the offset, line and column. Each token records its
 * offsets and its line effects relative to where the scan started. ScanSlow caches successful
 * tokens in a deque and points a slot, keyed by start offset and flags, at each one; failed tokens
 * are built in the caller's scratch and so are scanned again. The decimal mark and list separator
 * are fixed once from SpanishLocale.
 */
#include "evaluator/core/Tokenizer.h"

#include "evaluator/core/Keywords.h"
#include "framework/core/DateUtils.h"
#include "framework/core/Exceptions.h"
#include "framework/core/SpanishLocale.h"

#include <cmath>

namespace {

// Columns start from a large value so that a look-ahead put back can only
// bring them to zero after a line break set them absolutely.
constexpr qint32 kColumnBase = 1 << 28;

// Characters are read one at a time with the counters of the reading rules.
struct TReader {
    const QChar* text;
    qint32 size;
    // Set from the scan start through aggregate initialization.
    qint32 pos;
    qint32 line = 0;
    qint32 col = kColumnBase;
    // `reset` becomes true at the first line break read. `advanced` tells PutBack whether the last
    // Read moved.
    bool reset = false;
    bool advanced = false;

    ushort Read()
    {
        const ushort c = pos < size ? text[pos].unicode() : 0;
        advanced = c != 0;
        if (!advanced)
            return 0;
        ++pos;
        // A line break is a carriage return, or a line feed not right after
        // one, so texts with either kind of line end count lines alike.
        if (c == 13 || (c == 10 && (pos < 2 || text[pos - 2].unicode() != 13))) {
            // For "\r\n" the CR counts the line; the LF right after it changes neither counter,
            // since 10 is not above 31.
            ++line;
            col = 1;
            reset = true;
        } else if (c > 31) {
            ++col;
        }
        return c;
    }

    // Undoes the last Read (nothing when it met the end).
    void PutBack()
    {
        if (!advanced)
            return;
        advanced = false;
        --pos;
        // Putting back a line break just read brings col from 1 to 0, which also takes back the
        // line.
        if (--col == 0)
            --line;
    }

    // Without a break, the column is relative: reading three printable characters leaves col at
    // kColumnBase + 3, so 3 is added.
    TLineEffect Effect() const { return TLineEffect{line, reset, reset ? col : col - kColumnBase}; }
};

bool IsDigit(ushort c)
{
    return c >= '0' && c <= '9';
}

// ASCII letters, the underscore and a fixed set of fourteen further code points.
bool IsIdentifierStart(ushort c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return true;
    switch (c) {
    case 0xC1: case 0xC7: case 0xC9: case 0xCD: case 0xD1: case 0xD3: case 0xDA:
    case 0xE1: case 0xE7: case 0xE9: case 0xED: case 0xF1: case 0xF3: case 0xFA:
        return true;
    default:
        return false;
    }
}

// Records where reading stopped, so the caller can resume there. ScanFresh leaves end and toEnd
// alone when an error is set.
void Fail(TEvalTokenInfo& t, const TReader& r, TEvalError code, qint32 at)
{
    t.errorCode = code;
    t.errorStart = at;
    t.end = r.pos;
    t.toEnd = r.Effect();
}

void ScanNumber(TReader& r, TEvalTokenInfo& t)
{
    QString digits;
    // The first digit was already read by ScanFresh, so it is taken from the text at t.start.
    ushort c = r.text[t.start].unicode();
    digits += QChar(c);
    while (IsDigit(c = r.Read()))
        digits += QChar(c);
    if (c == DecimalMark().unicode()) {
        digits += QLatin1Char('.');
        while (IsDigit(c = r.Read()))
            digits += QChar(c);
    }
    if (c == 'E' || c == 'e') {
        digits += QLatin1Char('e');
        c = r.Read();
        if (c == '+' || c == '-') {
            digits += QChar(c);
            c = r.Read();
        }
        // An exponent without digits, such as "2e+x", fails at the character put back.
        if (!IsDigit(c)) {
            r.PutBack();
            Fail(t, r, erNumber, r.pos);
            return;
        }
        while (IsDigit(c)) {
            digits += QChar(c);
            c = r.Read();
        }
    }
    // The character that ended the number is put back, so the next scan starts at it.
    r.PutBack();
    bool ok = false;
    t.number = digits.toDouble(&ok);
    // Overflow such as "1e999" gives an infinite value and fails at the token start.
    if (!ok || !std::isfinite(t.number)) {
        Fail(t, r, erNumber, t.start);
        return;
    }
    t.code = tkNumber;
}

// "$" escapes the next character: "$n" gives CR LF, "$t" a tab, and any other character stands for
// itself, so "$$" is a dollar sign. A missing closing quote fails at the token start.
void ScanText(TReader& r, TEvalTokenInfo& t, ushort quote)
{
    for (;;) {
        ushort c = r.Read();
        if (c == 0) {
            Fail(t, r, erText, t.start);
            return;
        }
        if (c == quote)
            break;
        if (c == '$') {
            c = r.Read();
            if (c == 0) {
                Fail(t, r, erText, t.start);
                return;
            }
            if (c == 'n')
                t.text += QStringLiteral("\r\n");
            else if (c == 't')
                t.text += QLatin1Char('\t');
            else
                t.text += QChar(c);
        } else {
            t.text += QChar(c);
        }
    }
    t.code = tkText;
}

void ScanDate(TReader& r, TEvalTokenInfo& t)
{
    QString inner;
    bool closed = false;
    for (ushort c = r.Read(); c != 0; c = r.Read()) {
        if (c == '|') {
            closed = true;
            break;
        }
        inner += QChar(c);
    }
    quint8 code = tkDate;
    // The kind comes from the content between the bars: a blank, or both "/" and ":", makes a date
    // with time; ":" alone makes a time, e.g. "|12:30|"; anything else makes a date.
    if (inner.contains(QLatin1Char(' ')) || (inner.contains(QLatin1Char('/')) && inner.contains(QLatin1Char(':'))))
        code = tkDateTime;
    else if (inner.contains(QLatin1Char(':')))
        code = tkTime;
    const TEvalError error = code == tkDate ? erDate : (code == tkTime ? erTime : erDateTime);
    // An unclosed literal or a failed conversion both report the error of the kind chosen.
    if (!closed) {
        Fail(t, r, error, t.start);
        return;
    }
    try {
        t.number = code == tkDate ? TextToDate(inner) : (code == tkTime ? StrToTime(inner) : TextToDateTime(inner));
    } catch (const EConvertError&) {
        Fail(t, r, error, t.start);
        return;
    }
    t.text = inner;
    t.code = code;
}

void ScanIdentifier(TReader& r, TEvalTokenInfo& t, bool extended)
{
    ushort c = r.text[t.start].unicode();
    bool ascii = true;
    for (;;) {
        c = r.Read();
        // Unless sfExtended is set, "." continues the identifier, so "a.b" is one token.
        if (IsIdentifierStart(c) || IsDigit(c) || (c == '.' && !extended)) {
            ascii = ascii && c < 0x80;
            continue;
        }
        break;
    }
    r.PutBack();
    t.text = QString(r.text + t.start, r.pos - t.start);
    ascii = ascii && t.text[0].unicode() < 0x80;
    if (ascii) {
        t.key = t.text;
        QChar* p = t.key.data();
        // ASCII identifiers are lowercased in place, A to Z only. Others go through NormalizeName.
        for (qsizetype i = 0; i < t.key.size(); ++i) {
            if (p[i].unicode() >= 'A' && p[i].unicode() <= 'Z')
                p[i] = QChar(p[i].unicode() + 32);
        }
    } else {
        t.key = NormalizeName(t.text);
    }
    t.keyword = FindKeyword(t.key);
    // Keywords yield their own token code; any other name yields tkIdentifier.
    t.code = t.keyword >= 0 ? KeywordToken(t.keyword) : static_cast<quint8>(tkIdentifier);
}

quint8 PairToken(TReader& r, ushort next, quint8 paired, quint8 single)
{
    // Reads one more character and puts it back unless it completes the pair.
    if (r.Read() == next)
        return paired;
    r.PutBack();
    return single;
}

} // namespace

QChar ChooseListSeparator(QChar decimalMark, QChar localeListSeparator)
{
    if (localeListSeparator != decimalMark)
        return localeListSeparator;
    // Example: a "," mark with "," as the locale's separator gives ";".
    return decimalMark == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QChar DecimalMark()
{
    // A function-local static, fixed at the first call.
    static const QChar mark = SpanishLocale::DecimalSeparator;
    return mark;
}

QChar ListSeparator()
{
    static const QChar separator = ChooseListSeparator(DecimalMark(), SpanishLocale::ListSeparator);
    return separator;
}

QString TokenDisplayName(quint8 token)
{
    static const char* const names[EvalTokenCount] = {
        "fin", "", "carácter", "número", "texto", "fecha", "hora", "fecha con hora", "identificador",
        "'('", "')'", "'['", "']'", "'*'", "'/'", "'+'", "'-'", "'='", "'=='", "'<>'", "'>'", "'<'",
        "'>='", "'<='", "'@'", "'&'", "'#'", "'|'", "", "'{'", "'}'", "'.'", "':'",
        "si", "entonces", "sino", "mientras", "haz", "modulo", "no", "y", "o",
        "uso de función", "uso de función"};
    // The table holds an empty name for tkSeparator, because the separator is only known at run
    // time.
    if (token == tkSeparator)
        return QLatin1Char('\'') + ListSeparator() + QLatin1Char('\'');
    return token < EvalTokenCount ? QString::fromUtf8(names[token]) : QString();
}

QString TokenSymbol(quint8 token)
{
    if (token < tkOpenParen || token > tkColon)
        return QString();
    if (token == tkSeparator)
        return ListSeparator();
    // Strips the quotes from the display name: "'('" gives "(".
    return TokenDisplayName(token).mid(1).chopped(1);
}

TEvalSource::TEvalSource(QString text)
    : text_(std::move(text)), slots_((static_cast<size_t>(text_.size()) + 1) * 4, nullptr)
{
}

TEvalTokenInfo TEvalSource::ScanFresh(qint32 from, quint8 flags) const
{
    TReader r{text_.constData(), Size(), from};
    TEvalTokenInfo t;
    ushort c = 0;
    for (;;) {
        t.toStart = r.Effect();
        t.start = r.pos;
        c = r.Read();
        // Blanks (1 to 32) loop again. "%%" comments run to the line end; a lone "%" runs to the
        // next "%" or to the end, where the next pass finds code 0 and yields tkEnd.
        if (c == 0 || c > 32) {
            if (c != '%')
                break;
            ushort next = r.Read();
            if (next == '%') {
                do
                    next = r.Read();
                while (next != 0 && next != 13 && next != 10);
            } else {
                while (next != 0 && next != '%')
                    next = r.Read();
            }
        }
    }
    if (c == 0) {
        t.code = tkEnd;
    } else if (c == '\'' || c == '"') {
        ScanText(r, t, c);
    } else if (IsDigit(c)) {
        ScanNumber(r, t);
    } else if (c == '|') {
        ScanDate(r, t);
    } else if (IsIdentifierStart(c)) {
        ScanIdentifier(r, t, flags & sfExtended);
    } else {
        switch (c) {
        case '#': t.code = tkHash; break;
        case '&': t.code = tkAmpersand; break;
        case '(': t.code = tkOpenParen; break;
        case ')': t.code = tkCloseParen; break;
        case '.': t.code = tkDot; break;
        case ':': t.code = tkColon; break;
        case '@': t.code = tkAt; break;
        case '[': t.code = tkOpenBracket; break;
        case ']': t.code = tkCloseBracket; break;
        case '{': t.code = tkOpenBrace; break;
        case '}': t.code = tkCloseBrace; break;
        case '<': {
            const ushort next = r.Read();
            // "<>" is not-equal and "<=" less-or-equal; otherwise the look-ahead is put back.
            t.code = next == '=' ? tkLessEqual : (next == '>' ? tkNotEqual : tkLess);
            if (t.code == tkLess)
                r.PutBack();
            break;
        }
        case '>': t.code = PairToken(r, '=', tkGreaterEqual, tkGreater); break;
        // A lone "=" is assignment and "==" is equality.
        case '=': t.code = PairToken(r, '=', tkEqual, tkAssign); break;
        default:
            // Inside brackets "*", "+", "-" and "/" become plain characters, while the list
            // separator is still recognised.
            if (flags & sfBrackets) {
                t.code = c == ListSeparator().unicode() ? tkSeparator : tkChar;
            } else {
                switch (c) {
                case '*': t.code = tkStar; break;
                case '+': t.code = tkPlus; break;
                case '-': t.code = tkMinus; break;
                case '/': t.code = tkSlash; break;
                default: t.code = c == ListSeparator().unicode() ? tkSeparator : tkChar; break;
                }
            }
            if (t.code == tkChar)
                t.text = QChar(c);
            break;
        }
    }
    // On error, Fail has already set end and toEnd.
    if (t.errorCode == 0) {
        t.end = r.pos;
        t.toEnd = r.Effect();
    }
    return t;
}

const TEvalTokenInfo* TEvalSource::ScanSlow(qint32 from, qint32 limit, quint8 flags, TEvalTokenInfo& scratch)
{
    // A reference into slots_, so storing a fresh token also fills the cache.
    const TEvalTokenInfo*& slot = slots_[static_cast<size_t>(from) * 4 + flags];
    const TEvalTokenInfo* token = slot;
    if (!token) {
        TEvalTokenInfo fresh = ScanFresh(from, flags);
        if (fresh.errorCode != 0) {
            scratch = std::move(fresh);
            token = &scratch;
        } else {
            // push_back on a deque keeps earlier elements in place, so the pointers held in slots
            // stay valid.
            tokens_.push_back(std::move(fresh));
            token = slot = &tokens_.back();
        }
    }
    // The limit applies to fresh and cached tokens alike, so a token at or past it is reported as
    // the end.
    if (token->start < limit)
        return token;
    return EndAt(limit, *token, scratch);
}
