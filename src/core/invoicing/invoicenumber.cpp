#include "core/invoicing/invoicenumber.h"

#include <QStringList>

namespace stelmar::invoicing {

NumberForm numberFormOf(int faNumeracjaTyp)
{
    return faNumeracjaTyp == 1 ? NumberForm::MonthYear : NumberForm::PrefixYear;
}

QString defaultPrefix(InvoiceType type)
{
    return type == InvoiceType::Correction ? QStringLiteral("FAK") : QStringLiteral("FA");
}

QString invoiceNumberText(const InvoiceNumberParts& parts)
{
    const QString prefix =
        parts.prefix.trimmed().isEmpty() ? defaultPrefix(parts.type) : parts.prefix.trimmed();
    const QString middle = parts.form == NumberForm::MonthYear
                               ? QStringLiteral("%1").arg(parts.date.month(), 2, 10, QChar(u'0'))
                               : prefix;
    QString text = QStringLiteral("%1/%2/%3").arg(parts.number).arg(middle).arg(parts.date.year());
    if (parts.warehouseNr > 1)
        text += QStringLiteral("/%1").arg(parts.warehouseNr);
    return text.toUpper();
}

QString numberLengthRefusal(const QString& text)
{
    if (text.size() <= kMaxInvoiceNumberLength)
        return {};
    return QStringLiteral("Numer faktury „%1” ma %2 znaków, a może mieć najwyżej %3: skróć symbol rodzaju "
                          "dokumentu faktury w „Parametry programu”.")
        .arg(text)
        .arg(text.size())
        .arg(kMaxInvoiceNumberLength);
}

QString dateChangeRefusal(const QString& faktura, int rok, const QDate& newDate)
{
    if (!newDate.isValid())
        return QStringLiteral("Podaj datę faktury.");
    if (newDate.year() != rok)
        return QStringLiteral("Faktura %1 ma numer roku %2: jej data nie może przejść na rok %3.")
            .arg(faktura.trimmed())
            .arg(rok)
            .arg(newDate.year());
    // "N/MM/YYYY[/W]": the month is part of the number.
    const QStringList parts = faktura.trimmed().split(u'/');
    bool digits = false;
    const int month = parts.size() >= 3 && parts[1].size() == 2 ? parts[1].toInt(&digits) : 0;
    if (digits && month >= 1 && month <= 12 && parts[2] == QString::number(rok) && newDate.month() != month)
        return QStringLiteral("Faktura %1 ma numer miesiąca %2: jej data musi pozostać w tym miesiącu.")
            .arg(faktura.trimmed(), parts[1]);
    return {};
}

} // namespace stelmar::invoicing
