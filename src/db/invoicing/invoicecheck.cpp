#include "db/invoicing/invoicecheck.h"

#include "core/invoicing/invoicetotals.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QHash>
#include <QList>
#include <map>

namespace stelmar::db::invoicing {

namespace {

namespace inv = stelmar::invoicing;

Decimal dec(const QVariant& v)
{
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

struct CheckedHeader
{
    int type = 1;
    int nr = 0;
    int rok = 0;
    QString faktura;
    int korektaPk = 0;
    bool rental = false;
    int wydPk = 0;
    inv::StoredTotals stored;
};

struct CheckedLine
{
    int poPk = 0;
    int narzPk = 0;
    inv::InvoiceLine values;
    bool rateKnown = false;
    int korektaPoPk = 0;
    Decimal rozchod;
    Decimal przychod;
    int wydpPk = 0;
};

QString differences(const inv::StoredTotals& stored, const inv::StoredTotals& expected)
{
    QStringList d;
    const auto compare = [&d](const QString& name, const Decimal& a, const Decimal& b) {
        if (a != b)
            d << QStringLiteral("%1 %2 zamiast %3").arg(name, a.toString(4), b.toString(4));
    };
    compare(QStringLiteral("NETTO"), stored.netto, expected.netto);
    compare(QStringLiteral("VAT"), stored.vat, expected.vat);
    compare(QStringLiteral("BRUTTO"), stored.brutto, expected.brutto);
    for (int i = 0; i < inv::kRateCodes; ++i) {
        compare(QStringLiteral("NETTO") + inv::rateCodeLetter(i), stored.nettoByCode[size_t(i)],
                expected.nettoByCode[size_t(i)]);
        compare(QStringLiteral("VAT") + inv::rateCodeLetter(i), stored.vatByCode[size_t(i)],
                expected.vatByCode[size_t(i)]);
    }
    return d.join(QStringLiteral(", "));
}

QString expectedOf(const QList<inv::InvoiceLine>& lines, bool rental, inv::StoredTotals* out)
{
    try {
        *out = inv::storedTotals(rental ? inv::rentalTotals(lines) : inv::salesTotals(lines));
    } catch (const inv::AmountOutOfRange& e) {
        return e.text();
    }
    return {};
}

} // namespace

void checkInvoices(Transaction& tr, QStringList& out)
{
    std::map<int, CheckedHeader> headers;
    {
        QString totals = QStringLiteral("NETTO, VAT, BRUTTO");
        for (int i = 0; i < inv::kRateCodes; ++i)
            totals += QStringLiteral(", NETTO%1, VAT%1").arg(inv::rateCodeLetter(i));
        Statement st(
            tr, QStringLiteral("SELECT FA_PK, FA_TYPDOK_PK, NR, ROK, FAKTURA, KOREKTA_PK, NAJEM_UMOWY_PK, "
                               "WYD_PK, %1 FROM FA_FA WHERE NR > 0")
                    .arg(totals));
        st.execute();
        while (st.next()) {
            CheckedHeader h;
            h.type = st.value(1).toInt();
            h.nr = st.value(2).toInt();
            h.rok = st.value(3).toInt();
            h.faktura = st.value(4).toString().trimmed();
            h.korektaPk = st.value(5).toInt();
            h.rental = !st.isNull(6);
            h.wydPk = st.value(7).toInt();
            h.stored.netto = dec(st.value(8));
            h.stored.vat = dec(st.value(9));
            h.stored.brutto = dec(st.value(10));
            for (int i = 0; i < inv::kRateCodes; ++i) {
                h.stored.nettoByCode[size_t(i)] = dec(st.value(11 + 2 * i));
                h.stored.vatByCode[size_t(i)] = dec(st.value(12 + 2 * i));
            }
            headers.emplace(st.value(0).toInt(), h);
        }
    }
    QHash<int, QList<CheckedLine>> lines; // by invoice, in key order
    QHash<int, int> lineOwner;            // PO_PK -> FA_PK
    {
        Statement st(
            tr, QStringLiteral("SELECT FA_PK, PO_PK, NARZ_PK, CENA_ZBYTU, BONIFIKATA, ILOSC, ROZCHOD, "
                               "NAJEM_ILOSC, NAJEM_CENY_PK, VAT_STAWKA, VAT_NAZWA, VAT_KOD, VAT_ZWOLNIONA, "
                               "KOREKTA_PO_PK, PRZYCHOD, WYDP_PK FROM FA_PO ORDER BY FA_PK, PO_PK"));
        st.execute();
        while (st.next()) {
            CheckedLine l;
            const int faPk = st.value(0).toInt();
            l.poPk = st.value(1).toInt();
            l.narzPk = st.value(2).toInt();
            l.values.price = dec(st.value(3));
            l.values.discount = dec(st.value(4));
            l.rozchod = dec(st.value(6));
            l.values.quantity = st.isNull(5) ? l.rozchod : dec(st.value(5));
            if (!st.isNull(7))
                l.values.rentalUnits = dec(st.value(7));
            l.values.priceList = st.value(8).toInt();
            l.rateKnown = !st.isNull(9) && !st.isNull(11);
            l.values.rate =
                inv::VatRate{dec(st.value(9)), st.value(10).toString().trimmed(),
                             st.value(11).toString().trimmed(), st.value(12).toString().trimmed() == u"T"};
            l.korektaPoPk = st.value(13).toInt();
            l.przychod = dec(st.value(14));
            l.wydpPk = st.value(15).toInt();
            lines[faPk].append(l);
            lineOwner.insert(l.poPk, faPk);
        }
    }

    // Totals of sales and rental invoices; the corrections of each sales invoice.
    QHash<int, QList<int>> corrections; // sales invoice -> its corrections
    for (const auto& [faPk, h] : headers) {
        const QList<CheckedLine>& own = lines.value(faPk);
        for (const CheckedLine& l : own) {
            if (!l.rateKnown)
                out << QStringLiteral("Faktura %1: pozycja %2 bez zapisanej stawki VAT")
                           .arg(h.faktura)
                           .arg(l.poPk);
            else if (inv::rateCodeIndex(l.values.rate.code) < 0)
                out << QStringLiteral("Faktura %1: pozycja %2 ze stawką o kodzie „%3” (dozwolone A do F)")
                           .arg(h.faktura)
                           .arg(l.poPk)
                           .arg(l.values.rate.code);
        }
        if (h.type == 2) {
            corrections[h.korektaPk].append(faPk);
            for (const CheckedLine& l : own)
                if (lineOwner.value(l.korektaPoPk) != h.korektaPk)
                    out << QStringLiteral("Korekta %1: pozycja %2 nie wskazuje pozycji faktury korygowanej")
                               .arg(h.faktura)
                               .arg(l.poPk);
            continue;
        }
        QList<inv::InvoiceLine> values;
        for (const CheckedLine& l : own)
            values << l.values;
        inv::StoredTotals expected;
        if (const QString error = expectedOf(values, h.rental, &expected); !error.isEmpty())
            out << QStringLiteral("Faktura %1: %2").arg(h.faktura, error);
        else if (const QString d = differences(h.stored, expected); !d.isEmpty())
            out << QStringLiteral("Faktura %1: sumy niezgodne z pozycjami (%2)").arg(h.faktura, d);
    }
    for (auto it = corrections.cbegin(); it != corrections.cend(); ++it) {
        const auto sales = headers.find(it.key());
        if (sales == headers.end()) {
            for (const int k : it.value())
                out << QStringLiteral("Korekta %1: faktura korygowana nie istnieje")
                           .arg(headers.at(k).faktura);
            continue;
        }
        // The invoice as it stands: each line with its latest correction line's quantity and price.
        QHash<int, CheckedLine> latest;
        inv::StoredTotals sum = sales->second.stored;
        for (const int k : it.value()) {
            sum = sum + headers.at(k).stored;
            for (const CheckedLine& l : lines.value(k))
                if (!latest.contains(l.korektaPoPk) || latest[l.korektaPoPk].poPk < l.poPk)
                    latest.insert(l.korektaPoPk, l);
        }
        QList<inv::InvoiceLine> stands;
        for (const CheckedLine& l : lines.value(it.key())) {
            inv::InvoiceLine v = l.values;
            if (const auto c = latest.constFind(l.poPk); c != latest.cend()) {
                v.quantity = c->values.quantity;
                v.price = c->values.price;
            }
            stands << v;
        }
        inv::StoredTotals expected;
        if (const QString error = expectedOf(stands, false, &expected); !error.isEmpty())
            out << QStringLiteral("Faktura %1 po korektach: %2").arg(sales->second.faktura, error);
        else if (const QString d = differences(sum, expected); !d.isEmpty())
            out << QStringLiteral("Faktura %1 z korektami: sumy niezgodne z fakturą po korektach (%2)")
                       .arg(sales->second.faktura, d);
    }

    // Movement documents of sales and correction invoices.
    QHash<int, std::pair<Decimal, Decimal>> movement; // WYDP_PK -> rozchod, przychod
    QHash<int, int> movementTool;
    QHash<int, int> movementDocument;
    QHash<int, int> documentLines;
    {
        Statement st(tr,
                     QStringLiteral("SELECT P.WYDP_PK, P.WYD_PK, P.NARZ_PK, P.ROZCHOD, P.PRZYCHOD FROM WYD W "
                                    "JOIN WYDP P ON P.WYD_PK = W.WYD_PK WHERE W.RODZAJ IN ('FV', 'FVK')"));
        st.execute();
        while (st.next()) {
            const int key = st.value(0).toInt();
            movement.insert(key, {dec(st.value(3)), dec(st.value(4))});
            movementTool.insert(key, st.value(2).toInt());
            movementDocument.insert(key, st.value(1).toInt());
            ++documentLines[st.value(1).toInt()];
        }
    }
    Statement documents(
        tr, QStringLiteral("SELECT W.WYD_PK, TRIM(W.RODZAJ), W.DOKUMENT, W.ROK FROM FA_FA F JOIN WYD W "
                           "ON W.WYD_PK = F.WYD_PK WHERE F.NR > 0 AND F.NAJEM_UMOWY_PK IS NULL"));
    documents.execute();
    QHash<int, std::tuple<QString, int, int>> documentOf;
    while (documents.next())
        documentOf.insert(
            documents.value(0).toInt(),
            {documents.value(1).toString(), documents.value(2).toInt(), documents.value(3).toInt()});
    for (const auto& [faPk, h] : headers) {
        if (h.rental)
            continue;
        const auto doc = documentOf.constFind(h.wydPk);
        if (doc == documentOf.cend()) {
            out << QStringLiteral("Faktura %1: brak dokumentu magazynowego").arg(h.faktura);
            continue;
        }
        const auto& [kind, number, year] = *doc;
        if (kind != (h.type == 2 ? QLatin1String("FVK") : QLatin1String("FV")) || number != h.nr ||
            year != h.rok)
            out << QStringLiteral("Faktura %1: dokument %2 %3/%4 nie nosi jej numeru")
                       .arg(h.faktura, kind)
                       .arg(number)
                       .arg(year);
        int moving = 0;
        for (const CheckedLine& l : lines.value(faPk)) {
            const Decimal quantity = h.type == 2 ? l.przychod : l.rozchod;
            if (!(quantity > Decimal()))
                continue;
            ++moving;
            const auto m = movement.constFind(l.wydpPk);
            const bool matches = m != movement.cend() && movementDocument.value(l.wydpPk) == h.wydPk &&
                                 movementTool.value(l.wydpPk) == l.narzPk &&
                                 (h.type == 2 ? m->second : m->first) == quantity &&
                                 (h.type == 2 ? m->first : m->second).isZero();
            if (!matches)
                out << QStringLiteral("Faktura %1: pozycja %2 nie ma zgodnej pozycji dokumentu magazynowego")
                           .arg(h.faktura)
                           .arg(l.poPk);
        }
        if (documentLines.value(h.wydPk) != moving)
            out << QStringLiteral("Faktura %1: dokument magazynowy ma %2 pozycji zamiast %3")
                       .arg(h.faktura)
                       .arg(documentLines.value(h.wydPk))
                       .arg(moving);
    }
}

} // namespace stelmar::db::invoicing
