// Syntax colouring of scripts. The scan of one line is a plain function over
// the state the previous line left (inside a "%...%" comment or a text the
// line goes on in); words match keywords and built-in names as scripts do,
// by NormalizeName, so letter case and acute accents do not count.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

enum TScriptTokenClass { tcKeyword, tcFunction, tcOperator, tcComment, tcText };
inline constexpr int kScriptTokenClassCount = 5;

// Where a line ends: in code, or inside a construct that goes on.
enum TScriptLineState { lsCode = 0, lsComment = 1, lsApostrophe = 2, lsQuote = 3 };

struct TScriptSpan {
    int start = 0;
    int length = 0;
    TScriptTokenClass kind = tcKeyword;

    bool operator==(const TScriptSpan&) const = default;
};

struct TScriptWords {
    QSet<QString> keywords;  // NormalizeName keys
    QSet<QString> functions; // NormalizeName keys
    QString operatorChars;
};

// The evaluator's keywords, built-in names and operator symbols; ";" is an
// operator whatever the list separator.
const TScriptWords& ScriptWords();

// The coloured spans of `line` in order, starting in `state`; returns the
// state the line ends in. "%%" comments to the line's end, "%" to the next
// "%"; texts run between apostrophes or double quotes, "$" escaping the
// character after it as scripts read them.
TScriptLineState ScanScriptLine(const QString& line, TScriptLineState state, const TScriptWords& words,
                                QList<TScriptSpan>& spans);

class TScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TScriptHighlighter(QObject* parent = nullptr);

    // Keywords bold in the text colour; functions bold green; operators
    // maroon; comments RGB 0, 128, 255; texts blue.
    static QTextCharFormat FormatOf(TScriptTokenClass kind);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::array<QTextCharFormat, kScriptTokenClassCount> formats_;
    QList<TScriptSpan> spans_;
};
