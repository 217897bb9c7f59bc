#include "db/invoicing/invoicedatasets.h"

#include "core/documents/issuequantity.h"
#include "core/invoicing/invoicerules.h"
#include "core/invoicing/invoicetotals.h"
#include "db/dataset/dataset.h"
#include "db/documents/editordatasets.h"
#include "db/firebird/dberror.h"
#include "db/invoicing/invoices.h"
#include "db/invoicing/rentalinvoices.h"

namespace stelmar::db::invoicing {

namespace {

namespace inv = stelmar::invoicing;

Dataset* make(Transaction& tr, QObject* parent, const char* name, const QString& sql, const char* key)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSelectSql(sql);
    ds->setKeyColumn(QString::fromLatin1(key));
    return ds;
}

void titles(Dataset* ds, const QList<std::tuple<const char*, const char*, int>>& list)
{
    for (const auto& [column, title, width] : list)
        ds->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
}

void hide(Dataset* ds, const QList<const char*>& columns)
{
    for (const char* c : columns)
        ds->setColumnTitle(QString::fromLatin1(c), {}, -1);
}

Decimal dec(const QVariant& v)
{
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

inv::VatRate rateOf(const DatasetRow& row)
{
    return inv::VatRate{dec(row.value(QStringLiteral("VAT_STAWKA"))),
                        row.value(QStringLiteral("VAT_NAZWA")).toString(),
                        row.value(QStringLiteral("VAT_KOD")).toString(),
                        row.value(QStringLiteral("VAT_ZWOLNIONA")).toString() == u"T"};
}

QString kontColumn(const char* column)
{
    return QStringLiteral("(SELECT K.%1 FROM KONT K WHERE K.KONT_PK = FA_FA.KONT_PK) AS %1")
        .arg(QLatin1String(column));
}

QString toolColumn(const char* column)
{
    return QStringLiteral("(SELECT N.%1 FROM NARZ N WHERE N.NARZ_PK = FA_PO.NARZ_PK) AS %1")
        .arg(QLatin1String(column));
}

// The line takes `rate` as it is now (its copies in the line), and ILOSC is its quantity.
void takeRate(Dataset& lines, const ToolRate& rate, const Decimal& quantity)
{
    lines.setValue(QStringLiteral("STAWKI_VAT_PK"), rate.stawkiVatPk);
    lines.setValue(QStringLiteral("VAT_STAWKA"), QVariant::fromValue(rate.rate.percent));
    lines.setValue(QStringLiteral("VAT_NAZWA"), rate.rate.name);
    lines.setValue(QStringLiteral("VAT_KOD"), rate.rate.code);
    lines.setValue(QStringLiteral("VAT_ZWOLNIONA"),
                   rate.rate.exempt ? QStringLiteral("T") : QStringLiteral("N"));
    lines.setValue(QStringLiteral("ILOSC"), QVariant::fromValue(quantity));
}

// The key of the line being posted when it is stored already (an edit), none for a new one.
std::optional<int> storedLineKey(const Dataset& lines)
{
    const QVariant po = lines.value(QStringLiteral("PO_PK"));
    return lines.state() == Dataset::State::Insert || po.isNull() ? std::nullopt
                                                                  : std::optional<int>(po.toInt());
}

} // namespace

QList<Dataset*> InvoiceScreenDatasets::all() const
{
    return {qrFaktury, qrFakturyPoz, qrXFaktury, qrXBanki, qrXSposobZaplaty, qrNarz};
}

QString invoiceLineRefusal(Dataset& lines, const InvoiceScreenContext& context)
{
    const QVariant narz = lines.value(QStringLiteral("NARZ_PK"));
    if (narz.isNull() || narz.toInt() == 0)
        return QString::fromUtf8(inv::kNoToolRefusal);
    const Decimal quantity = dec(lines.value(QString::fromLatin1(kLineQuantityColumn)));
    const Decimal price = dec(lines.value(QString::fromLatin1(kLinePriceColumn)));
    const Decimal discount = dec(lines.value(QString::fromLatin1(kLineDiscountColumn)));
    if (const QString refusal = inv::lineValuesRefusal(price, discount, quantity); !refusal.isEmpty())
        return refusal;
    Transaction& tr = lines.transaction();
    try {
        // The line takes its tool's rate as it is now, and ILOSC is its quantity.
        const std::optional<ToolRate> rate = toolRate(tr, narz.toInt());
        if (!rate)
            return QString::fromUtf8(inv::kNoRateRefusal);
        takeRate(lines, *rate, quantity);
        const int faPk = lines.value(QStringLiteral("FA_PK")).toInt();
        const std::optional<int> poPk = storedLineKey(lines);
        if (!context.belowStockAllowed) {
            const Decimal available =
                availableForLine(tr, faPk, poPk, narz.toInt(), lines.value(QStringLiteral("WYDP_PK_ZAKUP")),
                                 context.valueRecords);
            const auto check =
                stelmar::documents::checkIssueQuantity(available, std::nullopt, true, quantity);
            if (check.refused)
                return QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal) + u' ' +
                       lines.value(QStringLiteral("NAZWA")).toString().trimmed() +
                       QStringLiteral(" (dostępne: %1)").arg(available.toString(3));
        }
        inv::InvoiceLine line;
        line.price = price;
        line.discount = discount;
        line.quantity = quantity;
        line.rate = rate->rate;
        inv::storedTotals(workingTotals(tr, faPk, InvoiceMode::Sales, line, poPk));
    } catch (const inv::AmountOutOfRange& e) {
        return e.text();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString rentalInvoiceLineRefusal(Dataset& lines, const InvoiceScreenContext& context)
{
    const QVariant narz = lines.value(QStringLiteral("NARZ_PK"));
    if (narz.isNull() || narz.toInt() == 0)
        return QString::fromUtf8(inv::kNoToolRefusal);
    const Decimal pieces = dec(lines.value(QString::fromLatin1(kLineQuantityColumn)));
    const Decimal price = dec(lines.value(QString::fromLatin1(kLinePriceColumn)));
    const Decimal discount = dec(lines.value(QString::fromLatin1(kLineDiscountColumn)));
    const Decimal units = dec(lines.value(QStringLiteral("NAJEM_ILOSC")));
    if (const QString refusal = inv::lineValuesRefusal(price, discount, pieces); !refusal.isEmpty())
        return refusal;
    if (!(units > Decimal()))
        return QString::fromUtf8(inv::kRentalUnitsRefusal);
    Transaction& tr = lines.transaction();
    try {
        const QVariant list = lines.value(QStringLiteral("NAJEM_CENY_PK"));
        const std::optional<ToolRate> rate =
            list.isNull() || list.toInt() == 0 ? toolRate(tr, narz.toInt()) : priceListRate(tr, list.toInt());
        if (!rate)
            return QString::fromUtf8(inv::kNoRateRefusal);
        takeRate(lines, *rate, pieces);
        if (!context.belowStockAllowed)
            if (const QString refusal = rentalQuantityRefusal(tr, lines.value(QStringLiteral("WYDP_PK")),
                                                              narz.toInt(), pieces, context.valueRecords);
                !refusal.isEmpty())
                return refusal;
        const std::optional<int> poPk = storedLineKey(lines);
        inv::InvoiceLine line;
        line.price = price;
        line.discount = discount;
        line.quantity = pieces;
        line.rentalUnits = units;
        line.rate = rate->rate;
        line.priceList = list.toInt();
        inv::storedTotals(
            workingTotals(tr, lines.value(QStringLiteral("FA_PK")).toInt(), InvoiceMode::Rental, line, poPk));
    } catch (const inv::AmountOutOfRange& e) {
        return e.text();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

InvoiceScreenDatasets createInvoiceScreenDatasets(Transaction& tr, const InvoiceScreenContext& context,
                                                  QObject* parent)
{
    InvoiceScreenDatasets r;
    r.qrFaktury = make(
        tr, parent, "qrFaktury",
        QStringLiteral("SELECT FAKTURA, DATA_FAKTURY, ") + kontColumn("NAZWA") +
            QStringLiteral(
                ", NETTO, VAT, BRUTTO, "
                "(SELECT K2.FAKTURA FROM FA_FA K2 WHERE K2.FA_PK = FA_FA.KOREKTA_PK) AS FAKTURA_KORYGOWANA, "
                "KOREKTA_RODZAJ, ") +
            kontColumn("ID") + u',' + kontColumn("MIASTO") + u',' + kontColumn("KOD_POCZT") + u',' +
            kontColumn("ULICA") + u',' + kontColumn("NIP") +
            QStringLiteral(
                ", (SELECT S.NAZWA FROM FA_SPOSOB_ZAP S WHERE S.SPOSOB_ZAP_PK = FA_FA.SPOSOB_ZAP_PK) AS "
                "SPOSOB, "
                "(SELECT B.BANK FROM FIRMY_BANKI B WHERE B.FIRMY_BANKI_PK = FA_FA.FIRMY_BANKI_PK) AS BANK, "
                "(SELECT B.KONTO FROM FIRMY_BANKI B WHERE B.FIRMY_BANKI_PK = FA_FA.FIRMY_BANKI_PK) AS KONTO, "
                "FA_PK, FA_TYPDOK_PK, NR, ROK, FIRMY_ID, MAG_PK, DATA_SPRZEDAZY, TERMIN, KONT_PK, "
                "SPOSOB_ZAP_PK, "
                "FIRMY_BANKI_PK, NR_ZAMOWIENIA, OSOBA_ODBIERAJACA, OSOBA_ZAMAWIAJACA, ODBIORCA_NAZWA, "
                "ODBIORCA_MIASTO, ODBIORCA_KODPOCZT, ODBIORCA_ULICA, WYDANE_WG, ZLECENIE_PK, AKCYZA_PROC, "
                "KWOTA_AKCYZY, KOREKTA, KOREKTA_PK, WYD_PK, ZAKSIEGOWANE, OPER_WPR_PK, NAJEM_UMOWY_PK, "
                "(SELECT U.NUMER_UMOWY || '/UW/' || W.ROK FROM NAJEM_UMOWY U JOIN WYD W ON W.WYD_PK = "
                "U.WYD_PK WHERE U.NAJEM_UMOWY_PK = FA_FA.NAJEM_UMOWY_PK) AS NUMER_UMOWY FROM FA_FA ") +
            (context.rental
                 ? QStringLiteral("WHERE MAG_PK = :MAG_PK AND NAJEM_UMOWY_PK IS NOT NULL AND (:ONE = 0 "
                                  "OR FA_PK = :ONE)")
                 : QStringLiteral("WHERE FA_TYPDOK_PK = :ID AND MAG_PK = :MAG_PK AND NAJEM_UMOWY_PK IS "
                                  "NULL")) +
            QStringLiteral(" ORDER BY FA_PK FOR UPDATE"),
        "FA_PK");
    r.qrFaktury->setTableName(QStringLiteral("FA_FA"));
    r.qrFaktury->setGenerator(QStringLiteral("GEN_FA_FA_PK"));
    if (!context.rental)
        r.qrFaktury->setParam(QStringLiteral("ID"), int(context.type));
    else
        r.qrFaktury->setParam(QStringLiteral("ONE"), context.onlyInvoice);
    r.qrFaktury->setParam(QStringLiteral("MAG_PK"), context.magPk);
    r.qrFaktury->setUpperCaseColumns({QStringLiteral("FAKTURA")});
    r.qrFaktury->setDeleteConfirmation(QString::fromUtf8(inv::kDeleteInvoiceQuestion));
    const InvoiceScreenContext ctx = context;
    r.qrFaktury->setNewRowHandler([ctx](Dataset& ds) {
        const int faPk = ds.keyValue().toInt();
        const QDate today = QDate::currentDate();
        ds.setValue(QStringLiteral("FA_TYPDOK_PK"), int(ctx.type));
        ds.setValue(QStringLiteral("NR"), provisionalNumber(faPk));
        ds.setValue(QStringLiteral("FAKTURA"), QStringLiteral(" "));
        ds.setValue(QStringLiteral("ROK"), today.year());
        ds.setValue(QStringLiteral("FIRMY_ID"), ctx.firmyId);
        ds.setValue(QStringLiteral("MAG_PK"), ctx.magPk);
        ds.setValue(QStringLiteral("KOREKTA"),
                    ctx.type == InvoiceType::Correction ? QStringLiteral("T") : QStringLiteral("N"));
        ds.setValue(QStringLiteral("ZAKSIEGOWANE"), QStringLiteral("N"));
        for (const char* date : {"DATA_FAKTURY", "DATA_SPRZEDAZY", "TERMIN"})
            ds.setValue(QString::fromLatin1(date), today);
        for (const char* amount : {"NETTO", "VAT", "BRUTTO"})
            ds.setValue(QString::fromLatin1(amount), QVariant::fromValue(Decimal(0, 4)));
        ds.setValue(QStringLiteral("OPER_WPR_PK"), ctx.operatorPk);
        try {
            ds.setValue(QStringLiteral("FIRMY_BANKI_PK"),
                        createInvoiceDraft(ds.transaction(), ctx.type, ctx.magPk, ctx.firmyId, today).bank);
        } catch (const DbError&) {
            // no bank account: the field stays empty
        }
    });
    titles(r.qrFaktury,
           {{"FAKTURA", "Nr faktury", 130},
            {"DATA_FAKTURY", "Data", 90},
            {"NAZWA", "Kontrahent", 260},
            {"NETTO", "Netto", 100},
            {"VAT", "VAT", 90},
            {"BRUTTO", "Brutto", 100},
            {"FAKTURA_KORYGOWANA", "Faktura korygowana", context.type == InvoiceType::Correction ? 130 : -1},
            {"KOREKTA_RODZAJ", "Rodzaj korekty", context.type == InvoiceType::Correction ? 60 : -1},
            {"NUMER_UMOWY", "Numer umowy", context.rental ? 110 : -1}});
    hide(r.qrFaktury, {"ID",
                       "MIASTO",
                       "KOD_POCZT",
                       "ULICA",
                       "NIP",
                       "SPOSOB",
                       "BANK",
                       "KONTO",
                       "FA_PK",
                       "FA_TYPDOK_PK",
                       "NR",
                       "ROK",
                       "FIRMY_ID",
                       "MAG_PK",
                       "DATA_SPRZEDAZY",
                       "TERMIN",
                       "KONT_PK",
                       "SPOSOB_ZAP_PK",
                       "FIRMY_BANKI_PK",
                       "NR_ZAMOWIENIA",
                       "OSOBA_ODBIERAJACA",
                       "OSOBA_ZAMAWIAJACA",
                       "ODBIORCA_NAZWA",
                       "ODBIORCA_MIASTO",
                       "ODBIORCA_KODPOCZT",
                       "ODBIORCA_ULICA",
                       "WYDANE_WG",
                       "ZLECENIE_PK",
                       "AKCYZA_PROC",
                       "KWOTA_AKCYZY",
                       "KOREKTA",
                       "KOREKTA_PK",
                       "WYD_PK",
                       "ZAKSIEGOWANE",
                       "OPER_WPR_PK",
                       "NAJEM_UMOWY_PK"});

    r.qrFakturyPoz = make(
        tr, parent, "qrFakturyPoz",
        QStringLiteral("SELECT ") + toolColumn("INDEKS") + u',' + toolColumn("NAZWA") +
            QStringLiteral(", ROZCHOD, CENA_ZBYTU, BONIFIKATA, VAT_NAZWA, CENA_EWID, ") + toolColumn("JM") +
            QStringLiteral(
                ", OPIS_TOWARU, PO_PK, FA_PK, NARZ_PK, ILOSC, PRZYCHOD, WYDP_PK_ZAKUP, WYDP_PK, "
                "STAWKI_VAT_PK, VAT_STAWKA, VAT_KOD, VAT_ZWOLNIONA, KOREKTA_PO_PK, NAJEM_ILOSC, "
                "NAJEM_CENY_PK, (SELECT J.NAZWA FROM NAJEM_CENY C JOIN NAJEM_JEDN J ON "
                "J.NAJEM_JADN_PK = C.NAJEM_JEDN_PK WHERE C.NAJEM_CENY_PK = FA_PO.NAJEM_CENY_PK) AS JM2, "
                "(SELECT C.STAWKA_VAT FROM NAJEM_CENY C WHERE C.NAJEM_CENY_PK = FA_PO.NAJEM_CENY_PK) "
                "AS STAWKA2 FROM FA_PO "
                "WHERE FA_PK = :FA_PK ORDER BY PO_PK FOR UPDATE"),
        "PO_PK");
    r.qrFakturyPoz->setTableName(QStringLiteral("FA_PO"));
    r.qrFakturyPoz->setGenerator(QStringLiteral("GEN_FA_PO_PK"));
    r.qrFakturyPoz->setParam(QStringLiteral("FA_PK"), 0);
    r.qrFakturyPoz->setDefault(QStringLiteral("ROZCHOD"), QVariant::fromValue(Decimal(1000, 3)));
    for (const char* zero : {"CENA_ZBYTU", "BONIFIKATA", "CENA_EWID"})
        r.qrFakturyPoz->setDefault(QString::fromLatin1(zero), QVariant::fromValue(Decimal(0, 4)));
    r.qrFakturyPoz->setDefault(QStringLiteral("PRZYCHOD"), QVariant::fromValue(Decimal(0, 3)));
    r.qrFakturyPoz->setDeleteConfirmation(QString::fromUtf8(inv::kDeleteLineQuestion));
    r.qrFakturyPoz->addCalculatedColumn(QStringLiteral("STAWKA"), [](const DatasetRow& row) {
        return row.value(QStringLiteral("VAT_KOD")).isNull() ? QVariant()
                                                             : QVariant(inv::rateLabel(rateOf(row)));
    });
    r.qrFakturyPoz->addCalculatedColumn(QStringLiteral("CENA_Z_RABATEM"), [](const DatasetRow& row) {
        return QVariant::fromValue(inv::shownDiscountedPrice(dec(row.value(QStringLiteral("CENA_ZBYTU"))),
                                                             dec(row.value(QStringLiteral("BONIFIKATA")))));
    });
    const bool rental = context.rental;
    r.qrFakturyPoz->addCalculatedColumn(QStringLiteral("WARTOSC"), [rental](const DatasetRow& row) {
        inv::InvoiceLine line;
        line.price = dec(row.value(QStringLiteral("CENA_ZBYTU")));
        line.discount = dec(row.value(QStringLiteral("BONIFIKATA")));
        line.quantity = dec(row.value(QStringLiteral("ROZCHOD")));
        line.rentalUnits = dec(row.value(QStringLiteral("NAJEM_ILOSC")));
        try {
            return QVariant::fromValue(
                inv::shownAmount(rental ? inv::rentalLineValue(line) : inv::salesLineValue(line)));
        } catch (const std::overflow_error&) {
            return QVariant();
        }
    });
    r.qrFakturyPoz->setPostCheck([ds = r.qrFakturyPoz, ctx] {
        return ctx.rental ? rentalInvoiceLineRefusal(*ds, ctx) : invoiceLineRefusal(*ds, ctx);
    });
    titles(r.qrFakturyPoz, {{"INDEKS", "Indeks", 110},
                            {"NAZWA", "Nazwa", 260},
                            {"ROZCHOD", rental ? "Ilość" : "Rozchód", 80},
                            {"NAJEM_ILOSC", rental ? "Ilość dni" : "", rental ? 70 : -1},
                            {"JM2", rental ? "jm" : "", rental ? 60 : -1},
                            {"CENA_ZBYTU", rental ? "Cena wynajmu" : "Cena", 80},
                            {"BONIFIKATA", "Bonifikata", 70},
                            {"VAT_NAZWA", "", -1},
                            {"STAWKA", "Stawka vat", 70},
                            {"CENA_EWID", "Cena ewidencyjna", rental ? -1 : 100},
                            {"JM", "jm", rental ? -1 : 40},
                            {"CENA_Z_RABATEM", "Cena z rabatem", 90},
                            {"WARTOSC", "Wartość netto", 100}});
    hide(r.qrFakturyPoz, {"OPIS_TOWARU", "PO_PK", "FA_PK", "NARZ_PK", "ILOSC", "PRZYCHOD", "WYDP_PK_ZAKUP",
                          "WYDP_PK", "STAWKI_VAT_PK", "VAT_STAWKA", "VAT_KOD", "VAT_ZWOLNIONA",
                          "KOREKTA_PO_PK", "NAJEM_CENY_PK", "STAWKA2"});

    r.qrXFaktury = make(
        tr, parent, "qrXFaktury",
        QStringLiteral("SELECT F.FAKTURA, F.DATA_FAKTURY, K.NAZWA, F.BRUTTO, K.ID, S.NAZWA AS SPOSOB, "
                       "F.FA_PK FROM FA_FA F "
                       "JOIN KONT K ON K.KONT_PK = F.KONT_PK JOIN FA_SPOSOB_ZAP S ON S.SPOSOB_ZAP_PK = "
                       "F.SPOSOB_ZAP_PK WHERE F.FA_TYPDOK_PK = 1 AND F.MAG_PK = :MAG_PK AND F.NR > 0 AND "
                       "F.NAJEM_UMOWY_PK IS NULL ORDER BY F.FA_PK DESC"),
        "FA_PK");
    r.qrXFaktury->setParam(QStringLiteral("MAG_PK"), context.magPk);
    r.qrXFaktury->setReadOnly(true);
    titles(r.qrXFaktury, {{"FAKTURA", "Nr faktury", 130},
                          {"DATA_FAKTURY", "Data", 90},
                          {"NAZWA", "Nabywca", 260},
                          {"BRUTTO", "Brutto", 100},
                          {"ID", "Kontrahent", 80},
                          {"SPOSOB", "Sposób zapłaty", 100}});
    hide(r.qrXFaktury, {"FA_PK"});

    r.qrXBanki = make(
        tr, parent, "qrXBanki",
        QStringLiteral("SELECT B.BANK, B.KONTO, B.DOMYSLNE, B.FIRMY_BANKI_PK FROM FIRMY_BANKI B JOIN FIRMY "
                       "F ON F.FIRMY_PK = B.FIRMY_PK WHERE F.FIRMY_ID = :FIRMY_ID ORDER BY B.DOMYSLNE "
                       "DESC, B.FIRMY_BANKI_PK"),
        "FIRMY_BANKI_PK");
    r.qrXBanki->setParam(QStringLiteral("FIRMY_ID"), context.firmyId);
    r.qrXBanki->setReadOnly(true);
    r.qrXSposobZaplaty = make(tr, parent, "qrXSposobZaplaty",
                              QStringLiteral("SELECT NAZWA, SPOSOB_ZAP_PK FROM FA_SPOSOB_ZAP ORDER BY NAZWA"),
                              "SPOSOB_ZAP_PK");
    r.qrXSposobZaplaty->setReadOnly(true);

    r.qrNarz = documents::createLotToolPicker(tr, parent);
    r.qrNarz->setParam(QStringLiteral("MAG_PK"), context.magPk);
    r.qrNarz->setParam(QStringLiteral("W"), context.valueRecords ? QStringLiteral("T") : QStringLiteral("N"));
    r.qrNarz->setParam(QStringLiteral("Z"),
                       context.belowStockAllowed ? QStringLiteral("T") : QStringLiteral("N"));
    titles(r.qrNarz, {{"BARCODE", "Kod kreskowy", 110},
                      {"NAZWA", "Nazwa", 300},
                      {"INDEKS", "Indeks", 110},
                      {"OPIS", "Opis", 160},
                      {"STAN", "Stan", 70},
                      {"JM", "jm", 40},
                      {"CENA", "Cena ewidencyjna", 90}});
    hide(r.qrNarz,
         {"NR_PRZYCHODU", "POLOZENIE", "NR_DKJ", "NR_KATALOG", "INDEKS_GMM", "TERMIN_KONTROLI",
          "ODCHYLKA_DOLNA", "ODCHYLKA_GORNA", "NARZ_PK", "SKLADANE", "UNIKATOWE", "WYDP_PK_ZAKUP", "KLUCZ"});
    return r;
}

} // namespace stelmar::db::invoicing
