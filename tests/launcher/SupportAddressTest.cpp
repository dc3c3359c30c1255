/*
 * Tests the parsing and validation of the support address. SplitHostPort separates host from port,
 * and IsValidSupportAddress accepts exactly one host name, IPv4 address or bracketed IPv6 address,
 * with an optional port.
 */
#include "launcher/SupportAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitHostPort, BracketedHostEndsAtItsBracketOthersAtTheFirstColon)
{
    const struct {
        const char* name;
        QString line;
        QString host;
        // A port of nullopt means no colon was found, while an empty string means the colon was
        // there with nothing after it.
        std::optional<QString> port;
    } cases[] = {
        {"name alone", "soporte", "soporte", std::nullopt},
        {"name and port", "soporte:5500", "soporte", "5500"},
        {"name and colon", "soporte:", "soporte", ""},
        {"two colons: the port keeps the second", "a:1:2", "a", "1:2"},
        {"bracketed IPv6 and port", "[::1]:5500", "[::1]", "5500"},
        {"bracketed IPv6 alone", "[fe80::1]", "[fe80::1]", std::nullopt},
        {"blanks before the bracket", "  [::1]:5500", "  [::1]", "5500"},
        {"something after the bracket: the first colon again", "[::1]x:5", "[", ":1]x:5"},
        {"IPv6 without brackets", "::1", "", ":1"},
    };
    // A bracket counts as the end of the host only when the bracket is followed by a colon or by
    // the end of the line. Otherwise the first colon splits the line, so "[::1]x:5" gives host "["
    // and port ":1]x:5". Blanks before the host are kept.
    for (const auto& c : cases) {
        const THostPort parts = SplitHostPort(c.line);
        EXPECT_EQ(parts.host, c.host) << c.name;
        EXPECT_EQ(parts.port, c.port) << c.name;
    }
}

TEST(IsValidSupportAddress, OneHostAndAnOptionalPort)
{
    // The longest accepted name is 253 characters with dots at 63, 127 and 191. That gives labels
    // of 63, 63, 63 and 61 characters, each at the 63-character limit or below it.
    const QString accepted[] = {
        "soporte",
        "soporte.velkaro.es",
        "soporte-1.velkaro.es:5500",
        "a.b",
        "127.0.0.1",
        "10.0.0.7:5500",
        "h:1",
        "h:65535",
        "[::1]",
        "[::1]:5500",
        "[2001:db8::ff00:42:8329]:5901",
        "[::ffff:192.0.2.1]:80",
        "3com.example",
        QString(63, u'a') + ".es",
        QString(253, u'a').replace(63, 1, u'.').replace(127, 1, u'.').replace(191, 1, u'.'),
    };
    for (const QString& address : accepted)
        EXPECT_TRUE(IsValidSupportAddress(address)) << address.toStdString();

    // Ports must be plain digits from 1 to 65535. Labels must not start or end with a hyphen.
    // All-digit dotted names must be valid four-part IPv4 addresses without leading zeros. Names
    // must stay within 253 characters and labels within 63. Any character outside ASCII letters,
    // digits, hyphen and dot in a host name is refused.
    const QString refused[] = {
        "",
        "host:port:extra",
        "h:1:2",
        "h:",
        "h:0",
        "h:65536",
        "h:2147483647",
        "h:99999999999",
        "h:+80",
        "h:-1",
        "h: 80",
        "h:80 ",
        "-rfbauth",
        "-h:1",
        "h-:1",
        "a..b",
        ".a",
        "a.",
        "ho st",
        "ho_st",
        "h\t:1",
        "h\n",
        "h:1\r",
        QString("h") + QChar(0x7f),
        QString("ho") + QChar(0x200b) + "st",
        QString("soporte") + QChar(0x202e) + "se.",
        "soporté.es",
        "h\xc3",
        "256.1.1.1",
        "1.2.3",
        "1.2.3.4.5",
        "01.2.3.4",
        "999",
        "[::1]:",
        "[::1]:0",
        "[::1]:65536",
        "[:5901",
        "[::1",
        "::1",
        "[fe80::1%eth0]",
        "[1.2.3.4]",
        "[]",
        "[::1]x",
        "[[::1]]",
        QString(64, u'a') + ".es",
        QString(254, u'a'),
        QString(253, u'a').replace(63, 1, u'.').replace(127, 1, u'.').replace(191, 1, u'.') + u'a',
        QString(10000, u'a'),
        QString(1 << 20, u'b') + ":5500",
    };
    // Only the first 80 characters are printed, because some refused inputs run to a million
    // characters.
    for (const QString& address : refused)
        EXPECT_FALSE(IsValidSupportAddress(address)) << address.left(80).toStdString();
}

} // namespace
