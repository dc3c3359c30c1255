/*
 * Decodes file bytes as UTF-8, falling back to Windows-1252 when they are not valid UTF-8, and
 * writes text back as UTF-8. The Windows-1252 mapping is byte equals code point except for bytes
 * 0x80 to 0x9F, which go through the table in both directions.
 */
#include "framework/core/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>

namespace {

// Code points of bytes 0x80..0x9F; the five unassigned bytes map to the
// C1 control of the same number, as Windows' own conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    // One byte gives exactly one UTF-16 unit, so the string is sized up front and filled in place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray EncodeWindows1252(const QString& text)
{
    // Each UTF-16 unit gives one byte, so a character outside the BMP becomes two '?' bytes.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char b = '?';
        // Units 0x00-0x7F and 0xA0-0xFF are the same byte; others are searched in the table, so
        // U+20AC gives 0x80.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            b = char(u);
        else
            for (int i = 0; i < 32; ++i)
                if (kHighControls[i] == u)
                    b = char(0x80 + i);
        *out++ = b;
    }
    return bytes;
}

QString DecodeText(const QByteArray& bytes)
{
    // A stateless decoder reports any invalid sequence through hasError, which selects the
    // Windows-1252 fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return DecodeWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool ReadTextFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = DecodeText(file.readAll());
    return true;
}

bool WriteTextFile(const QString& path, const QString& text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
