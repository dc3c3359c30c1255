/*
 * Splits a hint row into runs of one colour and weight by walking the text once. At each
 * backslash, Argument tests for a colour or a style command. Each command first flushes the text
 * gathered so far and then changes the look of the run that follows. Colour and bold carry over
 * from run to run.
 */
#include "evaluator/windows/FormattedText.h"

#include <QRgb>

#include <array>

namespace {

struct TNamedColor {
    const char* name;
    QRgb rgb;
};

constexpr std::array<TNamedColor, 6> kColors = {{
    {"clBlack", qRgb(0, 0, 0)},
    {"clGreen", qRgb(0, 128, 0)},
    {"clBlue", qRgb(0, 0, 255)},
    {"clMaroon", qRgb(128, 0, 0)},
    {"clNavy", qRgb(0, 0, 128)},
    {"clRed", qRgb(255, 0, 0)},
}};

// The argument of "\command{" at `at`, or a null string when the text there
// is not that command.
QString Argument(const QString& text, qsizetype at, QLatin1StringView command, qsizetype& end)
{
    // `end` is written only when the whole command and its closing brace are found; a command with
    // no "}" stays plain text.
    if (!QStringView(text).mid(at).startsWith(command))
        return QString();
    const qsizetype open = at + command.size();
    const qsizetype close = text.indexOf(u'}', open);
    if (close < 0)
        return QString();
    end = close + 1;
    return text.mid(open, close - open);
}

} // namespace

QList<TFormattedRun> ParseFormattedText(const QString& text, const QColor& color)
{
    QList<TFormattedRun> runs;
    TFormattedRun current{QString(), color, false};
    const auto flush = [&] {
        if (!current.text.isEmpty())
            runs.append(current);
        current.text.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = 0;
        if (text[i] == u'\\') {
            const QString name = Argument(text, i, QLatin1StringView("\\color{"), end);
            if (!name.isNull()) {
                flush();
                // An unknown colour name is still consumed, but it leaves the colour as it was.
                for (const TNamedColor& named : kColors) {
                    if (name == QLatin1StringView(named.name))
                        current.color = QColor(named.rgb);
                }
                i = end;
                continue;
            }
            const QString style = Argument(text, i, QLatin1StringView("\\style{"), end);
            // For "a\style{+B}b" in black, this gives ("a", black, normal) and then ("b", black,
            // bold); any other style argument stays as text.
            if (style == QStringLiteral("+B") || style == QStringLiteral("-B") || style == QStringLiteral("~B")) {
                flush();
                current.bold = style == QStringLiteral("~B") ? !current.bold : style == QStringLiteral("+B");
                i = end;
                continue;
            }
        }
        current.text += text[i];
        ++i;
    }
    flush();
    return runs;
}
