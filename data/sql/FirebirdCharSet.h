// The character set a Firebird connection talks in (its lc_ctype): every
// text the driver sends or reads, statement texts and names included, is
// converted here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

class TFirebirdCharSet {
public:
    // An empty name is WIN1252, the layer's default.
    explicit TFirebirdCharSet(const QString& name = QString());

    // The name in upper case, as the server knows it.
    const QString& Name() const { return name_; }
    // False for a set this driver cannot convert.
    bool Valid() const { return kind_ != ckUnsupported; }

    QString Decode(const QByteArray& bytes) const;
    // Characters the set cannot hold become "?".
    QByteArray Encode(const QString& text) const;

private:
    enum TKind { ckWindows1252, ckUtf8, ckLatin1, ckConverter, ckUnsupported };
    QString name_;
    TKind kind_ = ckUnsupported;
    mutable QStringDecoder decoder_;
    mutable QStringEncoder encoder_;
};
