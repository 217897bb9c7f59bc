#include "core/invoicing/correction.h"

#include "core/invoicing/invoicerules.h"

namespace stelmar::invoicing {

QString correctionKindCode(CorrectionKind kind)
{
    return kind == CorrectionKind::Quantity ? QStringLiteral("I") : QStringLiteral("C");
}

std::optional<CorrectionKind> correctionKindOf(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c == u"I")
        return CorrectionKind::Quantity;
    if (c == u"C")
        return CorrectionKind::Price;
    return std::nullopt;
}

QString correctionKindText(CorrectionKind kind)
{
    return kind == CorrectionKind::Quantity ? QStringLiteral("korekta ilościowa")
                                            : QStringLiteral("korekta cenowa");
}

TWartosc wartoscOf(CorrectionKind kind, int poPk, const InvoiceLine& line)
{
    TWartosc w;
    w.poPk = poPk;
    w.cena = line.price;
    w.ilosc = line.quantity;
    w.bonifikata = line.discount;
    w.rate = line.rate;
    w.bylo = kind == CorrectionKind::Quantity ? line.quantity : line.price;
    w.jest = w.bylo;
    return w;
}

InvoiceLine lineBefore(const TWartosc& w)
{
    InvoiceLine line;
    line.price = w.cena;
    line.discount = w.bonifikata;
    line.quantity = w.ilosc;
    line.rate = w.rate;
    return line;
}

InvoiceLine lineAfter(CorrectionKind kind, const TWartosc& w)
{
    InvoiceLine line = lineBefore(w);
    if (kind == CorrectionKind::Quantity)
        line.quantity = w.jest;
    else
        line.price = w.jest;
    return line;
}

QString newValueRefusal(CorrectionKind kind, const Decimal& bylo, const Decimal& jest)
{
    if (jest.isNegative())
        return QStringLiteral("Wartość po korekcie nie może być ujemna.");
    if (jest > bylo)
        return QStringLiteral("Wartość po korekcie nie może być większa niż przed korektą (%1).")
            .arg(bylo.toString());
    if (kind == CorrectionKind::Quantity && decimalsUsed(jest) > 3)
        return QStringLiteral("Ilość może mieć najwyżej 3 miejsca po przecinku.");
    if (kind == CorrectionKind::Price && decimalsUsed(jest) > 4)
        return QStringLiteral("Cena może mieć najwyżej 4 miejsca po przecinku.");
    return {};
}

CorrectionLineValues correctionLineValues(CorrectionKind kind, const TWartosc& w)
{
    CorrectionLineValues v;
    if (kind == CorrectionKind::Quantity) {
        v.ilosc = w.jest;
        v.rozchod = w.jest;
        v.przychod = w.bylo - w.jest;
        v.cenaZbytu = w.cena;
    } else {
        v.ilosc = w.ilosc;
        v.rozchod = w.ilosc;
        v.przychod = Decimal(0, 3);
        v.cenaZbytu = w.jest;
    }
    return v;
}

QList<TWartosc> reducedRecords(const QList<TWartosc>& records)
{
    QList<TWartosc> reduced;
    for (const TWartosc& w : records)
        if (w.jest < w.bylo)
            reduced << w;
    return reduced;
}

StoredTotals correctionTotals(CorrectionKind kind, const QList<TWartosc>& records)
{
    QList<InvoiceLine> before;
    QList<InvoiceLine> after;
    for (const TWartosc& w : records) {
        before << lineBefore(w);
        after << lineAfter(kind, w);
    }
    return correctionTotals(before, after);
}

} // namespace stelmar::invoicing
