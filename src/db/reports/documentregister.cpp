#include "db/reports/documentregister.h"

#include "core/documents/documentnumber.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QHash>

namespace stelmar::db::reports {

namespace {

const QString kLiquidation = QStringLiteral("L");

QString lineExists(const QString& condition)
{
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM WYDP P2 JOIN NARZ N2 ON N2.NARZ_PK = P2.NARZ_PK WHERE P2.WYD_PK = "
               "W.WYD_PK AND %1)")
        .arg(condition);
}

} // namespace

ReportData documentRegisterData(Transaction& tr, const ReportContext& context, const RegisterSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("@szablon"),
             s.detailed ? QStringLiteral(":/print/templates/rejestr_dokumentow_szczegolowy.html")
                        : QStringLiteral(":/print/templates/rejestr_dokumentow.html"));
    data.set(QStringLiteral("@plik"), QStringLiteral("Rejestr.xlsx"));
    data.set(QStringLiteral("data_od"), s.from);
    data.set(QStringLiteral("data_do"), s.to);
    data.set(QStringLiteral("rodzaj"), pickText(documentKindItems(tr), s.documentKind));
    data.set(QStringLiteral("grupa"), pickText(documentPartyItems(tr), s.kontPk));
    data.set(QStringLiteral("grupa_narz"), pickText(toolGroupItems(tr), s.grupaPk));
    data.set(QStringLiteral("rodzaj_narz"), pickText(toolKindItems(tr), s.rodzajPk));
    data.set(QStringLiteral("mpk"), pickText(costCentreItems(tr), s.mpkPk));
    setWarehouseCaption(data, context, s.allWarehouses);
    data.set(QStringLiteral("komisja"), s.documentKind.toString() == kLiquidation);

    SqlConditions c;
    c.add(QStringLiteral("W.DATA BETWEEN :OD AND :DO"), QStringLiteral("OD"), s.from)
        .value(QStringLiteral("DO"), s.to);
    if (!s.kontPk.isNull())
        c.add(QStringLiteral("W.KONT_PK = :KONT_PK"), QStringLiteral("KONT_PK"), s.kontPk);
    if (!s.narzPk.isNull())
        c.add(lineExists(QStringLiteral("N2.NARZPRZ_PK = :NARZ_PK")), QStringLiteral("NARZ_PK"), s.narzPk);
    if (!s.rodzajPk.isNull())
        c.add(lineExists(QStringLiteral("N2.RODZAJ_PK = :RODZAJ_PK")), QStringLiteral("RODZAJ_PK"),
              s.rodzajPk);
    if (!s.grupaPk.isNull())
        c.add(lineExists(QStringLiteral("N2.GRUPA_PK = :GRUPA_PK")), QStringLiteral("GRUPA_PK"), s.grupaPk);
    if (!s.mpkPk.isNull())
        c.add(QStringLiteral("W.MPK_PK = :MPK_PK"), QStringLiteral("MPK_PK"), s.mpkPk);
    if (!s.allWarehouses)
        c.add(QStringLiteral("W.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    if (!s.documentKind.isNull())
        c.add(QStringLiteral("W.RODZAJ = :RODZAJ_DOK"), QStringLiteral("RODZAJ_DOK"), s.documentKind);
    const QString from =
        QStringLiteral(" FROM WYD W JOIN KONT K ON K.KONT_PK = W.KONT_PK JOIN RODZAJ_DOK RD ON "
                       "RD.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK JOIN MAG M ON M.MAG_PK = W.MAG_PK");
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT W.WYD_PK, W.DATA, RD.CO, W.DOKUMENT, W.ROK, M.NR, W.NR_PRZYCHODU, K.NAZWA, "
                       "(SELECT SUM((P.PRZYCHOD + P.ROZCHOD) * P.CENA_ZAKUPU) FROM WYDP P WHERE P.WYD_PK = "
                       "W.WYD_PK) AS WARTOSC, W.KOSZT_UBOCZNY, W.CEL") +
            from + c.where() + QStringLiteral(" ORDER BY W.DATA, RD.CO, W.DOKUMENT, W.WYD_PK"),
        c);
    QList<ReportRecord>& rows = data.list(QStringLiteral("dokumenty"));
    QHash<int, int> rowOf;
    Decimal total;
    Decimal totalCost;
    while (st.next()) {
        documents::DocumentNumberParts parts;
        parts.prefix = st.value(2).toString();
        if (!st.isNull(3))
            parts.number = st.value(3).toInt();
        parts.year = st.value(4).toInt();
        parts.warehouseNr = st.value(5).toInt();
        QVariant value;
        if (!st.isNull(8)) {
            const Decimal v = money(decimalOf(st.value(8)));
            value = QVariant::fromValue(v);
            total += v;
        }
        const Decimal cost = money(decimalOf(st.value(9)));
        totalCost += cost;
        ReportRecord row;
        row.set(QStringLiteral("WYD_PK"), st.value(0))
            .set(QStringLiteral("DATA"), st.value(1))
            .set(QStringLiteral("NUMER"), documents::documentDisplayNumber(parts))
            .set(QStringLiteral("NR_PRZYCH"), st.value(6).toString())
            .set(QStringLiteral("NAZWA"), st.value(7).toString())
            .set(QStringLiteral("WARTOSC"), value)
            .set(QStringLiteral("KOSZT_UBOCZNY"), cost.isZero() ? QVariant() : QVariant::fromValue(cost))
            .set(QStringLiteral("CEL"), st.value(10).toString());
        row.list(QStringLiteral("pozycje"));
        rowOf.insert(st.value(0).toInt(), int(rows.size()));
        rows.append(row);
    }
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    data.set(QStringLiteral("razem_koszt"), totalCost.isZero() ? QVariant() : QVariant::fromValue(totalCost));
    data.set(QStringLiteral("liczba_dokumentow"), qint64(rows.size()));
    if (!s.detailed || rows.isEmpty())
        return data;

    // The lines of the listed documents: the same conditions, and the tool kind and group on the
    // lines themselves.
    SqlConditions lines = c;
    if (!s.rodzajPk.isNull())
        lines.add(QStringLiteral("N.RODZAJ_PK = :L_RODZAJ_PK"), QStringLiteral("L_RODZAJ_PK"), s.rodzajPk);
    if (!s.grupaPk.isNull())
        lines.add(QStringLiteral("N.GRUPA_PK = :L_GRUPA_PK"), QStringLiteral("L_GRUPA_PK"), s.grupaPk);
    Statement detail =
        runReportQuery(tr,
                       QStringLiteral("SELECT P.WYD_PK, N.INDEKS, N.NAZWA, N.OPIS, P.ROZCHOD + P.PRZYCHOD, "
                                      "P.CENA_ZAKUPU") +
                           from +
                           QStringLiteral(" JOIN WYDP P ON P.WYD_PK = W.WYD_PK JOIN NARZ N ON N.NARZ_PK = "
                                          "P.NARZ_PK") +
                           lines.where() + QStringLiteral(" ORDER BY N.INDEKS, N.NAZWA, P.WYDP_PK"),
                       lines);
    while (detail.next()) {
        const auto it = rowOf.constFind(detail.value(0).toInt());
        if (it == rowOf.cend())
            continue;
        rows[*it]
            .list(QStringLiteral("pozycje"))
            .append(ReportRecord()
                        .set(QStringLiteral("INDEKS"), detail.value(1).toString())
                        .set(QStringLiteral("NAZWA"), detail.value(2).toString())
                        .set(QStringLiteral("OPIS"), detail.value(3).toString())
                        .set(QStringLiteral("ILOSC"), QVariant::fromValue(decimalOf(detail.value(4))))
                        .set(QStringLiteral("CENA"), QVariant::fromValue(money(decimalOf(detail.value(5))))));
    }
    return data;
}

RegisterSelection registerSelection(const QVariantMap& p, const ReportContext& context)
{
    RegisterSelection s;
    s.from = dateParameter(p, QStringLiteral("od_dnia"), context.today);
    s.to = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    s.kontPk = keyParameter(p, QStringLiteral("kontrahent"));
    s.narzPk = keyParameter(p, QStringLiteral("narzedzie"));
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.mpkPk = keyParameter(p, QStringLiteral("mpk"));
    s.documentKind = keyParameter(p, QStringLiteral("rodzaj_dokumentu"));
    s.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    s.detailed = flagParameter(p, QStringLiteral("szczegolowo"));
    return s;
}

} // namespace stelmar::db::reports
