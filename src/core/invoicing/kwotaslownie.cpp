#include "core/invoicing/kwotaslownie.h"

#include <array>
#include <stdexcept>

namespace stelmar {

namespace {

using Words = std::array<const char16_t*, 10>;

// Covers 0 to 19, because the teens are single words; index 0 is empty so that a zero digit adds
// nothing.
constexpr std::array<const char16_t*, 20> kUnits = {
    u"",           u"jeden",      u"dwa",          u"trzy",        u"cztery",
    u"pięć",       u"sześć",      u"siedem",       u"osiem",       u"dziewięć",
    u"dziesięć",   u"jedenaście", u"dwanaście",    u"trzynaście",  u"czternaście",
    u"piętnaście", u"szesnaście", u"siedemnaście", u"osiemnaście", u"dziewiętnaście"};
constexpr Words kTens = {u"",
                         u"dziesięć",
                         u"dwadzieścia",
                         u"trzydzieści",
                         u"czterdzieści",
                         u"pięćdziesiąt",
                         u"sześćdziesiąt",
                         u"siedemdziesiąt",
                         u"osiemdziesiąt",
                         u"dziewięćdziesiąt"};
constexpr Words kHundreds = {u"",        u"sto",      u"dwieście",  u"trzysta",  u"czterysta",
                             u"pięćset", u"sześćset", u"siedemset", u"osiemset", u"dziewięćset"};

// Index 1 of the currency words carries the "many" form: a whole amount of exactly one is answered
// before the tables are reached, so index 1 only occurs in groups such as "1001".
constexpr Words kZloty = {u"złotych", u"złotych", u"złote",   u"złote",   u"złote",
                          u"złotych", u"złotych", u"złotych", u"złotych", u"złotych"};
constexpr Words kGrosz = {u"groszy", u"groszy", u"grosze", u"grosze", u"grosze",
                          u"groszy", u"groszy", u"groszy", u"groszy", u"groszy"};
constexpr Words kThousands = {u"tysięcy", u"tysiąc",  u"tysiące", u"tysiące", u"tysiące",
                              u"tysięcy", u"tysięcy", u"tysięcy", u"tysięcy", u"tysięcy"};
constexpr Words kMillions = {u"milionów", u"milion",   u"miliony",  u"miliony",  u"miliony",
                             u"milionów", u"milionów", u"milionów", u"milionów", u"milionów"};
constexpr Words kMilliards = {u"miliardów", u"miliard",   u"miliardy",  u"miliardy",  u"miliardy",
                              u"miliardów", u"miliardów", u"miliardów", u"miliardów", u"miliardów"};
// Beyond the milliards (a Decimal of grosze reaches about 92 biliardy): the same pattern continues.
constexpr Words kBillions = {u"bilionów", u"bilion",   u"biliony",  u"biliony",  u"biliony",
                             u"bilionów", u"bilionów", u"bilionów", u"bilionów", u"bilionów"};
constexpr Words kBilliards = {u"biliardów", u"biliard",   u"biliardy",  u"biliardy",  u"biliardy",
                              u"biliardów", u"biliardów", u"biliardów", u"biliardów", u"biliardów"};

QString word(const char16_t* text)
{
    return QString::fromUtf16(text);
}

int digit(QChar c)
{
    return c.unicode() - u'0';
}

// The words of the integer part of `text` (digits, separator, two decimals) and the currency word.
QString CzescSlownie(const QString& text, bool grosze)
{
    // Cuts three characters, the separator and two decimals, so it does not matter which separator
    // stands there.
    QString d = text.left(text.size() - 3);
    if (d == u"1")
        return grosze ? QStringLiteral("jeden grosz") : QStringLiteral("jeden złoty");
    if (d == u"0")
        return QStringLiteral("zero złotych");
    // The loop takes whole groups only, so a short number is padded: "56" becomes "056".
    if (d.size() < 3)
        d = d.rightJustified(3, u'0');

    QString result;
    int k = 0;
    while (d.size() >= 3) {
        const QString t = d.right(3);
        d.chop(3);
        ++k;
        // Pads the leading group too: "1234" leaves "1", which is read as "001" in the next round.
        if (!d.isEmpty() && d.size() < 3)
            d = d.rightJustified(3, u'0');

        const QString hundreds = word(kHundreds[digit(t[0])]);
        const int n = digit(t[1]) * 10 + digit(t[2]);
        QString tens;
        QString units;
        // Numbers ending in 00 to 19 take one word from kUnits; from 20 on, the tens and units are
        // looked up separately.
        if (t[1] == u'0' || t[1] == u'1') {
            units = word(kUnits[n]);
        } else {
            tens = word(kTens[digit(t[1])]);
            units = word(kUnits[digit(t[2])]);
        }
        // The word form follows the last digit, except after 10 to 19: 12 takes form 9 ("dwanaście
        // tysięcy"), while 22 takes form 2 ("dwadzieścia dwa tysiące").
        int form = (n >= 10 && n <= 19) ? 9 : digit(t[2]);
        // Only a group of exactly one keeps the singular: "001" gives "tysiąc", but "021" and
        // "101" give "tysięcy".
        if (t != u"001" && t[2] == u'1')
            form = 9;

        const Words* table = nullptr;
        switch (k) {
        case 1:
            table = grosze ? &kGrosz : &kZloty;
            break;
        case 2:
            table = &kThousands;
            break;
        case 3:
            table = &kMillions;
            break;
        case 4:
            table = &kMilliards;
            break;
        case 5:
            table = &kBillions;
            break;
        case 6:
            table = &kBilliards;
            break;
        default:
            throw std::invalid_argument("Kwota słownie: kwota jest zbyt duża.");
        }
        QString magnitude = word((*table)[form]);
        // An empty group has no magnitude, so 1000000 does not mention thousands. The first group
        // keeps its word, because that is the currency: "jeden milion złotych".
        if (t == u"000" && k > 1)
            magnitude.clear();
        if (!magnitude.isEmpty())
            magnitude.prepend(u' ');
        result = hundreds + u' ' + tens + u' ' + units + u' ' + magnitude + u' ' + result;
    }
    return result.trimmed();
}

} // namespace

QString KwotaSlownie(const Decimal& amount)
{
    // Checked first, since a minus sign would otherwise be read as a digit.
    if (amount.isNegative()) {
        throw std::invalid_argument(QStringLiteral("Kwota słownie: kwota nie może być ujemna (%1).")
                                        .arg(amount.toString())
                                        .toStdString());
    }
    const QString text = amount.toString(2);
    const QString zloty = CzescSlownie(text, false);
    const QString cents = text.right(2);
    QString result;
    // "00" and "01" are answered here because CzescSlownie() recognises only "0" and "1" without a
    // leading zero; "01" would come out as "jeden groszy".
    if (cents == u"00")
        result = zloty + QStringLiteral(" zero groszy");
    else if (cents == u"01")
        result = zloty + QStringLiteral(" jeden grosz");
    else
        result = zloty + u' ' + CzescSlownie(cents + QStringLiteral(",00"), true);
    // One pass only halves a run of blanks (four become two), hence the loop.
    while (result.contains(QStringLiteral("  ")))
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    return result;
}

QString signedAmountInWords(const Decimal& amount)
{
    const Decimal grosze = amount.rescaled(2);
    return grosze.isNegative() ? QStringLiteral("minus ") + KwotaSlownie(-grosze) : KwotaSlownie(grosze);
}

} // namespace stelmar
