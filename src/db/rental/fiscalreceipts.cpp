#include "db/rental/fiscalreceipts.h"

#include "db/firebird/statement.h"

namespace stelmar::db::rental {

namespace {

Decimal decimalOr0(const Statement& st, const char* column)
{
    const QString name = QString::fromLatin1(column);
    return st.isNull(name) ? Decimal() : st.value(name).value<Decimal>();
}

} // namespace

stelmar::rental::Receipt receiptOfRentalDocument(Transaction& tr, int wydPk)
{
    {
        Statement header(tr, QStringLiteral("SELECT RODZAJ, DOKUMENT FROM WYD WHERE WYD_PK = :ID"));
        header.bind(QStringLiteral("ID"), wydPk);
        header.execute();
        if (!header.next())
            throw ReceiptDocumentRefused(QStringLiteral("Nie ma dokumentu o kluczu %1.").arg(wydPk));
        const QString kind = header.value(0).toString().trimmed();
        const bool numbered = !header.isNull(1);
        header.close();
        if (kind != u"Y")
            throw ReceiptDocumentRefused(QStringLiteral("Paragon wystawia się tylko do umowy wynajmu."));
        if (!numbered)
            throw ReceiptDocumentRefused(QStringLiteral(
                "Paragon wystawia się tylko do zapisanej umowy wynajmu. Zapisz najpierw dokument."));
    }
    Statement st(tr,
                 QStringLiteral(
                     "SELECT N.NAZWA, P.NAJEM_ILOSC, P.ROZCHOD, P.NAJEM_CENA, C.NAJEM_CENY_PK, "
                     "C.STAWKA_VAT, C.KOD_STAWKI, J.NAZWA AS JM2 "
                     "FROM WYDP P JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                     "LEFT JOIN NAJEM_CENY C ON C.NAJEM_CENY_PK = P.NAJEM_CENY_PK "
                     "LEFT JOIN NAJEM_JEDN J ON J.NAJEM_JADN_PK = C.NAJEM_JEDN_PK "
                     "WHERE P.WYD_PK = :ID AND (COALESCE(P.PRZYCHOD, 0) <> 0 OR COALESCE(P.ROZCHOD, 0) <> 0) "
                     "ORDER BY P.WYDP_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    stelmar::rental::Receipt receipt;
    while (st.next()) {
        const bool priceRow = !st.isNull(QStringLiteral("NAJEM_CENY_PK"));
        const std::optional<Decimal> rate =
            priceRow ? std::optional<Decimal>(decimalOr0(st, "STAWKA_VAT")) : std::nullopt;
        stelmar::rental::addPosition(receipt, stelmar::rental::rentalReceiptPosition(
                                                  st.value(QStringLiteral("NAZWA")).toString(),
                                                  decimalOr0(st, "NAJEM_ILOSC"), decimalOr0(st, "ROZCHOD"),
                                                  decimalOr0(st, "NAJEM_CENA"), rate,
                                                  st.value(QStringLiteral("KOD_STAWKI")).toString(),
                                                  st.value(QStringLiteral("JM2")).toString()));
    }
    return receipt;
}

} // namespace stelmar::db::rental
