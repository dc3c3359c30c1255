#include "framework/core/RtfText.h"

#include "framework/core/TextCodec.h"

#include <QByteArray>
#include <QLatin1String>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <vector>

// One pass over the document with a stack of group states. Nothing is
// recursive, braces only push and pop, and every escape reads at most what
// is left of the text, so no input can make the reader crash or loop.

namespace {

constexpr int kDefaultCodePage = 1252;
// Groups nested deeper than this share the state of the deepest one kept.
constexpr std::size_t kMaxGroupDepth = 256;
// Numeric parameters saturate here; no meaningful one comes near it.
constexpr qint64 kMaxParameter = 1'000'000'000;

// Destinations whose text is not body text even when a writer leaves out
// the "\*" that marks them as ignorable.
constexpr const char* kSkippedDestinations[] = {
    "colortbl", "fldinst", "filetbl", "fonttbl", "footer", "footerf", "footerl", "footerr",
    "footnote", "header", "headerf", "headerl", "headerr", "info", "listoverridetable", "listtable",
    "listtext", "nonshppict", "objdata", "pict", "pn", "pntext", "revtbl", "stylesheet",
    "tc", "txe", "xe",
};

struct TNamedCharacter {
    const char* word;
    char16_t character;
};

constexpr TNamedCharacter kNamedCharacters[] = {
    {"tab", u'\t'},          {"cell", u'\t'},          {"emdash", u'\u2014'},    {"endash", u'\u2013'},
    {"bullet", u'\u2022'},   {"lquote", u'\u2018'},    {"rquote", u'\u2019'},    {"ldblquote", u'\u201C'},
    {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'},  {"enspace", u'\u2002'},   {"qmspace", u'\u2005'},
};

bool IsLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int HexValue(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool IsSkippedDestination(QStringView word)
{
    return std::any_of(std::begin(kSkippedDestinations), std::end(kSkippedDestinations),
                       [word](const char* name) { return word == QLatin1String(name); });
}

class TRtfReader {
public:
    explicit TRtfReader(const QString& rtf) : in_(rtf) {}
    QString Read();

private:
    struct TGroup {
        bool skip = false;     // inside a destination whose text is left out
        int fallbackCount = 1; // characters after "\uN" that stand in for it
    };

    void OpenGroup();
    bool CloseGroup();
    void Escape();
    void ControlWord();
    void Apply(QStringView word, bool hasParameter, qint64 parameter);
    void HexByte();
    void Unicode(qint64 value);
    void SetCodePage(qint64 codePage);
    bool TakenAsFallback();
    void Character(QChar c);
    void Emit(QChar c);
    void Break(bool paragraph);
    void FlushBytes();
    TGroup& Top() { return groups_.back(); }

    const QString& in_;
    qsizetype pos_ = 0;
    std::vector<TGroup> groups_;
    int overflowDepth_ = 0;
    int pendingFallback_ = 0;
    QStringDecoder decoder_; // invalid while the code page is the default one
    QByteArray bytes_;       // "\'hh" bytes not yet decoded
    QString out_;
    bool endsWithParagraph_ = false;
};

QString TRtfReader::Read()
{
    while (pos_ < in_.size()) {
        const QChar c = in_[pos_++];
        if (c == u'{') {
            OpenGroup();
        } else if (c == u'}') {
            if (!CloseGroup())
                break; // the document's own group is closed; the rest is not part of it
        } else if (c == u'\\') {
            Escape();
        } else if (c != u'\r' && c != u'\n') {
            Character(c);
        }
    }
    FlushBytes();
    // The last paragraph mark ends the last paragraph rather than starting
    // an empty one.
    if (endsWithParagraph_)
        out_.chop(2);
    return out_;
}

void TRtfReader::OpenGroup()
{
    FlushBytes();
    pendingFallback_ = 0;
    if (groups_.size() < kMaxGroupDepth)
        groups_.push_back(groups_.empty() ? TGroup{} : Top());
    else
        ++overflowDepth_;
}

// False once the document's own group has closed.
bool TRtfReader::CloseGroup()
{
    FlushBytes();
    pendingFallback_ = 0;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return true;
    }
    groups_.pop_back();
    return !groups_.empty();
}

void TRtfReader::Escape()
{
    if (pos_ >= in_.size())
        return;
    const QChar c = in_[pos_];
    if (IsLetter(c)) {
        ControlWord();
        return;
    }
    ++pos_;
    if (c == u'\'') {
        HexByte();
        return;
    }
    if (TakenAsFallback())
        return;
    switch (c.unicode()) {
    case u'\\':
    case u'{':
    case u'}': Emit(c); break;
    case u'~': Emit(QChar(0x00A0)); break;  // non-breaking space
    case u'_': Emit(QChar(0x2011)); break;  // non-breaking hyphen
    case u'*': Top().skip = true; break;    // an ignorable destination follows
    case u'\r':
    case u'\n': Break(true); break;
    default: break; // optional hyphen, index and formula marks: no text
    }
}

// A word of letters, an optional signed number, and one blank that only
// delimits it.
void TRtfReader::ControlWord()
{
    const qsizetype start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_]))
        ++pos_;
    const QStringView word = QStringView(in_).mid(start, pos_ - start);
    const bool negative = pos_ + 1 < in_.size() && in_[pos_] == u'-' && IsDigit(in_[pos_ + 1]);
    if (negative)
        ++pos_;
    bool hasParameter = false;
    qint64 parameter = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        hasParameter = true;
        parameter = std::min(parameter * 10 + (in_[pos_].unicode() - u'0'), kMaxParameter);
        ++pos_;
    }
    if (negative)
        parameter = -parameter;
    if (pos_ < in_.size() && in_[pos_] == u' ')
        ++pos_;
    if (word == u"bin") {
        // Raw bytes that must not be read as RTF.
        pos_ += std::clamp<qint64>(parameter, 0, in_.size() - pos_);
        TakenAsFallback();
        return;
    }
    if (TakenAsFallback())
        return;
    Apply(word, hasParameter, parameter);
}

