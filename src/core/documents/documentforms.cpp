/*
 * Picks the labels, form and whole numbers a printed document shows, working only from the values
 * passed in. Kind names are matched exactly, case included, and a name that no branch lists falls
 * through to the last return.
 */
#include "core/documents/documentforms.h"

namespace stelmar::documents {

DocumentForm documentFormOf(const QString& kindName)
{
    if (kindName == QLatin1String("WYNAJEM"))
        return DocumentForm::RentalContract;
    if (kindName == QLatin1String("LIKWIDACJA"))
        return DocumentForm::Liquidation;
    return DocumentForm::Movement;
}

QString issuingSideLabel(const QString& kindName)
{
    if (kindName == QLatin1String("WYDANIE") || kindName == QLatin1String("Przeniesienie") ||
        kindName == QLatin1String("ZUZYCIE"))
        return QStringLiteral("Wydał");
    return QStringLiteral("Przyjął");
}

QString receivingSideLabel(const QString& kindName)
{
    if (kindName == QLatin1String("WYDANIE") || kindName == QLatin1String("KOREKTA_ZAKUPU"))
        return QStringLiteral("Odebrał");
    if (kindName == QLatin1String("ZWROT"))
        return QStringLiteral("Zwrócił");
    if (kindName == QLatin1String("REZERWACJA"))
        return QStringLiteral("Zamówił");
    return QStringLiteral("Przyjął");
}

QString returnDeadlineText(const QDate& date, const QDate& deadline)
{
    if (!deadline.isValid() || deadline == date)
        return QStringLiteral("bezterminowo");
    return deadline.toString(QStringLiteral("yyyy.MM.dd"));
}

bool palletLayoutFor(const QString& companyName)
{
    return companyName.contains(QLatin1String("Hobrin Trade"));
}

qint64 wholeQuantity(const Decimal& quantity)
{
    qint64 units = quantity.units();
    // One division by ten per decimal digit, each dropping the remainder toward zero:
    // Decimal(-1250, 2) goes to -125 and then -12.
    for (int i = 0; i < quantity.scale(); ++i)
        units /= 10;
    return units;
}

qint64 wholeNumberOf(const QString& text)
{
    const auto value = Decimal::fromString(text.trimmed().replace(u',', u'.'));
    // "12,75" parses as 1275 at scale 2 and gives 12. A failed parse gives 0, so the caller cannot
    // tell it from a typed zero.
    return value ? wholeQuantity(*value) : 0;
}

} // namespace stelmar::documents
