// Text files are UTF-8; older files written by Windows programs are
// Windows-1252. Reading accepts both, writing is always UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

// UTF-8 (a byte-order mark is skipped) when the bytes are valid UTF-8,
// Windows-1252 otherwise.
QString DecodeText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
// Characters Windows-1252 cannot hold become "?".
QByteArray EncodeWindows1252(const QString& text);

// Reads a whole text file; false when it cannot be opened.
bool ReadTextFile(const QString& path, QString& text);
// Writes the whole file as UTF-8 or leaves the old one as it was; false
// when it cannot be written.
bool WriteTextFile(const QString& path, const QString& text);