void TRtfReader::Apply(QStringView word, bool hasParameter, qint64 parameter)
{
    if (word == u"par" || word == u"row") {
        Break(true);
    } else if (word == u"line") {
        Break(false);
    } else if (word == u"u") {
        if (hasParameter)
            Unicode(parameter);
    } else if (word == u"uc") {
        if (hasParameter && parameter >= 0)
            Top().fallbackCount = int(parameter);
    } else if (word == u"ansicpg") {
        if (hasParameter)
            SetCodePage(parameter);
    } else if (IsSkippedDestination(word)) {
        Top().skip = true;
    } else {
        for (const TNamedCharacter& named : kNamedCharacters) {
            if (word == QLatin1String(named.word)) {
                Emit(QChar(named.character));
                break;
            }
        }
    }
}

// Two hex digits; a truncated or malformed escape gives nothing.
void TRtfReader::HexByte()
{
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        if (pos_ >= in_.size())
            return;
        const int digit = HexValue(in_[pos_]);
        if (digit < 0)
            return;
        value = value * 16 + digit;
        ++pos_;
    }
    if (TakenAsFallback() || Top().skip)
        return;
    bytes_.append(char(value));
}

// Values above 32767 are written negative; readers that do not know "\u"
// see the fallback characters that follow instead, which we skip.
void TRtfReader::Unicode(qint64 value)
{
    if (value >= -32768 && value <= 65535)
        Emit(QChar(char16_t(value < 0 ? value + 65536 : value)));
    pendingFallback_ = Top().fallbackCount;
}

void TRtfReader::SetCodePage(qint64 codePage)
{
    FlushBytes();
    decoder_ = codePage == kDefaultCodePage
        ? QStringDecoder()
        : QStringDecoder(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData(), QStringDecoder::Flag::Stateless);
}

bool TRtfReader::TakenAsFallback()
{
    if (pendingFallback_ == 0)
        return false;
    --pendingFallback_;
    return true;
}

void TRtfReader::Character(QChar c)
{
    if (!TakenAsFallback())
        Emit(c);
}

void TRtfReader::Emit(QChar c)
{
    FlushBytes();
    if (Top().skip)
        return;
    out_ += c;
    endsWithParagraph_ = false;
}

void TRtfReader::Break(bool paragraph)
{
    FlushBytes();
    if (Top().skip)
        return;
    out_ += QStringLiteral("\r\n");
    endsWithParagraph_ = paragraph;
}

// Bytes are decoded together so that a character written as two bytes in
// a multi-byte code page comes out whole.
void TRtfReader::FlushBytes()
{
    if (bytes_.isEmpty())
        return;
    out_ += decoder_.isValid() ? QString(decoder_.decode(bytes_)) : DecodeWindows1252(bytes_);
    bytes_.clear();
    endsWithParagraph_ = false;
}

} // namespace

QString RtfToPlainText(const QString& rtf)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return rtf;
    return TRtfReader(rtf).Read();
}
