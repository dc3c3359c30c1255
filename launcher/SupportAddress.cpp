/*
 * Validates the support centre address before it can reach the VNC server's command line.
 * SplitHostPort separates host and port without judging either. IsValidSupportAddress then
 * requires the host to be one of three forms: a bracketed IPv6 literal, an all-numeric dotted IPv4
 * address that inet_pton accepts, or a DNS name made of well-formed labels. Any port must be
 * decimal 1 to 65535. Address literals are limited to ASCII and bounded in length before inet_pton
 * sees them.
 */
#include "launcher/SupportAddress.h"

#include <QList>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// The DNS limits: 253 characters for a whole name and 63 for a single label.
constexpr qsizetype kMaxHostName = 253;
constexpr qsizetype kMaxLabel = 63;
// The longest text form of an IPv6 address, with an embedded IPv4 one.
constexpr qsizetype kMaxIpv6Text = 45;

bool IsAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsAllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsHostNameLabel(QStringView label)
{
    // A label needs a letter or digit at both ends, with hyphens only inside: "a-b" passes, while
    // "-ab" and "ab-" fail.
    return !label.isEmpty() && label.size() <= kMaxLabel && IsAsciiLetterOrDigit(label.front())
           && IsAsciiLetterOrDigit(label.back())
           && std::all_of(label.begin(), label.end(), [](QChar c) { return IsAsciiLetterOrDigit(c) || c == u'-'; });
}

// inet_pton reads only the plain forms: dotted decimal without leading zeros
// for IPv4, no zone for IPv6.
bool IsAddressOf(int family, QStringView text, qsizetype maxLength)
{
    // The ASCII check makes toLatin1 lossless, so no other character can turn into a "?" that
    // inet_pton would then parse.
    if (text.isEmpty() || text.size() > maxLength
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return false;
    // The buffer is sized for in6_addr, the larger of the two families, so it serves both calls.
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(family, text.toLatin1().constData(), address) == 1;
}

bool IsValidHost(QStringView host)
{
    // The brackets are stripped before parsing, so "[::1]" is tested as "::1".
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return IsAddressOf(AF_INET6, host.mid(1, host.size() - 2), kMaxIpv6Text);
    if (host.isEmpty() || host.size() > kMaxHostName)
        return false;
    const QList<QStringView> labels = host.split(u'.');
    // Labels all of digits read as an IPv4 address or not at all.
    if (std::all_of(labels.begin(), labels.end(), IsAllDigits))
        return IsAddressOf(AF_INET, host, kMaxHostName);
    // A name such as "host1.example" passes, because not every one of its labels is numeric.
    return std::all_of(labels.begin(), labels.end(), IsHostNameLabel);
}

bool IsValidPort(QStringView port)
{
    // The five-digit cap keeps toInt in range. For example, "05900" passes as 5900, while "0" and
    // "65536" fail.
    return !port.isEmpty() && port.size() <= 5 && IsAllDigits(port) && port.toInt() >= 1 && port.toInt() <= kMaxPort;
}

} // namespace

THostPort SplitHostPort(const QString& line)
{
    qsizetype start = 0;
    // Leading blanks are skipped only to recognise a bracket; the host that is returned still
    // contains them.
    while (start < line.size() && line[start] == u' ')
        ++start;
    if (start < line.size() && line[start] == u'[') {
        const qsizetype close = line.indexOf(u']', start);
        // "[::1]" alone has no port.
        if (close >= 0 && close + 1 == line.size())
            return {line, std::nullopt};
        // "[::1]:5500" splits into "[::1]" and "5500". A "]" followed by anything but ":" falls
        // through to the first-colon split below.
        if (close >= 0 && line[close + 1] == u':')
            return {line.left(close + 1), line.mid(close + 2)};
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {line, std::nullopt};
    // "host:5500" gives "host" and "5500". "host:" gives an empty port, which IsValidPort rejects,
    // and "a:b:c" gives the port "b:c".
    return {line.left(colon), line.mid(colon + 1)};
}

bool IsValidSupportAddress(const QString& address)
{
    const THostPort parts = SplitHostPort(address);
    // A missing port is accepted, but a present empty one is not.
    return IsValidHost(parts.host) && (!parts.port || IsValidPort(*parts.port));
}
