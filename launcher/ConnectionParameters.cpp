/*
 * Builds a "host" or "host:port" string from a text document. The first line gives the host and an
 * optional port. A later [Tecnicos] section lists name=port entries, and when it has a valid one,
 * the caller's chooser picks a port that replaces the first line's. A chooser that returns nothing
 * counts as a cancellation, and RaiseVlException is called.
 */
#include "launcher/ConnectionParameters.h"

#include "framework/core/Exceptions.h"
#include "framework/core/TextUtils.h"
#include "launcher/SupportAddress.h"

#include <algorithm>

namespace {

// Lines end at CR, LF or CR LF; a break at the very end opens no new line.
QStringList SplitLines(const QString& text)
{
    // "a\r\nb\n" gives "a", "b"; "a\n\nb" gives "a", "", "b"; empty text gives no lines.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Blanks around a section line are every character up to the space.
QString TrimControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return text.mid(first, last - first);
}

// A decimal integer after optional leading spaces, with an optional sign;
// anything else (trailing blanks, tabs, a number out of range) reads as -1.
int ReadNumber(const QString& text)
{
    // " 42" reads 42 and "-5" reads -5, while "42 ", "4a", "+" and an overflowing "99999999999"
    // read -1.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const QStringView number = QStringView(text).mid(i);
    const QStringView digits = number.startsWith(u'-') || number.startsWith(u'+') ? number.mid(1) : number;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return -1;
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : -1;
}

std::optional<int> TechnicianStage(const QStringList& lines, const TTechnicianChooser& chooseTechnician)
{
    const TTechnicianList technicians = ParseTechnicians(lines);
    if (technicians.isEmpty())
        return std::nullopt;
    // Called only with a non-empty list; the chosen value becomes the port itself.
    const std::optional<int> chosen = chooseTechnician(technicians);
    if (!chosen)
        RaiseVlException(QStringLiteral("Cancelado por el usuario"));
    return chosen;
}

} // namespace

TTechnicianList ParseTechnicians(const QStringList& lines)
{
    TTechnicianList technicians;
    qsizetype i = 0;
    // Without the header, i ends at the list size, the entry loop never runs and the list is
    // empty.
    while (i < lines.size() && TrimControls(lines[i]).compare(u"[Tecnicos]", Qt::CaseInsensitive) != 0)
        ++i;
    for (++i; i < lines.size() && !TrimControls(lines[i]).startsWith(u'['); ++i) {
        const qsizetype equals = lines[i].indexOf(u'=');
        if (equals < 0)
            continue;
        const int number = ReadNumber(lines[i].mid(equals + 1));
        // The name keeps any blanks before '=': "Ana = 5900" gives "Ana " and 5900; 0, negatives,
        // -1 reads and numbers over kMaxPort are dropped.
        if (number > 0 && number <= kMaxPort)
            technicians.append({lines[i].left(equals), number});
    }
    return technicians;
}

QString ParseConnectionParameters(const QString& document, const TTechnicianChooser& chooseTechnician)
{
    const QStringList lines = SplitLines(document);
    if (lines.isEmpty())
        return QString();
    const THostPort first = SplitHostPort(lines.first());
    QString port = first.port.value_or(QString());
    if (const std::optional<int> technician = TechnicianStage(lines.mid(1), chooseTechnician))
        port = QString::number(*technician);
    // No port or a blank one gives the bare host; "srv" with 5901 chosen gives "srv:5901".
    return IsBlank(port) ? first.host : first.host + u':' + port;
}
