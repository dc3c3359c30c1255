#include "framework/widgets/DesignFont.h"

#include "framework/widgets/ExtButt.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// Once the design font has been asked for, any font naming the design
// family resolves to the substitute.
TEST(DesignFont, DesignFamilyResolvesToSubstitute)
{
    EXPECT_EQ(QFontInfo(DesignFont()).family(), QString::fromLatin1(kDesignFontSubstitute));
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(kDesignFontFamily))).family(),
              QString::fromLatin1(kDesignFontSubstitute));
}

TEST(DesignFont, EightPointsAreElevenPixelsAt96Dpi)
{
    EXPECT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96);
    EXPECT_EQ(QFontInfo(DesignFont()).pixelSize(), 11);
    const QFont bold = DesignFont(true, 13);
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(QFontInfo(bold).pixelSize(), 13);
}

// The narrowest designed buttons (74 pixels, the technician dialog) must
// show their captions whole.
TEST(DesignFont, DesignedCaptionsFitTheirButtons)
{
    for (const char* caption : {"Aceptar", "Cancelar", "&Seleccionar", "&Detalles >>", "Teclado"}) {
        TExtButton button(QString::fromUtf8(caption));
        button.setFont(DesignFont());
        button.resize(74, 26);
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        const int textWidth = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text()).width();
        EXPECT_LE(textWidth, contents.width()) << caption;
    }
}

} // namespace
