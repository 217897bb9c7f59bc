#include "db/reports/exchangecardreport.h"

#include "core/documents/documentnumber.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::reports {

namespace {

const char* const kDamageCodes[] = {"", "N", "S", "P"};

} // namespace

QStringList damageItems()
{
    return {kAllThings, QStringLiteral("Zużycie naturalne"),
            QStringLiteral("Uszkodzenie z powodu winy sprzętu"),
            QStringLiteral("Uszkodzenie z winy pracownika")};
}

ReportData exchangeCardReportData(Transaction& tr, const ReportContext& context,
                                  const ExchangeCardSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("@szablon"), s.collective
                                             ? QStringLiteral(":/print/templates/karty_zwrotu_zbiorczo.html")
                                             : QStringLiteral(":/print/templates/karty_zwrotu.html"));
    data.set(QStringLiteral("data_od"), s.from);
    data.set(QStringLiteral("data_do"), s.to);
    const int damage = qBound(0, s.damage, 3);
    data.set(QStringLiteral("rodzaj"), damageItems().value(damage));
    data.set(QStringLiteral("magazyn"), context.warehouseName);

    SqlConditions c;
    c.add(QStringLiteral("W.RODZAJ = 'KZ'"));
    c.add(QStringLiteral("W.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    c.add(QStringLiteral("W.DATA BETWEEN :OD AND :DO"), QStringLiteral("OD"), s.from)
        .value(QStringLiteral("DO"), s.to);
    if (damage > 0)
        c.add(QStringLiteral("W.RODZAJ_ZNISZCZENIA = :RODZAJ_ZNISZCZENIA"),
              QStringLiteral("RODZAJ_ZNISZCZENIA"), QString::fromLatin1(kDamageCodes[damage]));
    if (!s.kontPk.isNull())
        c.add(QStringLiteral("W.KONT_PK = :KONT_PK"), QStringLiteral("KONT_PK"), s.kontPk);
    if (!s.rodzajPk.isNull())
        c.add(QStringLiteral("N.RODZAJ_PK = :RODZAJ_PK"), QStringLiteral("RODZAJ_PK"), s.rodzajPk);
    const QString from =
        QStringLiteral(" FROM WYD W JOIN WYDP P ON P.WYD_PK = W.WYD_PK JOIN NARZ N ON N.NARZ_PK = "
                       "P.NARZ_PK LEFT JOIN KONT K ON K.KONT_PK = W.KONT_PK");
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    Decimal total;
    if (s.collective) {
        Statement st = runReportQuery(
            tr,
            QStringLiteral("SELECT S.KONT_PK, K.NAZWA, S.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, S.ROZCHOD, "
                           "S.KWOTA FROM (SELECT W.KONT_PK, P.NARZ_PK, SUM(P.ROZCHOD) AS ROZCHOD, "
                           "SUM(P.ROZCHOD * P.CENA_ZAKUPU) AS KWOTA FROM WYD W JOIN WYDP P ON P.WYD_PK = "
                           "W.WYD_PK JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK") +
                c.where() +
                QStringLiteral(" GROUP BY W.KONT_PK, P.NARZ_PK) S JOIN NARZ N ON N.NARZ_PK = S.NARZ_PK "
                               "LEFT JOIN KONT K ON K.KONT_PK = S.KONT_PK ORDER BY K.NAZWA, S.KONT_PK, "
                               "N.NAZWA, N.INDEKS, S.NARZ_PK"),
            c);
        while (st.next()) {
            const Decimal amount = money(decimalOf(st.value(7)));
            total += amount;
            rows.append(ReportRecord()
                            .set(QStringLiteral("NAZWISKO"), st.value(1).toString())
                            .set(QStringLiteral("INDEKS"), st.value(3).toString())
                            .set(QStringLiteral("NAZWA"), st.value(4).toString())
                            .set(QStringLiteral("OPIS"), st.value(5).toString())
                            .set(QStringLiteral("ILOSC"), QVariant::fromValue(decimalOf(st.value(6))))
                            .set(QStringLiteral("KWOTA"), QVariant::fromValue(amount)));
        }
    } else {
        Statement st = runReportQuery(
            tr,
            QStringLiteral("SELECT W.WYD_PK, W.DOKUMENT, W.ROK, M.NR, RD.CO, W.NR_PRZYCHODU, W.DATA, "
                           "K.NAZWA, N.INDEKS, N.NAZWA, N.OPIS, P.ROZCHOD, P.ROZCHOD * P.CENA_ZAKUPU") +
                from +
                QStringLiteral(" JOIN MAG M ON M.MAG_PK = W.MAG_PK LEFT JOIN RODZAJ_DOK RD ON "
                               "RD.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK") +
                c.where() + QStringLiteral(" ORDER BY W.DATA, W.ROK, W.DOKUMENT, W.WYD_PK, P.WYDP_PK"),
            c);
        while (st.next()) {
            documents::DocumentNumberParts parts;
            parts.prefix = st.isNull(4) ? QStringLiteral("Kz") : st.value(4).toString();
            if (!st.isNull(1))
                parts.number = st.value(1).toInt();
            parts.year = st.value(2).toInt();
            parts.warehouseNr = st.value(3).toInt();
            const Decimal amount = money(decimalOf(st.value(12)));
            total += amount;
            rows.append(ReportRecord()
                            .set(QStringLiteral("DOKUMENT"), documents::documentDisplayNumber(parts))
                            .set(QStringLiteral("NR_KARTY"), st.value(5).toString())
                            .set(QStringLiteral("DATA"), st.value(6))
                            .set(QStringLiteral("NAZWISKO"), st.value(7).toString())
                            .set(QStringLiteral("INDEKS"), st.value(8).toString())
                            .set(QStringLiteral("NAZWA"), st.value(9).toString())
                            .set(QStringLiteral("OPIS"), st.value(10).toString())
                            .set(QStringLiteral("ILOSC"), QVariant::fromValue(decimalOf(st.value(11))))
                            .set(QStringLiteral("KWOTA"), QVariant::fromValue(amount)));
        }
    }
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    return data;
}

ExchangeCardSelection exchangeCardSelection(const QVariantMap& p, const ReportContext& context)
{
    ExchangeCardSelection s;
    s.from = dateParameter(p, QStringLiteral("od_dnia"), context.today);
    s.to = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    s.damage = intParameter(p, QStringLiteral("rodzaj_zwrotu"), 0);
    s.kontPk = keyParameter(p, QStringLiteral("pracownik"));
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.collective = flagParameter(p, QStringLiteral("zbiorczo"));
    return s;
}

} // namespace stelmar::db::reports
