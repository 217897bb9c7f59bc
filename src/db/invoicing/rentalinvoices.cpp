#include "db/invoicing/rentalinvoices.h"

#include "core/documents/documentkinds.h"
#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/documents/documentsave.h"
#include "db/documents/lotbalances.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/savepoint.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QHash>

namespace stelmar::db::invoicing {

namespace {

namespace inv = stelmar::invoicing;

Decimal dec(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? Decimal() : v.value<Decimal>();
}

struct RentalDocument
{
    QVariant kontPk;
    int contractPk = 0;
    QVariant sposobZapPk;
    QVariant terminZap;
};

RentalDocument readRentalDocument(Transaction& tr, int wydPk)
{
    Statement st(tr,
                 QStringLiteral("SELECT W.RODZAJ, W.DOKUMENT, W.KONT_PK, U.NAJEM_UMOWY_PK, U.SPOSOB_ZAP_PK, "
                                "U.TERMIN_ZAP FROM WYD W LEFT JOIN NAJEM_UMOWY U ON U.WYD_PK = W.WYD_PK "
                                "WHERE W.WYD_PK = :ID ORDER BY U.NAJEM_UMOWY_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next())
        throw InvoiceRefused(QStringLiteral("Nie ma dokumentu o kluczu %1.").arg(wydPk));
    if (st.value(0).toString().trimmed() != u"Y")
        throw InvoiceRefused(QStringLiteral("Fakturę wynajmu wystawia się tylko do umowy wynajmu."));
    if (st.isNull(1))
        throw InvoiceRefused(QStringLiteral(
            "Fakturę wystawia się tylko do zapisanej umowy wynajmu. Zapisz najpierw dokument."));
    if (st.isNull(3))
        throw InvoiceRefused(QStringLiteral("Dokument wynajmu nie ma umowy najmu: uzupełnij dane umowy."));
    RentalDocument d;
    d.kontPk = st.value(2);
    d.contractPk = st.value(3).toInt();
    d.sposobZapPk = st.value(4);
    d.terminZap = st.value(5);
    return d;
}

struct KeptLine
{
    Decimal discount;
    QString opis;
};

} // namespace

std::optional<int> rentalInvoiceOfDocument(Transaction& tr, int wydPk)
{
    Statement st(tr,
                 QStringLiteral("SELECT MAX(FA_PK) FROM FA_FA WHERE WYD_PK = :ID AND NAJEM_UMOWY_PK IS NOT "
                                "NULL"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next() || st.isNull(0))
        return std::nullopt;
    return st.value(0).toInt();
}

bool hasRentalInvoices(Transaction& tr, int magPk)
{
    Statement st(tr,
                 QStringLiteral("SELECT FIRST 1 FA_PK FROM FA_FA WHERE MAG_PK = :MAG AND NAJEM_UMOWY_PK IS "
                                "NOT NULL AND NR > 0"));
    st.bind(QStringLiteral("MAG"), magPk);
    st.execute();
    return st.next();
}

QString issuedRentalInvoiceNumber(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 FAKTURA FROM FA_FA WHERE WYD_PK = :ID AND NR > 0 AND "
                                    "NAJEM_UMOWY_PK IS NOT NULL ORDER BY FA_PK DESC"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    return st.next() ? st.value(0).toString().trimmed() : QString();
}

RentalInvoiceOpening openRentalInvoice(Transaction& tr, const RentalInvoiceRequest& rq)
{
    const RentalDocument doc = readRentalDocument(tr, rq.wydPk);
    Savepoint step(tr, QStringLiteral("FAKTURA_WYNAJMU"));
    RentalInvoiceOpening out;
    const std::optional<int> existing = rq.newInvoice ? std::nullopt : rentalInvoiceOfDocument(tr, rq.wydPk);
    QHash<int, KeptLine> kept; // the first line of each tool
    if (existing) {
        if (const QString lock = invoiceLockReason(tr, *existing); !lock.isEmpty())
            throw InvoiceRefused(lock);
        Statement issued(tr, QStringLiteral("SELECT FAKTURA, NR, MAG_PK FROM FA_FA WHERE FA_PK = :ID"));
        issued.bind(QStringLiteral("ID"), *existing);
        issued.execute();
        if (issued.next()) {
            const QString number = issued.value(0).toString().trimmed();
            if (issued.value(2).toInt() != rq.magPk)
                throw InvoiceRefused(
                    QStringLiteral("Faktura %1 tego wynajmu należy do innego magazynu: popraw ją w tamtym "
                                   "magazynie.")
                        .arg(number));
            if (issued.value(1).toInt() > 0 && !rq.mayChangeIssued)
                throw InvoiceRefused(QStringLiteral("Faktura %1 jest już wystawiona: jej ponowne "
                                                    "fakturowanie wymaga uprawnienia do poprawiania "
                                                    "dokumentów.")
                                         .arg(number));
        }
        out.faPk = *existing;
        for (const StoredLine& l : invoiceLines(tr, *existing))
            if (!kept.contains(l.narzPk))
                kept.insert(l.narzPk, KeptLine{l.values.discount, l.opis});
        Statement del(tr, QStringLiteral("DELETE FROM FA_PO WHERE FA_PK = :ID"));
        del.bind(QStringLiteral("ID"), *existing);
        del.execute();
        Statement header(tr,
                         QStringLiteral("UPDATE FA_FA SET KONT_PK = :KONT, WYD_PK = :WYD, FA_TYPDOK_PK = 1, "
                                        "KOREKTA = 'N', SPOSOB_ZAP_PK = :SP, TERMIN = COALESCE(:TERMIN, "
                                        "TERMIN), NAJEM_UMOWY_PK = :UMOWA WHERE FA_PK = :ID"));
        header.bind(QStringLiteral("KONT"), doc.kontPk)
            .bind(QStringLiteral("WYD"), rq.wydPk)
            .bind(QStringLiteral("SP"), doc.sposobZapPk)
            .bind(QStringLiteral("TERMIN"), doc.terminZap)
            .bind(QStringLiteral("UMOWA"), doc.contractPk)
            .bind(QStringLiteral("ID"), *existing);
        header.execute();
    } else {
        InvoiceHeaderValues h;
        h.draft = createInvoiceDraft(tr, InvoiceType::Sales, rq.magPk, rq.firmyId, rq.today);
        h.date = rq.today;
        h.kontPk = doc.kontPk;
        h.sposobZapPk = doc.sposobZapPk;
        h.termin = doc.terminZap;
        h.najemUmowyPk = doc.contractPk;
        h.wydPk = rq.wydPk;
        insertInvoiceHeader(tr, h);
        out.faPk = h.draft.faPk;
        out.newInvoice = true;
    }

    Statement st(tr,
                 QStringLiteral("SELECT P.WYDP_PK, P.NARZ_PK, P.ROZCHOD, P.NAJEM_ILOSC, P.NAJEM_CENA, "
                                "P.NAJEM_CENY_PK, N.NAZWA FROM WYDP P JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                "WHERE P.WYD_PK = :ID AND P.ROZCHOD > 0 ORDER BY P.WYDP_PK"));
    st.bind(QStringLiteral("ID"), rq.wydPk);
    st.execute();
    struct Source
    {
        InvoiceLineValues values;
        QString name;
    };
    QList<Source> sources;
    while (st.next()) {
        Source s;
        InvoiceLineValues& v = s.values;
        v.faPk = out.faPk;
        v.wydpPk = st.value(0);
        v.narzPk = st.value(1).toInt();
        v.quantity = dec(st.value(2));
        v.rentalUnits = st.isNull(3) ? Decimal::fromInt(1) : dec(st.value(3));
        v.price = dec(st.value(4));
        v.najemCenyPk = st.isNull(5) || st.value(5).toInt() == 0 ? QVariant() : st.value(5);
        v.cenaEwid = Decimal(0, 4);
        if (const auto it = kept.constFind(v.narzPk); it != kept.constEnd()) {
            v.discount = it->discount;
            v.opis = it->opis;
        }
        s.name = st.value(6).toString().trimmed();
        sources << s;
    }
    st.close();
    if (sources.isEmpty())
        throw InvoiceRefused(QStringLiteral("Dokument wynajmu nie ma pozycji do zafakturowania."));
    for (const Source& s : std::as_const(sources)) {
        try {
            insertInvoiceLine(tr, s.values);
        } catch (const InvoiceRefused& e) {
            // No rate for the line: its price list has none, or the rates table is empty.
            throw InvoiceRefused(e.text() + QStringLiteral(" Pozycja: ") + s.name + u'.');
        }
    }
    out.lines = int(sources.size());
    step.release();
    return out;
}

QString rentalQuantityRefusal(Transaction& tr, const QVariant& wydpPk, int narzPk, const Decimal& pieces,
                              bool valueRecords)
{
    if (narzPk == 0)
        return {};
    std::optional<Decimal> stored;
    QVariant lot;
    if (!wydpPk.isNull()) {
        Statement st(tr, QStringLiteral("SELECT ROZCHOD, WYDP_PK_ZAKUP FROM WYDP WHERE WYDP_PK = :ID"));
        st.bind(QStringLiteral("ID"), wydpPk);
        st.execute();
        if (st.next()) {
            stored = dec(st.value(0));
            lot = st.value(1);
        }
    }
    const bool byLot = valueRecords && !lot.isNull();
    const Decimal stock = byLot ? documents::lotBalance(tr, narzPk, lot) : documents::toolBalance(tr, narzPk);
    const auto check = stelmar::documents::checkIssueQuantity(stock, stored, false, pieces);
    if (!check.refused)
        return {};
    Statement name(tr, QStringLiteral("SELECT NAZWA FROM NARZ WHERE NARZ_PK = :ID"));
    name.bind(QStringLiteral("ID"), narzPk);
    name.execute();
    const QString tool = name.next() ? name.value(0).toString().trimmed() : QString();
    return QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal) + u' ' + tool +
           QStringLiteral(" (dostępne: %1)").arg(check.available.toString(3));
}

void writeBackRentalInvoice(Transaction& tr, int faPk, bool belowStockAllowed, bool valueRecords)
{
    Statement head(
        tr, QStringLiteral("SELECT F.WYD_PK, F.KONT_PK, F.SPOSOB_ZAP_PK, F.TERMIN, W.MAG_PK FROM FA_FA F "
                           "JOIN WYD W ON W.WYD_PK = F.WYD_PK WHERE F.FA_PK = :ID"));
    head.bind(QStringLiteral("ID"), faPk);
    head.execute();
    if (!head.next() || head.isNull(0))
        throw InvoiceRefused(QStringLiteral("Faktura wynajmu musi wskazywać dokument wynajmu."));
    const int wydPk = head.value(0).toInt();
    const QVariant kontPk = head.value(1);
    const QVariant sposob = head.value(2);
    const QVariant termin = head.value(3);
    const int magPk = head.value(4).toInt();
    head.close();

    // The document's lines as they are now: what changes moves the stock of its tool.
    struct Current
    {
        int narzPk;
        Decimal rozchod;
        Decimal units;
        Decimal price;
    };
    QHash<int, Current> current;
    {
        Statement st(tr, QStringLiteral("SELECT WYDP_PK, NARZ_PK, ROZCHOD, NAJEM_ILOSC, NAJEM_CENA FROM WYDP "
                                        "WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        while (st.next())
            current.insert(st.value(0).toInt(), Current{st.value(1).toInt(), dec(st.value(2)),
                                                        dec(st.value(3)), dec(st.value(4))});
    }
    Statement update(tr,
                     QStringLiteral("UPDATE WYDP SET NAJEM_ILOSC = :NAJEM_ILOSC, NAJEM_CENA = :NAJEM_CENA, "
                                    "ROZCHOD = :ROZCHOD WHERE WYDP_PK = :WYDP_PK"));
    bool quantities = false;
    for (const StoredLine& l : invoiceLines(tr, faPk)) {
        if (l.wydpPk.isNull())
            continue;
        const auto it = current.constFind(l.wydpPk.toInt());
        if (it == current.constEnd())
            throw InvoiceRefused(
                QStringLiteral("Pozycja %1 nie należy już do dokumentu wynajmu tej faktury.").arg(l.nazwa));
        if (it->rozchod == l.values.quantity && it->units == l.values.rentalUnits &&
            it->price == l.values.price)
            continue;
        quantities = quantities || it->rozchod != l.values.quantity;
        update.bind(QStringLiteral("NAJEM_ILOSC"), QVariant::fromValue(l.values.rentalUnits))
            .bind(QStringLiteral("NAJEM_CENA"), QVariant::fromValue(l.values.price))
            .bind(QStringLiteral("ROZCHOD"), QVariant::fromValue(l.values.quantity))
            .bind(QStringLiteral("WYDP_PK"), l.wydpPk);
        update.execute();
    }
    Statement contract(tr,
                       QStringLiteral("UPDATE NAJEM_UMOWY SET SPOSOB_ZAP_PK = :SPOSOB_ZAP_PK, TERMIN_ZAP = "
                                      ":TERMIN WHERE WYD_PK = :WYD_PK"));
    contract.bind(QStringLiteral("SPOSOB_ZAP_PK"), sposob)
        .bind(QStringLiteral("TERMIN"), termin)
        .bind(QStringLiteral("WYD_PK"), wydPk);
    contract.execute();
    Statement document(tr, QStringLiteral("UPDATE WYD SET KONT_PK = :KONT_PK WHERE WYD_PK = :WYD_PK"));
    document.bind(QStringLiteral("KONT_PK"), kontPk).bind(QStringLiteral("WYD_PK"), wydPk);
    document.execute();
    if (!quantities)
        return;
    // Pieces changed on the invoice: the rental document meets the document services' rules again.
    const auto* kind = stelmar::documents::findDocumentKind(QStringLiteral("WYNAJEM"));
    if (const QString refusal = documents::checkDocumentLines(tr, wydPk, *kind, magPk); !refusal.isEmpty())
        throw InvoiceRefused(refusal);
    if (!belowStockAllowed) {
        try {
            if (const QString refusal = documents::lockAndCheckStock(tr, wydPk, valueRecords);
                !refusal.isEmpty())
                throw InvoiceRefused(refusal);
        } catch (const stelmar::documents::DocumentRefused& e) {
            throw InvoiceRefused(e.text());
        }
    }
    documents::recountDocumentStock(tr, wydPk);
}

} // namespace stelmar::db::invoicing
