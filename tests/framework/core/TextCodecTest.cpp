/*
 * Checks that Windows-1252 encoding undoes decoding for all 256 byte values, and turns characters
 * the code page lacks into question marks.
 */
#include "framework/core/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, Windows1252EncodingInvertsDecodingForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(all, EncodeWindows1252(DecodeWindows1252(all)));
}

TEST(TextCodec, Windows1252EncodingOfCharactersItCannotHold)
{
    EXPECT_EQ(QByteArray("\x80 \xF1 ? ?"), EncodeWindows1252(QStringLiteral("€ ñ 中 ☺")));
}

} // namespace
