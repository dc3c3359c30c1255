/*
 * Spells a number out in Spanish by splitting its whole part into thousands of millions, millions,
 * thousands and units, writing each group of 1 to 999 from the word tables, and then adding the
 * hundredths after "con" as céntimos. The gender applies to hundreds, to the thousands group and
 * to a final "un"; the millions groups and the cents are always written masculine. Values beyond
 * 999 999 999 999, non-finite values and a language marker other than "SP" fall back to
 * FloatToStr.
 */
#include "framework/core/NumberWords.h"

#include "framework/core/SpanishLocale.h"

#include <array>
#include <cmath>

namespace {

// "?" stands for the gender vowel, "!" for the ending of twenty.
constexpr std::array<const char*, 9> kUnits = {"un?", "dos", "tres", "cuatro", "cinco",
                                               "seis", "siete", "ocho", "nueve"};
constexpr std::array<const char*, 10> kTeens = {"diez", "once", "doce", "trece", "catorce",
                                                "quince", "dieciseis", "diecisiete", "dieciocho", "diecinueve"};
constexpr std::array<const char*, 9> kTens = {"diez", "veint!", "treinta", "cuarenta", "cincuenta",
                                              "sesenta", "setenta", "ochenta", "noventa"};
constexpr std::array<const char*, 9> kHundreds = {"ciento", "doscient?s", "trescient?s",
                                                  "cuatrocient?s", "quinient?s", "seiscient?s",
                                                  "setecient?s", "ochocient?s", "novecient?s"};

// The most that four groups of three digits can write.
constexpr double kLargest = 999999999999.0;

void AppendWord(QString& text, const QString& word)
{
    if (!text.isEmpty())
        text += u' ';
    text += word;
}

// One group of 1..999. A final group ends the number, so its "un" may
// become "uno" or "una"; inside ("veintiun mil") it stays "un".
QString Group(int n, bool masculine, bool final, bool uno)
{
    // Exactly 100 is "cien"; 101 to 199 begin with "ciento".
    if (n == 100)
        return QStringLiteral("cien");
    QString text;
    if (n > 99) {
        // The gender fills in the vowel: 300 gives "trescientos" or "trescientas".
        text = QString::fromLatin1(kHundreds[n / 100 - 1]).replace(u'?', masculine ? u'o' : u'a');
        n %= 100;
    }
    // The teens are whole words, so no unit follows them.
    if (n >= 10 && n <= 19) {
        AppendWord(text, QString::fromLatin1(kTeens[n - 10]));
        return text;
    }
    bool unitsJoined = false;
    if (n >= 20) {
        QString tens = QString::fromLatin1(kTens[n / 10 - 1]);
        n %= 10;
        // Twenty alone is "veinte", and with a unit it joins it as one word: 23 gives
        // "veintitres". The other tens add " y": 35 gives "treinta y cinco".
        if (tens.endsWith(u'!')) {
            tens.back() = n > 0 ? u'i' : u'e';
            unitsJoined = true;
        } else if (n > 0) {
            tens += QStringLiteral(" y");
        }
        AppendWord(text, tens);
    }
    if (n > 0) {
        QString unit = QString::fromLatin1(kUnits[n - 1]);
        if (n == 1)
            unit = !final ? QStringLiteral("un") : !masculine ? QStringLiteral("una") : uno ? QStringLiteral("uno") : QStringLiteral("un");
        if (unitsJoined)
            text += unit;
        else
            AppendWord(text, unit);
    }
    return text;
}

} // namespace

QString LanguageMarker()
{
    return QStringLiteral("SP");
}

QString NumberToWords(double value, bool masculine, bool uno)
{
    if (LanguageMarker() != u"SP" || !std::isfinite(value) || std::fabs(value) > kLargest)
        return FloatToStr(value);
    if (value == 0)
        return QStringLiteral("cero");

    QString text;
    double x = value;
    if (x < 0) {
        text = QStringLiteral("menos");
        x = -x;
    }
    int cents = 0;
    if (x != std::trunc(x)) {
        // The fraction is rounded to the nearest hundredth: for 12.05, cents is 5.
        cents = static_cast<int>(std::nearbyint((x - std::trunc(x)) * 100));
        x = std::trunc(x);
    }

    bool thousandMillions = false;
    // The thousands of millions set a flag, so that a missing millions group still gets the word
    // "millones": 2 000 000 000 gives "dos mil millones".
    if (x > 999999999) {
        const double t = std::trunc(x / 1e9);
        AppendWord(text, t == 1 ? QStringLiteral("mil") : Group(int(t), true, false, uno) + QStringLiteral(" mil"));
        thousandMillions = true;
        x -= t * 1e9;
    }
    if (x > 999999) {
        const double m = std::trunc(x / 1e6);
        if (m == 1)
            AppendWord(text, thousandMillions ? QStringLiteral("un millones") : QStringLiteral("un millon"));
        else
            AppendWord(text, Group(int(m), true, false, uno) + QStringLiteral(" millones"));
        x = std::fmod(x, 1e6);
    } else if (thousandMillions) {
        text += QStringLiteral(" millones");
    }
    if (x > 999) {
        const double k = std::trunc(x / 1000);
        // The thousands group follows the caller's gender: 200 000 feminine gives "doscientas
        // mil".
        AppendWord(text, k == 1 ? QStringLiteral("mil") : Group(int(k), masculine, false, uno) + QStringLiteral(" mil"));
        x = std::fmod(x, 1000);
    }
    // Only this last group can end in "uno" or "una": 21 masculine with `uno` gives "veintiuno".
    if (x != 0)
        AppendWord(text, Group(int(x), masculine, true, uno));
    else if (text.isEmpty())
        text = QStringLiteral("Cero");
    else if (text == u"menos")
        text += QStringLiteral(" cero"); // "-0,5" would otherwise read "menos con ...".

    if (cents != 0) {
        text += QStringLiteral(" con ");
        // The cents are always masculine, and one hundredth keeps the singular: 12.05 gives "doce
        // con cinco céntimos".
        text += Group(cents, true, true, uno) + QStringLiteral(" céntimo");
        if (cents > 1)
            text += u's';
    }
    return text;
}
