// The script tokenizer. A source text keeps every token it has scanned, keyed
// by where the scan started and the two flags that change scanning, so a
// block run a million times is scanned once. Reading positions, lines and
// columns follow the character-by-character rules, look-ahead included.
#pragma once

#include "evaluator/core/EvalError.h"
#include "evaluator/core/EvalValue.h"

#include <QString>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

struct TDirectPlan;

enum TEvalToken : quint8 {
    tkEnd = 0,
    tkScanning = 1,
    tkChar = 2,
    tkNumber = 3,
    tkText = 4,
    tkDate = 5,
    tkTime = 6,
    tkDateTime = 7,
    tkIdentifier = 8,
    tkOpenParen = 9,
    tkCloseParen = 10,
    tkOpenBracket = 11,
    tkCloseBracket = 12,
    tkStar = 13,
    tkSlash = 14,
    tkPlus = 15,
    tkMinus = 16,
    tkAssign = 17,
    tkEqual = 18,
    tkNotEqual = 19,
    tkGreater = 20,
    tkLess = 21,
    tkGreaterEqual = 22,
    tkLessEqual = 23,
    tkAt = 24,
    tkAmpersand = 25,
    tkHash = 26,
    tkBar = 27,
    tkSeparator = 28,
    tkOpenBrace = 29,
    tkCloseBrace = 30,
    tkDot = 31,
    tkColon = 32,
    tkSi = 33,
    tkEntonces = 34,
    tkSino = 35,
    tkMientras = 36,
    tkHaz = 37,
    tkModulo = 38,
    tkNo = 39,
    tkY = 40,
    tkO = 41,
    tkFunction = 42,
    tkHostFunction = 43,
};
constexpr int EvalTokenCount = 44;

// Display name of a token in syntax messages ("fin", "'('", "si", ...).
QString TokenDisplayName(quint8 token);
// Symbol of tokens 9..32; token 28 gives the list separator.
QString TokenSymbol(quint8 token);

// Fixed at start-up from the locale.
QChar DecimalMark();
QChar ListSeparator();
// The separator rule: the locale's list separator unless it equals the
// decimal mark, then ";" for a "," mark and "," otherwise.
QChar ChooseListSeparator(QChar decimalMark, QChar localeListSeparator);

// How reading a stretch of text moves the line and column counters.
struct TLineEffect {
    qint32 lines = 0;
    bool reset = false; // a line break set the column absolutely
    qint32 column = 0;  // absolute when reset, else added

    void Apply(qint32& line, qint32& col) const
    {
        line += lines;
        col = reset ? column : col + column;
    }
};

struct TEvalTokenInfo {
    quint8 code = tkEnd;
    qint32 start = 0;          // offset of the token's first character
    qint32 end = 0;            // reading position after the token
    TLineEffect toStart;       // from the scan start to the token start
    TLineEffect toEnd;         // from the scan start to the reading position
    double number = 0;         // numbers, dates and times
    QString text;              // text literal, identifier as written, character
    QString key;               // identifiers: NormalizeName of the text
    qint32 keyword = -1;       // index in KeywordTable
    mutable TLookupCache lookup; // identifiers: the last variable or field lookup
    // Failure while scanning (a malformed literal) and where it was found.
    TEvalError errorCode = erNone;
    qint32 errorStart = 0;
    // "{" only, filled on first skip: the matching "}" and the reading state
    // after it, relative to the end of "{".
    mutable qint32 blockClose = -1;
    mutable qint32 blockAfter = 0;
    mutable TLineEffect blockEffect;
};

// Scanning flags that change the tokens.
enum TScanFlags : quint8 {
    sfExtended = 1,   // "." ends identifiers
    sfBrackets = 2,   // inside an external value: operators are characters
};

class TEvalSource : public TEvalShared {
public:
    explicit TEvalSource(QString text);

    const QString& Text() const { return text_; }
    qint32 Size() const { return static_cast<qint32>(text_.size()); }

    // The token whose scan starts at `from`. A token that would start at or
    // after `limit` is reported as the end of the text; that end and tokens
    // that failed to scan are built in `scratch`, which the caller owns.
    const TEvalTokenInfo* Scan(qint32 from, qint32 limit, quint8 flags, TEvalTokenInfo& scratch)
    {
        const TEvalTokenInfo* token = slots_[static_cast<size_t>(from) * 4 + flags];
        if (!token)
            return ScanSlow(from, limit, flags, scratch);
        if (token->start < limit)
            return token;
        return EndAt(limit, *token, scratch);
    }

    // The code of that token, without building an end token when it is cached.
    quint8 PeekCode(qint32 from, qint32 limit, quint8 flags)
    {
        const TEvalTokenInfo* token = slots_[static_cast<size_t>(from) * 4 + flags];
        if (token)
            return token->start < limit ? token->code : quint8(tkEnd);
        TEvalTokenInfo scratch;
        return ScanSlow(from, limit, flags, scratch)->code;
    }

    // The compiled plan of the block starting at `start`, read with `flags`
    // (DirectBlock.h); none until one is kept. The last plans asked for are
    // found again without the map: a loop asks for two on every turn.
    TDirectPlan* BlockPlan(qint32 start, quint8 flags)
    {
        const quint64 key = static_cast<quint64>(start) * 4 + flags;
        TRecentPlan& recent = recentPlans_[static_cast<quint32>(start + flags) % kRecentPlans];
        if (recent.key == key)
            return recent.plan;
        const auto found = plans_.find(key);
        if (found == plans_.end())
            return nullptr;
        recent = TRecentPlan{key, found->second.get()};
        return recent.plan;
    }
    TDirectPlan* KeepBlockPlan(qint32 start, quint8 flags, std::shared_ptr<TDirectPlan> plan)
    {
        return (plans_[static_cast<quint64>(start) * 4 + flags] = std::move(plan)).get();
    }

private:
    // The end of the text at `limit`, where `next` would have started: only
    // the fields an end token is read for.
    static const TEvalTokenInfo* EndAt(qint32 limit, const TEvalTokenInfo& next, TEvalTokenInfo& scratch)
    {
        const TLineEffect toStart = next.toStart;
        scratch.code = tkEnd;
        scratch.errorCode = erNone;
        scratch.start = limit;
        scratch.end = limit;
        scratch.toStart = toStart;
        scratch.toEnd = toStart;
        return &scratch;
    }
    const TEvalTokenInfo* ScanSlow(qint32 from, qint32 limit, quint8 flags, TEvalTokenInfo& scratch);
    TEvalTokenInfo ScanFresh(qint32 from, quint8 flags) const;

    QString text_;
    std::vector<const TEvalTokenInfo*> slots_; // offset * 4 + flags
    std::deque<TEvalTokenInfo> tokens_;       // stable addresses
    std::unordered_map<quint64, std::shared_ptr<TDirectPlan>> plans_;
    struct TRecentPlan {
        quint64 key = ~quint64(0);
        TDirectPlan* plan = nullptr;
    };
    static constexpr int kRecentPlans = 8;
    TRecentPlan recentPlans_[kRecentPlans];
};
