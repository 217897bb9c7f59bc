/*
 * Composes document numbers as text; the screen and printed forms share one helper and differ only
 * in the blanks after the prefix.
 */
#include "core/documents/documentnumber.h"

namespace stelmar::documents {

namespace {

QString withSeparator(const DocumentNumberParts& parts, const QString& separator)
{
    if (!parts.number)
        return {};
    QString prefix = parts.prefix;
    // The emptiness test must come first, since back() needs a non-empty string. An all-blank
    // prefix ends up empty, and the text then begins with the separator.
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    QString text = prefix + separator + QString::number(*parts.number) + u'/' + QString::number(parts.year);
    if (parts.warehouseNr != 1)
        text += u'/' + QString::number(parts.warehouseNr);
    return text;
}

} // namespace

QString documentDisplayNumber(const DocumentNumberParts& parts)
{
    return withSeparator(parts, QStringLiteral(" "));
}

QString printedDocumentNumber(const DocumentNumberParts& parts)
{
    return withSeparator(parts, QStringLiteral("  "));
}

QString rentalContractTitle(int contractNumber, int year)
{
    return QStringLiteral("Umowa wynajmu nr  %1/UW/%2").arg(contractNumber).arg(year);
}

} // namespace stelmar::documents
