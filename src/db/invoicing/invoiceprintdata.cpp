#include "db/invoicing/invoiceprintdata.h"

#include "core/format.h"
#include "core/invoicing/correction.h"
#include "core/invoicing/invoicetotals.h"
#include "core/invoicing/kwotaslownie.h"
#include "db/documents/documentprintdata.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoices.h"

#include <QHash>

namespace stelmar::db::invoicing {

namespace {

namespace inv = stelmar::invoicing;

Decimal dec(const QVariant& v)
{
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

QString amountText(const Decimal& shown)
{
    return formatNumber(shown, u"#,##0.00");
}

struct PrintHeader
{
    ReportData data;
    int type = 1;
    int korektaPk = 0;
    QString korektaRodzaj;
    inv::StoredTotals stored;
    Decimal akcyza;
    bool rental = false; // a rental invoice (NAJEM_UMOWY_PK set)
};

PrintHeader readPrintHeader(Transaction& tr, int faPk)
{
    QString totals = QStringLiteral("F.NETTO, F.VAT, F.BRUTTO");
    for (int i = 0; i < inv::kRateCodes; ++i)
        totals += QStringLiteral(", F.NETTO%1, F.VAT%1").arg(inv::rateCodeLetter(i));
    Statement st(tr, QStringLiteral(
                         "SELECT F.FA_TYPDOK_PK, F.FAKTURA, F.DATA_FAKTURY, F.DATA_SPRZEDAZY, F.TERMIN, "
                         "F.NR_ZAMOWIENIA, F.OSOBA_ODBIERAJACA, F.OSOBA_ZAMAWIAJACA, F.KOREKTA_PK, "
                         "F.KOREKTA_RODZAJ, F.KWOTA_AKCYZY, K.NAZWA, K.KOD_POCZT, K.MIASTO, K.ULICA, K.NIP, "
                         "S.NAZWA, B.BANK, B.KONTO, F.ODBIORCA_NAZWA, F.ODBIORCA_KODPOCZT, "
                         "F.ODBIORCA_MIASTO, F.ODBIORCA_ULICA, F.NR, F.NAJEM_UMOWY_PK, "
                         "(SELECT U.NUMER_UMOWY || '/UW/' || W.ROK FROM NAJEM_UMOWY U JOIN WYD W ON "
                         "W.WYD_PK = U.WYD_PK WHERE U.NAJEM_UMOWY_PK = F.NAJEM_UMOWY_PK), %1 FROM FA_FA F "
                         "LEFT JOIN KONT K ON K.KONT_PK = F.KONT_PK "
                         "LEFT JOIN FA_SPOSOB_ZAP S ON S.SPOSOB_ZAP_PK = F.SPOSOB_ZAP_PK "
                         "LEFT JOIN FIRMY_BANKI B ON B.FIRMY_BANKI_PK = F.FIRMY_BANKI_PK "
                         "WHERE F.FA_PK = :ID")
                         .arg(totals));
    st.bind(QStringLiteral("ID"), faPk);
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Faktura %1 nie istnieje.").arg(faPk));
    PrintHeader h;
    h.type = st.value(0).toInt();
    ReportData& d = h.data;
    const auto text = [&st](int column) { return st.value(column).toString().trimmed(); };
    d.set(QStringLiteral("FAKTURA"), text(1))
        .set(QStringLiteral("DATA_FAKTURY"), st.value(2))
        .set(QStringLiteral("DATA_SPRZEDAZY"), st.value(3))
        .set(QStringLiteral("TERMIN"), st.value(4))
        .set(QStringLiteral("NR_ZAMOWIENIA"), text(5))
        .set(QStringLiteral("OSOBA_ODBIERAJACA"), text(6))
        .set(QStringLiteral("OSOBA_ZAMAWIAJACA"), text(7))
        .set(QStringLiteral("NABYWCA_NAZWA"), text(11))
        .set(QStringLiteral("NABYWCA_KOD"), text(12))
        .set(QStringLiteral("NABYWCA_MIASTO"), text(13))
        .set(QStringLiteral("NABYWCA_ULICA"), text(14))
        .set(QStringLiteral("NIP"), text(15))
        .set(QStringLiteral("SPOSOB"), text(16))
        .set(QStringLiteral("BANK"), text(17))
        .set(QStringLiteral("KONTO"), text(18))
        .set(QStringLiteral("ODBIORCA_NAZWA"), text(19))
        .set(QStringLiteral("ODBIORCA_KOD"), text(20))
        .set(QStringLiteral("ODBIORCA_MIASTO"), text(21))
        .set(QStringLiteral("ODBIORCA_ULICA"), text(22))
        .set(QStringLiteral("pokaz_odbiorce"), !text(19).isEmpty());
    if (!isNumbered(st.value(23).toInt()))
        throw DbError(QStringLiteral("Faktura nie została jeszcze zapisana: nie ma numeru."));
    h.korektaPk = st.value(8).toInt();
    h.korektaRodzaj = text(9);
    h.akcyza = dec(st.value(10));
    h.rental = !st.isNull(24);
    d.set(QStringLiteral("UMOWA"), text(25));
    h.stored.netto = dec(st.value(26));
    h.stored.vat = dec(st.value(27));
    h.stored.brutto = dec(st.value(28));
    for (int i = 0; i < inv::kRateCodes; ++i) {
        h.stored.nettoByCode[size_t(i)] = dec(st.value(29 + 2 * i));
        h.stored.vatByCode[size_t(i)] = dec(st.value(30 + 2 * i));
    }
    return h;
}

QString napisPod(Transaction& tr, const QString& rodzaj)
{
    Statement st(
        tr,
        QStringLiteral("SELECT FIRST 1 NAPIS_POD FROM RODZAJ_DOK WHERE RODZAJ = :R ORDER BY RODZAJ_DOK_PK"));
    st.bind(QStringLiteral("R"), rodzaj);
    st.execute();
    return st.next() ? st.value(0).toString().trimmed() : QString();
}

// A line as printed: the name with the description, the unit, the quantity, the discounted price
// (Round2), its net value, the rate and the gross value.
ReportRecord lineRecord(const StoredLine& l)
{
    const Money value = inv::salesLineValue(l.values);
    const Money vat = inv::vatOf(value, l.values.rate.percent);
    ReportRecord r;
    const QString opis = l.opis.trimmed();
    r.set(QStringLiteral("NAZWA"), opis.isEmpty() ? l.nazwa : l.nazwa + u' ' + opis)
        .set(QStringLiteral("INDEKS"), l.indeks)
        .set(QStringLiteral("JM"), l.jm)
        .set(QStringLiteral("ILOSC"), QVariant::fromValue(l.values.quantity))
        .set(QStringLiteral("CENA_NETTO"),
             QVariant::fromValue(inv::shownDiscountedPrice(l.values.price, l.values.discount)))
        .set(QStringLiteral("WARTOSC_NETTO"), QVariant::fromValue(inv::shownAmount(value)))
        .set(QStringLiteral("VAT"), inv::rateLabel(l.values.rate))
        .set(QStringLiteral("WARTOSC_BRUTTO"), QVariant::fromValue(inv::shownAmount(value + vat)));
    return r;
}

void addLines(ReportData& d, const QString& name, const QList<StoredLine>& lines)
{
    QList<ReportRecord>& list = d.list(name);
    for (const StoredLine& l : lines)
        list << lineRecord(l);
}

void addRateTable(ReportData& d, const QList<StoredLine>& lines, const inv::StoredTotals& stored)
{
    QList<inv::InvoiceLine> values;
    for (const StoredLine& l : lines)
        values << l.values;
    QList<ReportRecord>& table = d.list(QStringLiteral("stawki"));
    for (const inv::RateGroup& g : inv::salesTotals(values).groups) {
        ReportRecord r;
        r.set(QStringLiteral("NETTO"), QVariant::fromValue(inv::shownAmount(g.net)))
            .set(QStringLiteral("STAWKA"), inv::rateLabel(g.rate))
            .set(QStringLiteral("VAT"), QVariant::fromValue(inv::shownAmount(g.vat)))
            .set(QStringLiteral("BRUTTO"), QVariant::fromValue(inv::shownAmount(g.gross())));
        table << r;
    }
    d.set(QStringLiteral("razem_netto"), QVariant::fromValue(inv::shownAmount(stored.netto)))
        .set(QStringLiteral("razem_vat"), QVariant::fromValue(inv::shownAmount(stored.vat)))
        .set(QStringLiteral("razem_brutto"), QVariant::fromValue(inv::shownAmount(stored.brutto)));
}

void addCopies(ReportData& d)
{
    QList<ReportRecord>& copies = d.list(QStringLiteral("egzemplarze"));
    copies << ReportRecord().set(QStringLiteral("oryginal"), true).set(QStringLiteral("kopia"), false);
    copies << ReportRecord().set(QStringLiteral("oryginal"), false).set(QStringLiteral("kopia"), true);
}

void salesData(Transaction& tr, int faPk, PrintHeader& h)
{
    ReportData& d = h.data;
    const QList<StoredLine> lines = invoiceLines(tr, faPk);
    addLines(d, QStringLiteral("pozycje"), lines);
    addRateTable(d, lines, h.stored);
    const Decimal gross = inv::shownAmount(h.stored.brutto);
    d.set(QStringLiteral("wartosc_brutto"), QVariant::fromValue(gross))
        .set(QStringLiteral("slownie_zlotych"), signedAmountInWords(gross))
        .set(QStringLiteral("mnapis"), napisPod(tr, QStringLiteral("FV")));
    if (!h.akcyza.isZero())
        d.set(QStringLiteral("wartosc_podatku"), QStringLiteral("W tym podatek akcyzowy: ") +
                                                     amountText(inv::shownAmount(h.akcyza)) +
                                                     QStringLiteral(" zł"));
    else
        d.set(QStringLiteral("wartosc_podatku"), QString());
}

// The rate of a rental line as printed: "23,00 %" (the line's stored rate).
QString rentalRateText(const inv::VatRate& rate)
{
    return formatNumber(rate.percent, u"#,##0.00") + QStringLiteral(" %");
}

// A rental invoice: the rental columns ("Okres najmu" with the price list's unit, "Ilość sztuk",
// the discounted price, the rate, the rental line value and its gross), the rate table of the
// rental groups and the contract ("Do umowy najmu:").
void rentalData(Transaction& tr, int faPk, PrintHeader& h)
{
    ReportData& d = h.data;
    const QList<StoredLine> lines = invoiceLines(tr, faPk);
    QHash<int, QString> units;
    {
        Statement st(
            tr, QStringLiteral("SELECT DISTINCT P.NAJEM_CENY_PK, J.NAZWA FROM FA_PO P JOIN NAJEM_CENY C ON "
                               "C.NAJEM_CENY_PK = P.NAJEM_CENY_PK LEFT JOIN NAJEM_JEDN J ON J.NAJEM_JADN_PK "
                               "= C.NAJEM_JEDN_PK WHERE P.FA_PK = :ID"));
        st.bind(QStringLiteral("ID"), faPk);
        st.execute();
        while (st.next())
            units.insert(st.value(0).toInt(), st.value(1).toString().trimmed());
    }
    QList<ReportRecord>& list = d.list(QStringLiteral("pozycje"));
    QList<inv::InvoiceLine> values;
    for (const StoredLine& l : lines) {
        values << l.values;
        const Money value = inv::rentalLineValue(l.values);
        const Money vat = inv::vatOf(value, l.values.rate.percent);
        const QString opis = l.opis.trimmed();
        ReportRecord r;
        r.set(QStringLiteral("NAZWA"), opis.isEmpty() ? l.nazwa : l.nazwa + u' ' + opis)
            .set(QStringLiteral("INDEKS"), l.indeks)
            .set(QStringLiteral("OKRES"), QVariant::fromValue(l.values.rentalUnits))
            .set(QStringLiteral("JM2"), units.value(l.values.priceList))
            .set(QStringLiteral("SZTUK"), QVariant::fromValue(l.values.quantity))
            .set(QStringLiteral("CENA_NETTO"),
                 QVariant::fromValue(inv::shownDiscountedPrice(l.values.price, l.values.discount)))
            .set(QStringLiteral("VAT"), rentalRateText(l.values.rate))
            .set(QStringLiteral("WARTOSC_NETTO"), QVariant::fromValue(inv::shownAmount(value)))
            .set(QStringLiteral("WARTOSC_BRUTTO"), QVariant::fromValue(inv::shownAmount(value + vat)));
        list << r;
    }
    QList<ReportRecord>& table = d.list(QStringLiteral("stawki"));
    for (const inv::RateGroup& g : inv::rentalTotals(values).groups) {
        ReportRecord r;
        r.set(QStringLiteral("NETTO"), QVariant::fromValue(inv::shownAmount(g.net)))
            .set(QStringLiteral("STAWKA"), rentalRateText(g.rate))
            .set(QStringLiteral("VAT"), QVariant::fromValue(inv::shownAmount(g.vat)))
            .set(QStringLiteral("BRUTTO"), QVariant::fromValue(inv::shownAmount(g.gross())));
        table << r;
    }
    d.set(QStringLiteral("razem_netto"), QVariant::fromValue(inv::shownAmount(h.stored.netto)))
        .set(QStringLiteral("razem_vat"), QVariant::fromValue(inv::shownAmount(h.stored.vat)))
        .set(QStringLiteral("razem_brutto"), QVariant::fromValue(inv::shownAmount(h.stored.brutto)));
    const Decimal gross = inv::shownAmount(h.stored.brutto);
    d.set(QStringLiteral("wartosc_brutto"), QVariant::fromValue(gross))
        .set(QStringLiteral("slownie_zlotych"), signedAmountInWords(gross));
}

void correctionData(Transaction& tr, int faPk, PrintHeader& h)
{
    ReportData& d = h.data;
    const QList<StoredLine> own = invoiceLines(tr, faPk);
    int first = std::numeric_limits<int>::max();
    for (const StoredLine& l : own)
        first = std::min(first, l.poPk);
    Statement corrected(tr, QStringLiteral("SELECT FAKTURA, DATA_SPRZEDAZY FROM FA_FA WHERE FA_PK = :ID"));
    corrected.bind(QStringLiteral("ID"), h.korektaPk);
    corrected.execute();
    if (corrected.next())
        d.set(QStringLiteral("faktura_nr"), corrected.value(0).toString().trimmed())
            .set(QStringLiteral("z_dnia"), corrected.value(1));
    else
        d.set(QStringLiteral("faktura_nr"), QString()).set(QStringLiteral("z_dnia"), QVariant());
    const auto kind = inv::correctionKindOf(h.korektaRodzaj);
    d.set(QStringLiteral("rodzaj_korekty"), kind ? inv::correctionKindText(*kind) : QString());
    // "Było na fakturze": the corrected invoice as it stood before this correction; "Powinno być":
    // the lines this correction stores.
    addLines(d, QStringLiteral("bylo"), linesAsTheyStood(tr, h.korektaPk, first));
    addLines(d, QStringLiteral("jest"), own);

    // Before and after by the arithmetic of the stored totals: the invoice and the corrections
    // saved before this one, then this one added.
    inv::StoredTotals before;
    Statement earlier(
        tr, QStringLiteral("SELECT F.NETTO, F.VAT, F.BRUTTO FROM FA_FA F WHERE F.NR > 0 AND (F.FA_PK = "
                           ":S OR (F.KOREKTA_PK = :S AND F.FA_TYPDOK_PK = 2 AND F.FA_PK <> :ID AND "
                           "(SELECT MIN(P.PO_PK) FROM FA_PO P WHERE P.FA_PK = F.FA_PK) < :FIRST))"));
    earlier.bind(QStringLiteral("S"), h.korektaPk)
        .bind(QStringLiteral("ID"), faPk)
        .bind(QStringLiteral("FIRST"), first);
    earlier.execute();
    while (earlier.next()) {
        before.netto += dec(earlier.value(0));
        before.vat += dec(earlier.value(1));
        before.brutto += dec(earlier.value(2));
    }
    const inv::StoredTotals after = before + h.stored;
    const auto put = [&d](const QString& name, const Decimal& stored) {
        d.set(name, QVariant::fromValue(inv::shownAmount(stored)));
    };
    put(QStringLiteral("przed_netto"), before.netto);
    put(QStringLiteral("przed_vat"), before.vat);
    put(QStringLiteral("przed_brutto"), before.brutto);
    put(QStringLiteral("po_netto"), after.netto);
    put(QStringLiteral("po_vat"), after.vat);
    put(QStringLiteral("po_brutto"), after.brutto);
    put(QStringLiteral("zmiana_netto"), h.stored.netto);
    put(QStringLiteral("zmiana_vat_kwota"), h.stored.vat);
    put(QStringLiteral("zmiana_brutto"), h.stored.brutto);
    // The change per rate code, as the correction stores it.
    QList<ReportRecord>& rates = d.list(QStringLiteral("stawki"));
    for (int i = 0; i < inv::kRateCodes; ++i) {
        const Decimal net = h.stored.nettoByCode[size_t(i)];
        const Decimal vat = h.stored.vatByCode[size_t(i)];
        if (net.isZero() && vat.isZero())
            continue;
        QString label = inv::rateCodeLetter(i);
        for (const StoredLine& l : own)
            if (inv::rateCodeIndex(l.values.rate.code) == i) {
                label = inv::rateLabel(l.values.rate);
                break;
            }
        ReportRecord r;
        r.set(QStringLiteral("NETTO"), QVariant::fromValue(inv::shownAmount(net)))
            .set(QStringLiteral("STAWKA"), label)
            .set(QStringLiteral("VAT"), QVariant::fromValue(inv::shownAmount(vat)))
            .set(QStringLiteral("BRUTTO"), QVariant::fromValue(inv::shownAmount(net + vat)));
        rates << r;
    }
    const Decimal netChange = inv::shownAmount(h.stored.netto);
    const Decimal vatChange = inv::shownAmount(h.stored.vat);
    d.set(QStringLiteral("zmiana_vat"), amountText(netChange))
        .set(QStringLiteral("slownie_zlotych"), signedAmountInWords(netChange))
        .set(QStringLiteral("zmiana_vat_br"), amountText(vatChange))
        .set(QStringLiteral("slownie_zlotych_br"), signedAmountInWords(vatChange))
        .set(QStringLiteral("mnapis"), napisPod(tr, QStringLiteral("FVK")));
}

} // namespace

ReportData invoicePrintData(Transaction& tr, int faPk, bool hideFooter)
{
    PrintHeader h = readPrintHeader(tr, faPk);
    if (h.rental)
        rentalData(tr, faPk, h);
    else if (h.type == int(InvoiceType::Correction))
        correctionData(tr, faPk, h);
    else
        salesData(tr, faPk, h);
    addCopies(h.data);
    h.data.set(QStringLiteral("korekta"), h.type == int(InvoiceType::Correction))
        .set(QStringLiteral("wynajem"), h.rental)
        .set(QStringLiteral("pokaz_stopke"), !hideFooter)
        .set(QStringLiteral("stopka"), QString::fromUtf8(documents::kFormFooterLine));
    return h.data;
}

QString invoiceRegisterSql(const RegisterFilter& f)
{
    QString sql =
        QStringLiteral("SELECT F.FAKTURA, F.DATA_FAKTURY, K.NAZWA, F.BRUTTO, F.VAT, F.NETTO FROM FA_FA F "
                       "LEFT JOIN KONT K ON K.KONT_PK = F.KONT_PK WHERE F.DATA_FAKTURY >= :DATA_OD AND "
                       "F.DATA_FAKTURY <= :DATA_DO AND F.NR > 0");
    if (!f.kontPk.isNull())
        sql += QStringLiteral(" AND F.KONT_PK = :KONT_PK");
    if (!f.allWarehouses)
        sql += QStringLiteral(" AND F.MAG_PK = :MAG_PK");
    if (f.kind == 1 || f.kind == 2)
        sql += QStringLiteral(" AND F.FA_TYPDOK_PK = :TYP");
    // By date, then sales before corrections, each in number order (the text order put 10/FV before
    // 9/FV).
    sql += QStringLiteral(" ORDER BY F.DATA_FAKTURY, F.FA_TYPDOK_PK, F.ROK, F.NR, F.MAG_PK");
    return sql;
}

QList<RegisterRow> invoiceRegister(Transaction& tr, const RegisterFilter& f)
{
    Statement st(tr, invoiceRegisterSql(f));
    st.bind(QStringLiteral("DATA_OD"), f.from).bind(QStringLiteral("DATA_DO"), f.to);
    if (!f.kontPk.isNull())
        st.bind(QStringLiteral("KONT_PK"), f.kontPk);
    if (!f.allWarehouses)
        st.bind(QStringLiteral("MAG_PK"), f.magPk);
    if (f.kind == 1 || f.kind == 2)
        st.bind(QStringLiteral("TYP"), f.kind);
    st.execute();
    QList<RegisterRow> rows;
    while (st.next()) {
        RegisterRow r;
        r.faktura = st.value(0).toString().trimmed();
        r.date = st.value(1).toDate();
        r.kontrahent = st.value(2).toString().trimmed();
        r.brutto = inv::shownAmount(dec(st.value(3)));
        r.vat = inv::shownAmount(dec(st.value(4)));
        r.netto = inv::shownAmount(dec(st.value(5)));
        rows << r;
    }
    return rows;
}

QList<std::pair<int, QString>> registerParties(Transaction& tr)
{
    Statement st(
        tr, QStringLiteral("SELECT K.KONT_PK, K.NAZWA FROM KONT K WHERE EXISTS (SELECT 1 FROM WYD W WHERE "
                           "W.KONT_PK = K.KONT_PK) ORDER BY K.NAZWA, K.KONT_PK"));
    st.execute();
    QList<std::pair<int, QString>> parties;
    while (st.next())
        parties.append({st.value(0).toInt(), st.value(1).toString().trimmed()});
    return parties;
}

ReportData registerPrintData(const QList<RegisterRow>& rows, const RegisterFilter& f, const QString& rodzaj,
                             const QString& grupa, const QString& magazyn, bool hideFooter)
{
    ReportData d;
    Decimal netto(0, 2);
    Decimal vat(0, 2);
    Decimal brutto(0, 2);
    QList<ReportRecord>& list = d.list(QStringLiteral("faktury"));
    for (const RegisterRow& r : rows) {
        ReportRecord rec;
        rec.set(QStringLiteral("DATA_FAKTURY"), r.date)
            .set(QStringLiteral("FAKTURA"), r.faktura)
            .set(QStringLiteral("NAZWA"), r.kontrahent)
            .set(QStringLiteral("NETTO"), QVariant::fromValue(r.netto))
            .set(QStringLiteral("VAT"), QVariant::fromValue(r.vat))
            .set(QStringLiteral("BRUTTO"), QVariant::fromValue(r.brutto));
        list << rec;
        netto += r.netto;
        vat += r.vat;
        brutto += r.brutto;
    }
    d.set(QStringLiteral("data_od"), f.from)
        .set(QStringLiteral("data_do"), f.to)
        .set(QStringLiteral("rodzaj"), rodzaj)
        .set(QStringLiteral("grupa"), grupa)
        .set(QStringLiteral("magazyn"), magazyn)
        .set(QStringLiteral("razem_netto"), QVariant::fromValue(netto))
        .set(QStringLiteral("razem_vat"), QVariant::fromValue(vat))
        .set(QStringLiteral("razem_brutto"), QVariant::fromValue(brutto))
        .set(QStringLiteral("pokaz_stopke"), !hideFooter)
        .set(QStringLiteral("stopka"), QString::fromUtf8(documents::kFormFooterLine));
    return d;
}

QStringList registerTitles()
{
    return {QStringLiteral("Lp."),        QStringLiteral("Data"),  QStringLiteral("Numer faktury"),
            QStringLiteral("Kontrahent"), QStringLiteral("Netto"), QStringLiteral("VAT"),
            QStringLiteral("Brutto")};
}

QList<QVariantList> registerTable(const QList<RegisterRow>& rows)
{
    QList<QVariantList> table;
    int lp = 0;
    for (const RegisterRow& r : rows)
        table << QVariantList{++lp,
                              r.date,
                              r.faktura,
                              r.kontrahent,
                              QVariant::fromValue(r.netto),
                              QVariant::fromValue(r.vat),
                              QVariant::fromValue(r.brutto)};
    return table;
}

} // namespace stelmar::db::invoicing
