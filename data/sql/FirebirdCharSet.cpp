/*
 * Maps a Firebird character-set name to one conversion and applies it in both directions. The
 * constructor trims and upper-cases the name. It then picks a built-in path for WIN1252 or NONE,
 * UTF8 or UNICODE_FSS, and ISO8859_1 or ASCII. Other WIN125x, ISO8859_n and KOI8R/U names get a
 * stateless Qt decoder and encoder pair. Any other name leaves the kind unsupported. Decode and
 * Encode switch on that kind and return an empty result when it is unsupported.
 */
#include "data/sql/FirebirdCharSet.h"

#include "framework/core/TextCodec.h"

#include <QRegularExpression>

namespace {

// The name Qt's converters know for a Firebird single-byte set, or empty.
QByteArray ConverterName(const QString& name)
{
    // Each pattern captures the part that Qt's name reuses: WIN1251 gives "windows-1251",
    // ISO8859_5 gives "ISO-8859-5" and KOI8R gives "KOI8-R". WIN1252 and ISO8859_1 never reach
    // here, because the constructor matches them first.
    static const QRegularExpression windows(QStringLiteral("^WIN(125\\d)$"));
    static const QRegularExpression iso(QStringLiteral("^ISO8859_(\\d+)$"));
    static const QRegularExpression koi(QStringLiteral("^KOI8([RU])$"));
    if (const auto m = windows.match(name); m.hasMatch())
        return "windows-" + m.captured(1).toLatin1();
    if (const auto m = iso.match(name); m.hasMatch())
        return "ISO-8859-" + m.captured(1).toLatin1();
    if (const auto m = koi.match(name); m.hasMatch())
        return "KOI8-" + m.captured(1).toLatin1();
    return QByteArray();
}

} // namespace

TFirebirdCharSet::TFirebirdCharSet(const QString& name)
    : name_(name.trimmed().isEmpty() ? QStringLiteral("WIN1252") : name.trimmed().toUpper())
{
    // NONE passes bytes through unconverted: the system's single-byte text.
    if (name_ == QLatin1String("WIN1252") || name_ == QLatin1String("NONE")) {
        kind_ = ckWindows1252;
    } else if (name_ == QLatin1String("UTF8") || name_ == QLatin1String("UNICODE_FSS")) {
        kind_ = ckUtf8;
    } else if (name_ == QLatin1String("ISO8859_1") || name_ == QLatin1String("ASCII")) {
        kind_ = ckLatin1;
    } else if (const QByteArray converter = ConverterName(name_); !converter.isEmpty()) {
        // Stateless: each Decode or Encode call converts its input on its own, with no partial
        // sequence carried over from the previous call.
        decoder_ = QStringDecoder(converter.constData(), QStringConverter::Flag::Stateless);
        encoder_ = QStringEncoder(converter.constData(), QStringConverter::Flag::Stateless);
        // If Qt lacks either converter, the kind stays ckUnsupported and Valid reports false.
        if (decoder_.isValid() && encoder_.isValid())
            kind_ = ckConverter;
    }
}

QString TFirebirdCharSet::Decode(const QByteArray& bytes) const
{
    switch (kind_) {
    case ckWindows1252: return DecodeWindows1252(bytes);
    case ckUtf8: return QString::fromUtf8(bytes);
    case ckLatin1: return QString::fromLatin1(bytes);
    case ckConverter: return decoder_.decode(bytes);
    case ckUnsupported: break;
    }
    return QString();
}

QByteArray TFirebirdCharSet::Encode(const QString& text) const
{
    switch (kind_) {
    case ckWindows1252: return EncodeWindows1252(text);
    case ckUtf8: return text.toUtf8();
    case ckLatin1: return text.toLatin1();
    case ckConverter: return encoder_.encode(text);
    case ckUnsupported: break;
    }
    return QByteArray();
}
