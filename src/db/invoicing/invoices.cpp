#include "db/invoicing/invoices.h"

#include "core/documents/documentkinds.h"
#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/documents/lotbalances.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/savepoint.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoicenumbering.h"
#include "db/invoicing/rentalinvoices.h"

#include <QHash>
#include <QMap>
#include <ibase.h>
#include <limits>

namespace stelmar::db::invoicing {

namespace {

namespace inv = stelmar::invoicing;
using stelmar::documents::DocumentRefused;

Decimal dec(const QVariant& v)
{
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct Header
{
    int faPk = 0;
    InvoiceType type = InvoiceType::Sales;
    int nr = 0;
    int rok = 0;
    QString faktura;
    QString korektaRodzaj;
    QVariant korektaPk;
    QDate data;
    QVariant kontPk;
    QVariant sposobZapPk;
    QVariant wydPk;
    QVariant najemUmowyPk;
    bool zaksiegowane = false;
    int magPk = 0;
    QVariant termin;

    bool numbered() const { return isNumbered(nr); }
};

Header readHeader(Transaction& tr, int faPk)
{
    Statement st(
        tr, QStringLiteral("SELECT FA_TYPDOK_PK, NR, ROK, FAKTURA, KOREKTA_RODZAJ, KOREKTA_PK, DATA_FAKTURY, "
                           "KONT_PK, SPOSOB_ZAP_PK, WYD_PK, NAJEM_UMOWY_PK, ZAKSIEGOWANE, MAG_PK, TERMIN "
                           "FROM FA_FA WHERE FA_PK = :ID"));
    st.bind(QStringLiteral("ID"), faPk);
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Faktura %1 nie istnieje.").arg(faPk));
    Header h;
    h.faPk = faPk;
    h.type =
        st.value(0).toInt() == int(InvoiceType::Correction) ? InvoiceType::Correction : InvoiceType::Sales;
    h.nr = st.value(1).toInt();
    h.rok = st.value(2).toInt();
    h.faktura = st.value(3).toString().trimmed();
    h.korektaRodzaj = st.value(4).toString().trimmed();
    h.korektaPk = st.value(5);
    h.data = st.value(6).toDate();
    h.kontPk = st.value(7);
    h.sposobZapPk = st.value(8);
    h.wydPk = st.value(9);
    h.najemUmowyPk = st.value(10);
    h.zaksiegowane = st.value(11).toString().trimmed() == u"T";
    h.magPk = st.value(12).toInt();
    h.termin = st.value(13);
    return h;
}

bool emptyKey(const QVariant& key)
{
    return key.isNull() || key.toInt() == 0;
}

const QString kLineColumns = QStringLiteral(
    "P.PO_PK, P.NARZ_PK, N.INDEKS, N.NAZWA, N.JM, P.OPIS_TOWARU, P.CENA_ZBYTU, P.BONIFIKATA, P.ILOSC, "
    "P.ROZCHOD, "
    "P.PRZYCHOD, P.NAJEM_ILOSC, P.NAJEM_CENY_PK, P.CENA_EWID, P.WYDP_PK_ZAKUP, P.WYDP_PK, P.STAWKI_VAT_PK, "
    "P.VAT_STAWKA, P.VAT_NAZWA, P.VAT_KOD, P.VAT_ZWOLNIONA, P.KOREKTA_PO_PK");

StoredLine lineOf(const Statement& st)
{
    StoredLine l;
    l.poPk = st.value(0).toInt();
    l.narzPk = st.value(1).toInt();
    l.indeks = st.value(2).toString().trimmed();
    l.nazwa = st.value(3).toString().trimmed();
    l.jm = st.value(4).toString().trimmed();
    l.opis = st.value(5).toString();
    l.values.price = dec(st.value(6));
    l.values.discount = dec(st.value(7));
    // ILOSC is the quantity of the value; the save keeps it equal to ROZCHOD.
    l.values.quantity = st.isNull(8) ? dec(st.value(9)) : dec(st.value(8));
    l.przychod = dec(st.value(10));
    if (!st.isNull(11))
        l.values.rentalUnits = dec(st.value(11));
    l.values.priceList = st.value(12).toInt();
    l.cenaEwid = dec(st.value(13));
    l.lot = st.value(14);
    l.wydpPk = st.value(15);
    l.stawkiVatPk = st.value(16).toInt();
    l.values.rate.percent = dec(st.value(17));
    l.values.rate.name = st.value(18).toString().trimmed();
    l.values.rate.code = st.value(19).toString().trimmed();
    l.values.rate.exempt = st.value(20).toString().trimmed() == u"T";
    l.korektaPoPk = st.value(21);
    return l;
}

bool hasRate(const Statement& st)
{
    return !st.isNull(17) && !st.isNull(19);
}

std::optional<ToolRate> rateRow(Transaction& tr, const QString& sql, int key)
{
    Statement st(tr, sql);
    st.bind(QStringLiteral("ID"), key);
    st.execute();
    if (!st.next() || st.isNull(0))
        return std::nullopt;
    ToolRate r;
    r.stawkiVatPk = st.value(0).toInt();
    r.rate.percent = dec(st.value(1));
    r.rate.name = st.value(2).toString().trimmed();
    r.rate.code = st.value(3).toString().trimmed();
    r.rate.exempt = st.value(4).toString().trimmed() == u"T";
    return r;
}

// Writes a line's rate: its tool's (or its price list's) as it is now.
void storeLineRate(Transaction& tr, int poPk, const ToolRate& rate)
{
    Statement st(tr, QStringLiteral("UPDATE FA_PO SET STAWKI_VAT_PK = :SV, VAT_STAWKA = :S, VAT_NAZWA = :N, "
                                    "VAT_KOD = :K, VAT_ZWOLNIONA = :Z WHERE PO_PK = :ID"));
    st.bind(QStringLiteral("SV"), rate.stawkiVatPk)
        .bind(QStringLiteral("S"), QVariant::fromValue(rate.rate.percent))
        .bind(QStringLiteral("N"), rate.rate.name)
        .bind(QStringLiteral("K"), rate.rate.code)
        .bind(QStringLiteral("Z"), rate.rate.exempt ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("ID"), poPk);
    st.execute();
}

QString toolLabel(const StoredLine& l)
{
    return l.indeks.isEmpty() ? l.nazwa : QStringLiteral("%1 (%2)").arg(l.nazwa, l.indeks);
}

// The lines of a sales or rental invoice being saved, each checked and completed: ILOSC :=
// ROZCHOD, a line without its rate takes the current one of its tool or price list.
QList<StoredLine> checkedLines(Transaction& tr, const Header& h, InvoiceMode mode)
{
    Statement fill(
        tr, QStringLiteral("UPDATE FA_PO SET ILOSC = ROZCHOD WHERE FA_PK = :ID AND ILOSC IS DISTINCT FROM "
                           "ROZCHOD"));
    fill.bind(QStringLiteral("ID"), h.faPk);
    fill.execute();
    Statement st(tr, QStringLiteral("SELECT ") + kLineColumns +
                         QStringLiteral(", N.MAG_PK, N.SKLADANE FROM FA_PO P LEFT JOIN NARZ N ON N.NARZ_PK = "
                                        "P.NARZ_PK WHERE P.FA_PK = :ID ORDER BY P.PO_PK"));
    st.bind(QStringLiteral("ID"), h.faPk);
    st.execute();
    QList<StoredLine> lines;
    QList<int> withoutRate;
    while (st.next()) {
        StoredLine l = lineOf(st);
        if (st.isNull(22))
            throw InvoiceRefused(text(stelmar::documents::kToolMissing));
        if (st.value(22).toInt() != h.magPk)
            throw InvoiceRefused(text(stelmar::documents::kToolOfAnotherWarehouse) + u' ' + toolLabel(l));
        if (mode == InvoiceMode::Sales && st.value(23).toString().trimmed() == u"T")
            throw InvoiceRefused(text(stelmar::documents::kAssembledLine) + u' ' + toolLabel(l));
        if (const QString refusal =
                inv::lineValuesRefusal(l.values.price, l.values.discount, l.values.quantity);
            !refusal.isEmpty())
            throw InvoiceRefused(refusal + QStringLiteral(" Pozycja: ") + toolLabel(l) + u'.');
        if (mode == InvoiceMode::Rental && !(l.values.rentalUnits > Decimal()))
            throw InvoiceRefused(text(inv::kRentalUnitsRefusal) + QStringLiteral(" Pozycja: ") +
                                 toolLabel(l) + u'.');
        if (!hasRate(st))
            withoutRate << int(lines.size());
        lines << l;
    }
    for (const int i : withoutRate) {
        StoredLine& l = lines[i];
        const std::optional<ToolRate> r =
            l.values.priceList > 0 ? priceListRate(tr, l.values.priceList) : toolRate(tr, l.narzPk);
        if (!r)
            throw InvoiceRefused(text(inv::kNoRateRefusal) + u' ' + toolLabel(l));
        storeLineRate(tr, l.poPk, *r);
        l.stawkiVatPk = r->stawkiVatPk;
        l.values.rate = r->rate;
    }
    for (const StoredLine& l : lines)
        if (inv::rateCodeIndex(l.values.rate.code) < 0)
            throw InvoiceRefused(
                QStringLiteral("Stawka VAT „%1” pozycji %2 ma kod „%3”: faktura przyjmuje tylko "
                               "stawki o kodach A do F. Popraw kod stawki w „Definowanie "
                               "stawek VAT”.")
                    .arg(l.values.rate.name, toolLabel(l), l.values.rate.code));
    return lines;
}

// Another workstation saving a correction of the same invoice holds its row until it commits:
// this lock then waits and fails once with an update conflict, and the next try sees that save.
void lockInvoiceRow(Transaction& tr, int faPk)
{
    Statement lock(tr, QStringLiteral("SELECT FA_PK FROM FA_FA WHERE FA_PK = :ID WITH LOCK"));
    for (int attempt = 0;; ++attempt) {
        try {
            lock.bind(QStringLiteral("ID"), faPk);
            lock.execute();
            while (lock.next()) {
            }
            lock.close();
            return;
        } catch (const DbError& e) {
            lock.close();
            if ((e.hasGdsCode(isc_update_conflict) || e.hasGdsCode(isc_deadlock)) &&
                !e.hasGdsCode(isc_lock_timeout) && attempt < 20)
                continue;
            if (e.isLockConflict())
                throw InvoiceRefused(QStringLiteral("Faktura korygowana jest właśnie zapisywana na innym "
                                                    "stanowisku. Spróbuj ponownie za chwilę."));
            throw;
        }
    }
}

int firstPlace(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 MIEJSCE_PK FROM MIEJSCE ORDER BY NAZWA, MIEJSCE_PK"));
    st.execute();
    return st.next() ? st.value(0).toInt() : 0;
}

// The movement document of a new invoice (FV or FVK), numbered together with the invoice.
int createMovementDocument(Transaction& tr, const Header& h, const QVariant& operatorPk)
{
    const bool correction = h.type == InvoiceType::Correction;
    const QString code = correction ? QStringLiteral("FVK") : QStringLiteral("FV");
    const auto row = documents::findRodzajDok(tr, code);
    const int wydPk = int(nextGeneratorValue(tr, QStringLiteral("GEN_WYD_PK")));
    const int place = firstPlace(tr);
    Statement st(
        tr, QStringLiteral("INSERT INTO WYD (WYD_PK, RODZAJ, ROZCHOD, MAG_PK, RODZAJ_DOK_PK, KONT_PK, DATA, "
                           "TERMIN, ROK, EZT, MIEJSCE_PK, OPER_WPR_PK) VALUES (:WYD_PK, :RODZAJ, 'T', "
                           ":MAG_PK, :RODZAJ_DOK_PK, :KONT_PK, :DATA, :TERMIN, :ROK, 'N', :MIEJSCE_PK, "
                           ":OPER)"));
    st.bind(QStringLiteral("WYD_PK"), wydPk)
        .bind(QStringLiteral("RODZAJ"), code)
        .bind(QStringLiteral("MAG_PK"), h.magPk)
        .bind(QStringLiteral("RODZAJ_DOK_PK"), row ? QVariant(row->key) : QVariant())
        .bind(QStringLiteral("KONT_PK"), h.kontPk)
        .bind(QStringLiteral("DATA"), h.data)
        .bind(QStringLiteral("TERMIN"), h.termin.isNull() ? QVariant(h.data) : h.termin)
        .bind(QStringLiteral("ROK"), h.data.year())
        .bind(QStringLiteral("MIEJSCE_PK"), place ? QVariant(place) : QVariant())
        .bind(QStringLiteral("OPER"), operatorPk);
    st.execute();
    Statement link(tr, QStringLiteral("UPDATE FA_FA SET WYD_PK = :WYD_PK WHERE FA_PK = :ID"));
    link.bind(QStringLiteral("WYD_PK"), wydPk).bind(QStringLiteral("ID"), h.faPk);
    link.execute();
    return wydPk;
}

// A saved invoice's document follows its header: buyer, dates.
void updateMovementDocument(Transaction& tr, const Header& h, int wydPk)
{
    Statement st(
        tr, QStringLiteral("UPDATE WYD SET KONT_PK = :KONT_PK, DATA = :DATA, TERMIN = :TERMIN WHERE WYD_PK = "
                           ":ID"));
    st.bind(QStringLiteral("KONT_PK"), h.kontPk)
        .bind(QStringLiteral("DATA"), h.data)
        .bind(QStringLiteral("TERMIN"), h.termin.isNull() ? QVariant(h.data) : h.termin)
        .bind(QStringLiteral("ID"), wydPk);
    st.execute();
}

// Names each invoice line's movement line (FA_PO.WYDP_PK), through one prepared statement.
class LineLinks
{
public:
    explicit LineLinks(Transaction& tr)
        : m_st(tr, QStringLiteral("UPDATE FA_PO SET WYDP_PK = :W WHERE PO_PK = :ID"))
    {}
    void link(int poPk, int wydpPk)
    {
        m_st.bind(QStringLiteral("W"), wydpPk).bind(QStringLiteral("ID"), poPk);
        m_st.execute();
    }

private:
    Statement m_st;
};

std::optional<int> lotOf(const QVariant& lot)
{
    return lot.isNull() ? std::nullopt : std::optional<int>(lot.toInt());
}

// The movement lines of a sales invoice follow its lines: one line each, taking the quantity out
// of the line's lot at its record price. Lines are changed in place, added and removed; the tools
// of removed or changed lines are returned for the stock recount.
QSet<int> syncSalesMovement(Transaction& tr, int wydPk, const QList<StoredLine>& lines)
{
    struct Movement
    {
        int narzPk;
        Decimal rozchod;
        Decimal przychod;
        QVariant lot;
        Decimal cena;
    };
    QHash<int, Movement> existing;
    {
        Statement st(
            tr, QStringLiteral("SELECT WYDP_PK, NARZ_PK, ROZCHOD, PRZYCHOD, WYDP_PK_ZAKUP, CENA_ZAKUPU FROM "
                               "WYDP WHERE WYD_PK = :ID"));
        st.bind(QStringLiteral("ID"), wydPk);
        st.execute();
        while (st.next())
            existing.insert(st.value(0).toInt(), Movement{st.value(1).toInt(), dec(st.value(2)),
                                                          dec(st.value(3)), st.value(4), dec(st.value(5))});
    }
    QSet<int> touched;
    LineLinks links(tr);
    Statement update(
        tr, QStringLiteral("UPDATE WYDP SET NARZ_PK = :N, ROZCHOD = :R, PRZYCHOD = 0, WYDP_PK_ZAKUP = "
                           ":L, CENA_ZAKUPU = :C WHERE WYDP_PK = :ID"));
    for (const StoredLine& l : lines) {
        const auto it = l.wydpPk.isNull() ? existing.end() : existing.find(l.wydpPk.toInt());
        if (it != existing.end()) {
            const Movement& m = it.value();
            if (m.narzPk != l.narzPk || m.rozchod != l.values.quantity || !m.przychod.isZero() ||
                m.lot != l.lot || m.cena != l.cenaEwid) {
                touched.insert(m.narzPk);
                update.bind(QStringLiteral("N"), l.narzPk)
                    .bind(QStringLiteral("R"), QVariant::fromValue(l.values.quantity))
                    .bind(QStringLiteral("L"), l.lot)
                    .bind(QStringLiteral("C"), QVariant::fromValue(l.cenaEwid))
                    .bind(QStringLiteral("ID"), it.key());
                update.execute();
            }
            existing.erase(it);
            continue;
        }
        documents::NewLine nl;
        nl.wydPk = wydPk;
        nl.narzPk = l.narzPk;
        nl.rozchod = l.values.quantity;
        nl.cenaZakupu = l.cenaEwid;
        nl.lot = lotOf(l.lot);
        links.link(l.poPk, documents::insertLine(tr, nl));
    }
    Statement remove(tr, QStringLiteral("DELETE FROM WYDP WHERE WYDP_PK = :ID"));
    for (auto it = existing.cbegin(); it != existing.cend(); ++it) {
        touched.insert(it.value().narzPk);
        remove.bind(QStringLiteral("ID"), it.key());
        remove.execute();
    }
    return touched;
}

void writeTotals(Transaction& tr, int faPk, const StoredTotals& t)
{
    QStringList sets = {QStringLiteral("NETTO = :NETTO"), QStringLiteral("VAT = :VAT"),
                        QStringLiteral("BRUTTO = :BRUTTO")};
    for (int i = 0; i < inv::kRateCodes; ++i) {
        const QString letter = inv::rateCodeLetter(i);
        sets << QStringLiteral("NETTO%1 = :NETTO%1").arg(letter)
             << QStringLiteral("VAT%1 = :VAT%1").arg(letter);
    }
    Statement st(
        tr, QStringLiteral("UPDATE FA_FA SET %1 WHERE FA_PK = :ID").arg(sets.join(QStringLiteral(", "))));
    st.bind(QStringLiteral("NETTO"), QVariant::fromValue(t.netto))
        .bind(QStringLiteral("VAT"), QVariant::fromValue(t.vat))
        .bind(QStringLiteral("BRUTTO"), QVariant::fromValue(t.brutto))
        .bind(QStringLiteral("ID"), faPk);
    for (int i = 0; i < inv::kRateCodes; ++i) {
        const QString letter = inv::rateCodeLetter(i);
        st.bind(QStringLiteral("NETTO") + letter, QVariant::fromValue(t.nettoByCode[size_t(i)]));
        st.bind(QStringLiteral("VAT") + letter, QVariant::fromValue(t.vatByCode[size_t(i)]));
    }
    st.execute();
}

// The corrected invoice of a new correction: a numbered sales invoice of the same warehouse with
// a buyer and a payment method (the only ones the picker offers).
Header correctedInvoice(Transaction& tr, const Header& correction)
{
    const Header s = readHeader(tr, correction.korektaPk.toInt());
    if (s.type != InvoiceType::Sales || !s.najemUmowyPk.isNull() || !s.numbered() ||
        s.magPk != correction.magPk || emptyKey(s.kontPk) || emptyKey(s.sposobZapPk))
        throw InvoiceRefused(
            QStringLiteral("Faktury %1 nie można korygować: korekta dotyczy zapisanej faktury "
                           "sprzedaży tego magazynu z nabywcą i sposobem zapłaty.")
                .arg(s.faktura));
    return s;
}

// The correction's lines from the records: only those reduced, each naming its line.
void writeCorrectionLines(Transaction& tr, int faPk, CorrectionKind kind, const QList<TWartosc>& records,
                          const QList<StoredLine>& asTheyStand)
{
    QHash<int, StoredLine> byKey;
    for (const StoredLine& l : asTheyStand)
        byKey.insert(l.poPk, l);
    Statement ins(
        tr, QStringLiteral("INSERT INTO FA_PO (FA_PK, NARZ_PK, ILOSC, ROZCHOD, PRZYCHOD, CENA_ZBYTU, "
                           "BONIFIKATA, CENA_EWID, WYDP_PK_ZAKUP, OPIS_TOWARU, STAWKI_VAT_PK, VAT_STAWKA, "
                           "VAT_NAZWA, VAT_KOD, VAT_ZWOLNIONA, KOREKTA_PO_PK) VALUES (:FA_PK, :NARZ_PK, "
                           ":ILOSC, :ROZCHOD, :PRZYCHOD, :CENA, :BONIFIKATA, :CENA_EWID, :LOT, :OPIS, :SV, "
                           ":STAWKA, :NAZWA, :KOD, :ZW, :KOREKTA_PO_PK)"));
    for (const TWartosc& w : inv::reducedRecords(records)) {
        const StoredLine& old = byKey[w.poPk];
        const inv::CorrectionLineValues v = inv::correctionLineValues(kind, w);
        ins.bind(QStringLiteral("FA_PK"), faPk)
            .bind(QStringLiteral("NARZ_PK"), old.narzPk)
            .bind(QStringLiteral("ILOSC"), QVariant::fromValue(v.ilosc))
            .bind(QStringLiteral("ROZCHOD"), QVariant::fromValue(v.rozchod))
            .bind(QStringLiteral("PRZYCHOD"), QVariant::fromValue(v.przychod))
            .bind(QStringLiteral("CENA"), QVariant::fromValue(v.cenaZbytu))
            .bind(QStringLiteral("BONIFIKATA"), QVariant::fromValue(old.values.discount))
            .bind(QStringLiteral("CENA_EWID"), QVariant::fromValue(old.cenaEwid))
            .bind(QStringLiteral("LOT"), old.lot)
            .bind(QStringLiteral("OPIS"), old.opis)
            .bind(QStringLiteral("SV"), old.stawkiVatPk)
            .bind(QStringLiteral("STAWKA"), QVariant::fromValue(old.values.rate.percent))
            .bind(QStringLiteral("NAZWA"), old.values.rate.name)
            .bind(QStringLiteral("KOD"), old.values.rate.code)
            .bind(QStringLiteral("ZW"), old.values.rate.exempt ? QStringLiteral("T") : QStringLiteral("N"))
            .bind(QStringLiteral("KOREKTA_PO_PK"), w.poPk);
        ins.execute();
    }
}

// A quantity correction's movement lines bring back to their lots what it takes back.
void writeCorrectionMovement(Transaction& tr, int faPk, int wydPk)
{
    LineLinks links(tr);
    for (const StoredLine& l : invoiceLines(tr, faPk)) {
        if (!(l.przychod > Decimal()))
            continue;
        documents::NewLine nl;
        nl.wydPk = wydPk;
        nl.narzPk = l.narzPk;
        nl.przychod = l.przychod;
        nl.cenaZakupu = l.cenaEwid;
        nl.lot = lotOf(l.lot);
        links.link(l.poPk, documents::insertLine(tr, nl));
    }
}

bool sameRecords(const QList<TWartosc>& typed, const QList<TWartosc>& now)
{
    if (typed.size() != now.size())
        return false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const TWartosc& a = typed[i];
        const TWartosc& b = now[i];
        if (a.poPk != b.poPk || a.bylo != b.bylo || a.cena != b.cena || a.ilosc != b.ilosc ||
            a.bonifikata != b.bonifikata || !(a.rate == b.rate))
            return false;
    }
    return true;
}

QString documentRefusalText(const std::exception& e)
{
    if (const auto* r = dynamic_cast<const DocumentRefused*>(&e))
        return r->text();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- Drafts, rates, lines ----------------------------------------------------------------------------

InvoiceDraft createInvoiceDraft(Transaction& tr, InvoiceType type, int magPk, int firmyId, const QDate& today)
{
    InvoiceDraft d;
    d.faPk = int(nextGeneratorValue(tr, QStringLiteral("GEN_FA_FA_PK")));
    d.type = type;
    d.magPk = magPk;
    d.firmyId = firmyId;
    d.today = today;
    Statement bank(
        tr, QStringLiteral("SELECT FIRST 1 B.FIRMY_BANKI_PK FROM FIRMY_BANKI B JOIN FIRMY F ON "
                           "F.FIRMY_PK = B.FIRMY_PK WHERE F.FIRMY_ID = :FIRMY_ID ORDER BY B.DOMYSLNE DESC, "
                           "B.FIRMY_BANKI_PK"));
    bank.bind(QStringLiteral("FIRMY_ID"), firmyId);
    bank.execute();
    if (bank.next())
        d.bank = bank.value(0);
    return d;
}

void insertInvoiceHeader(Transaction& tr, const InvoiceHeaderValues& v)
{
    const InvoiceDraft& d = v.draft;
    Statement st(
        tr, QStringLiteral("INSERT INTO FA_FA (FA_PK, FA_TYPDOK_PK, NR, FAKTURA, ROK, FIRMY_ID, MAG_PK, "
                           "KOREKTA, KOREKTA_PK, KOREKTA_RODZAJ, DATA_FAKTURY, DATA_SPRZEDAZY, TERMIN, "
                           "KONT_PK, SPOSOB_ZAP_PK, FIRMY_BANKI_PK, NAJEM_UMOWY_PK, WYD_PK, ZAKSIEGOWANE) "
                           "VALUES (:FA_PK, :TYP, :NR, ' ', :ROK, :FIRMY_ID, :MAG_PK, :KOREKTA, :KOREKTA_PK, "
                           ":KOREKTA_RODZAJ, :DATA, :DATA_SPRZEDAZY, :TERMIN, :KONT_PK, :SPOSOB, :BANK, "
                           ":UMOWA, :WYD_PK, 'N')"));
    const QDate date = v.date.isValid() ? v.date : d.today;
    st.bind(QStringLiteral("FA_PK"), d.faPk)
        .bind(QStringLiteral("TYP"), int(d.type))
        .bind(QStringLiteral("NR"), provisionalNumber(d.faPk))
        .bind(QStringLiteral("ROK"), date.year())
        .bind(QStringLiteral("FIRMY_ID"), d.firmyId)
        .bind(QStringLiteral("MAG_PK"), d.magPk)
        .bind(QStringLiteral("KOREKTA"),
              d.type == InvoiceType::Correction ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("KOREKTA_PK"), v.korektaPk)
        .bind(QStringLiteral("KOREKTA_RODZAJ"),
              v.korektaRodzaj.isEmpty() ? QVariant() : QVariant(v.korektaRodzaj))
        .bind(QStringLiteral("DATA"), date)
        .bind(QStringLiteral("DATA_SPRZEDAZY"), v.dataSprzedazy.isNull() ? QVariant(date) : v.dataSprzedazy)
        .bind(QStringLiteral("TERMIN"), v.termin.isNull() ? QVariant(date) : v.termin)
        .bind(QStringLiteral("KONT_PK"), v.kontPk)
        .bind(QStringLiteral("SPOSOB"), v.sposobZapPk)
        .bind(QStringLiteral("BANK"), d.bank)
        .bind(QStringLiteral("UMOWA"), v.najemUmowyPk)
        .bind(QStringLiteral("WYD_PK"), v.wydPk);
    st.execute();
}

int insertInvoiceLine(Transaction& tr, const InvoiceLineValues& v)
{
    const std::optional<ToolRate> rate =
        v.najemCenyPk.isNull() ? toolRate(tr, v.narzPk) : priceListRate(tr, v.najemCenyPk.toInt());
    if (!rate)
        throw InvoiceRefused(text(inv::kNoRateRefusal));
    const int poPk = int(nextGeneratorValue(tr, QStringLiteral("GEN_FA_PO_PK")));
    Statement st(
        tr, QStringLiteral("INSERT INTO FA_PO (PO_PK, FA_PK, NARZ_PK, ILOSC, ROZCHOD, PRZYCHOD, CENA_ZBYTU, "
                           "BONIFIKATA, CENA_EWID, WYDP_PK_ZAKUP, OPIS_TOWARU, NAJEM_CENY_PK, NAJEM_ILOSC, "
                           "WYDP_PK, STAWKI_VAT_PK, VAT_STAWKA, VAT_NAZWA, VAT_KOD, VAT_ZWOLNIONA) VALUES "
                           "(:PO_PK, :FA_PK, :NARZ_PK, :ILOSC, :ILOSC, 0, :CENA, :BONIFIKATA, :CENA_EWID, "
                           ":LOT, :OPIS, :CENNIK, :NAJEM_ILOSC, :WYDP_PK, :SV, :STAWKA, :NAZWA, :KOD, :ZW)"));
    st.bind(QStringLiteral("PO_PK"), poPk)
        .bind(QStringLiteral("FA_PK"), v.faPk)
        .bind(QStringLiteral("NARZ_PK"), v.narzPk)
        .bind(QStringLiteral("ILOSC"), QVariant::fromValue(v.quantity))
        .bind(QStringLiteral("CENA"), QVariant::fromValue(v.price))
        .bind(QStringLiteral("BONIFIKATA"), QVariant::fromValue(v.discount))
        .bind(QStringLiteral("CENA_EWID"), QVariant::fromValue(v.cenaEwid))
        .bind(QStringLiteral("LOT"), v.lot)
        .bind(QStringLiteral("OPIS"), v.opis)
        .bind(QStringLiteral("CENNIK"), v.najemCenyPk)
        // A rental line (of a price list or of a rental document's line) keeps its rental time.
        .bind(QStringLiteral("NAJEM_ILOSC"),
              v.najemCenyPk.isNull() && v.wydpPk.isNull() ? QVariant() : QVariant::fromValue(v.rentalUnits))
        .bind(QStringLiteral("WYDP_PK"), v.wydpPk)
        .bind(QStringLiteral("SV"), rate->stawkiVatPk)
        .bind(QStringLiteral("STAWKA"), QVariant::fromValue(rate->rate.percent))
        .bind(QStringLiteral("NAZWA"), rate->rate.name)
        .bind(QStringLiteral("KOD"), rate->rate.code)
        .bind(QStringLiteral("ZW"), rate->rate.exempt ? QStringLiteral("T") : QStringLiteral("N"));
    st.execute();
    return poPk;
}

std::optional<ToolRate> toolRate(Transaction& tr, int narzPk)
{
    return rateRow(
        tr,
        QStringLiteral("SELECT S.STAWKI_VAT_PK, S.STAWKA, S.NAZWA, S.KOD_STAWKI, S.ZWOLNIONA FROM NARZ N "
                       "JOIN STAWKI_VAT S ON S.STAWKI_VAT_PK = N.STAWKI_VAT_PK WHERE N.NARZ_PK = :ID"),
        narzPk);
}

std::optional<ToolRate> priceListRate(Transaction& tr, int najemCenyPk)
{
    return rateRow(
        tr,
        QStringLiteral("SELECT C.STAWKA_VAT_PK, C.STAWKA_VAT, S.NAZWA, C.KOD_STAWKI, S.ZWOLNIONA FROM "
                       "NAJEM_CENY C LEFT JOIN STAWKI_VAT S ON S.STAWKI_VAT_PK = C.STAWKA_VAT_PK WHERE "
                       "C.NAJEM_CENY_PK = :ID"),
        najemCenyPk);
}

QList<StoredLine> invoiceLines(Transaction& tr, int faPk)
{
    Statement st(
        tr, QStringLiteral("SELECT ") + kLineColumns +
                QStringLiteral(" FROM FA_PO P LEFT JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK WHERE P.FA_PK = :ID "
                               "ORDER BY P.PO_PK"));
    st.bind(QStringLiteral("ID"), faPk);
    st.execute();
    QList<StoredLine> lines;
    while (st.next())
        lines << lineOf(st);
    return lines;
}

QList<StoredLine> linesAsTheyStood(Transaction& tr, int salesFaPk, int beforePoPk)
{
    QList<StoredLine> lines = invoiceLines(tr, salesFaPk);
    // The latest correction line of each line (corrections are saved one after the other under a
    // lock of the invoice, so the largest key is the latest): the invoice's lines by their index,
    // the correction lines of each by theirs.
    Statement st(tr,
                 QStringLiteral("SELECT X.KOREKTA_PO_PK, X.PO_PK, X.ROZCHOD, X.CENA_ZBYTU FROM FA_PO P "
                                "JOIN FA_PO X ON X.KOREKTA_PO_PK = P.PO_PK WHERE P.FA_PK = :ID AND X.PO_PK < "
                                ":BEFORE"));
    st.bind(QStringLiteral("ID"), salesFaPk).bind(QStringLiteral("BEFORE"), beforePoPk);
    st.execute();
    QHash<int, std::tuple<int, Decimal, Decimal>> latest;
    while (st.next()) {
        const int line = st.value(0).toInt();
        const int key = st.value(1).toInt();
        if (!latest.contains(line) || std::get<0>(latest[line]) < key)
            latest.insert(line, {key, dec(st.value(2)), dec(st.value(3))});
    }
    for (StoredLine& l : lines) {
        if (const auto it = latest.constFind(l.poPk); it != latest.cend()) {
            l.values.quantity = std::get<1>(*it);
            l.values.price = std::get<2>(*it);
        }
    }
    return lines;
}

QList<StoredLine> linesAsTheyStand(Transaction& tr, int salesFaPk)
{
    return linesAsTheyStood(tr, salesFaPk, std::numeric_limits<int>::max());
}

QVariantMap correctionHeaderValues(Transaction& tr, int salesFaPk)
{
    Statement st(
        tr,
        QStringLiteral("SELECT F.NR_ZAMOWIENIA, F.OSOBA_ODBIERAJACA, F.OSOBA_ZAMAWIAJACA, F.ODBIORCA_NAZWA, "
                       "F.ODBIORCA_MIASTO, F.ODBIORCA_KODPOCZT, F.ODBIORCA_ULICA, F.WYDANE_WG, "
                       "F.ZLECENIE_PK, F.AKCYZA_PROC, F.KONT_PK, K.ID, K.NAZWA, K.MIASTO, K.KOD_POCZT, "
                       "K.ULICA, K.NIP, F.SPOSOB_ZAP_PK, F.DATA_SPRZEDAZY, F.TERMIN, F.FAKTURA FROM FA_FA F "
                       "LEFT JOIN KONT K ON K.KONT_PK = F.KONT_PK WHERE F.FA_PK = :ID"));
    st.bind(QStringLiteral("ID"), salesFaPk);
    st.execute();
    QVariantMap values;
    if (!st.next())
        return values;
    const QStringList names = {"NR_ZAMOWIENIA",
                               "OSOBA_ODBIERAJACA",
                               "OSOBA_ZAMAWIAJACA",
                               "ODBIORCA_NAZWA",
                               "ODBIORCA_MIASTO",
                               "ODBIORCA_KODPOCZT",
                               "ODBIORCA_ULICA",
                               "WYDANE_WG",
                               "ZLECENIE_PK",
                               "AKCYZA_PROC",
                               "KONT_PK",
                               "ID",
                               "NAZWA",
                               "MIASTO",
                               "KOD_POCZT",
                               "ULICA",
                               "NIP",
                               "SPOSOB_ZAP_PK",
                               "DATA_SPRZEDAZY",
                               "TERMIN",
                               "FAKTURA_KORYGOWANA"};
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = st.value(i);
        values.insert(names[i], v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
    }
    values.insert(QStringLiteral("KOREKTA_PK"), salesFaPk);
    return values;
}

QList<TWartosc> correctionRecords(Transaction& tr, int salesFaPk, CorrectionKind kind)
{
    QList<TWartosc> records;
    for (const StoredLine& l : linesAsTheyStand(tr, salesFaPk))
        records << inv::wartoscOf(kind, l.poPk, l.values);
    return records;
}

Decimal availableForLine(Transaction& tr, int faPk, std::optional<int> poPk, int narzPk, const QVariant& lot,
                         bool valueRecords)
{
    const bool byLot = valueRecords && !lot.isNull();
    Decimal available = byLot ? documents::lotBalance(tr, narzPk, lot) : documents::toolBalance(tr, narzPk);
    const QString lotCondition = byLot ? QStringLiteral(" AND WYDP_PK_ZAKUP = :LOT") : QString();
    // The invoice's own movement lines are rebuilt by the save: what they take is available.
    Statement own(tr,
                  QStringLiteral("SELECT SUM(COALESCE(ROZCHOD, 0) - COALESCE(PRZYCHOD, 0)) FROM WYDP WHERE "
                                 "WYD_PK = (SELECT WYD_PK FROM FA_FA WHERE FA_PK = :F) AND NARZ_PK = :N") +
                      lotCondition);
    own.bind(QStringLiteral("F"), faPk).bind(QStringLiteral("N"), narzPk);
    if (byLot)
        own.bind(QStringLiteral("LOT"), lot);
    own.execute();
    if (own.next())
        available += dec(own.value(0));
    Statement others(
        tr, QStringLiteral("SELECT SUM(ROZCHOD) FROM FA_PO WHERE FA_PK = :F AND NARZ_PK = :N AND PO_PK "
                           "<> :P") +
                lotCondition);
    others.bind(QStringLiteral("F"), faPk)
        .bind(QStringLiteral("N"), narzPk)
        .bind(QStringLiteral("P"), poPk.value_or(0));
    if (byLot)
        others.bind(QStringLiteral("LOT"), lot);
    others.execute();
    if (others.next())
        available -= dec(others.value(0));
    return available;
}

InvoiceTotals workingTotals(Transaction& tr, int faPk, InvoiceMode mode,
                            const std::optional<InvoiceLine>& extra, std::optional<int> replacedPoPk)
{
    QList<InvoiceLine> values;
    for (const StoredLine& l : invoiceLines(tr, faPk))
        if (!replacedPoPk || l.poPk != *replacedPoPk)
            values << l.values;
    if (extra)
        values << *extra;
    return mode == InvoiceMode::Rental ? inv::rentalTotals(values) : inv::salesTotals(values);
}

// ---- Locks ---------------------------------------------------------------------------------------------

QString invoiceLockReason(Transaction& tr, int faPk)
{
    const Header h = readHeader(tr, faPk);
    if (!h.numbered())
        return {};
    if (h.zaksiegowane)
        return QStringLiteral("Faktura %1 została zaksięgowana: nie można jej zmienić ani usunąć.")
            .arg(h.faktura);
    if (h.type == InvoiceType::Sales) {
        Statement st(tr, QStringLiteral(
                             "SELECT FIRST 1 FAKTURA FROM FA_FA WHERE KOREKTA_PK = :ID AND FA_TYPDOK_PK = 2 "
                             "AND NR > 0 ORDER BY NR"));
        st.bind(QStringLiteral("ID"), faPk);
        st.execute();
        if (st.next())
            return QStringLiteral(
                       "Faktura %1 została skorygowana fakturą %2: nie można jej zmienić ani usunąć.")
                .arg(h.faktura, st.value(0).toString().trimmed());
        return {};
    }
    // A correction followed by another correction of the same invoice: one saved after it, i.e.
    // with lines of larger keys (corrections of an invoice are saved one at a time, see the save).
    Statement st(
        tr, QStringLiteral("SELECT FIRST 1 K.FAKTURA, S.FAKTURA FROM FA_FA K JOIN FA_FA S ON S.FA_PK = "
                           "K.KOREKTA_PK WHERE K.KOREKTA_PK = :S AND K.FA_TYPDOK_PK = 2 AND K.NR > 0 AND "
                           "K.FA_PK <> :ID AND EXISTS (SELECT 1 FROM FA_PO X WHERE X.FA_PK = K.FA_PK AND "
                           "X.PO_PK > (SELECT COALESCE(MAX(Y.PO_PK), 0) FROM FA_PO Y WHERE Y.FA_PK = :ID))"));
    st.bind(QStringLiteral("S"), h.korektaPk).bind(QStringLiteral("ID"), faPk);
    st.execute();
    if (st.next())
        return QStringLiteral(
                   "Po korekcie %1 wystawiono następną korektę faktury %2 (%3): tej korekty nie można "
                   "zmienić ani usunąć.")
            .arg(h.faktura, st.value(1).toString().trimmed(), st.value(0).toString().trimmed());
    return {};
}

QString movementDocumentLockReason(Transaction& tr, int wydPk)
{
    Statement st(
        tr, QStringLiteral("SELECT FIRST 1 F.FAKTURA FROM FA_FA F JOIN WYD W ON W.WYD_PK = F.WYD_PK WHERE "
                           "F.WYD_PK = :ID AND TRIM(W.RODZAJ) IN ('FV', 'FVK')"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (st.next())
        return QStringLiteral("Dokument należy do faktury %1: zmienia się tylko przez tę fakturę.")
            .arg(st.value(0).toString().trimmed());
    Statement kind(tr, QStringLiteral("SELECT TRIM(RODZAJ) FROM WYD WHERE WYD_PK = :ID"));
    kind.bind(QStringLiteral("ID"), wydPk);
    kind.execute();
    if (kind.next() && (kind.value(0).toString() == u"FV" || kind.value(0).toString() == u"FVK"))
        return QStringLiteral("Dokument faktury zmienia się tylko przez fakturę.");
    return {};
}

QString rentalLineLockedByInvoice(Transaction& tr, int wydpPk)
{
    Statement st(
        tr, QStringLiteral("SELECT FIRST 1 F.FAKTURA, F.NR FROM FA_PO P JOIN FA_FA F ON F.FA_PK = P.FA_PK "
                           "WHERE P.WYDP_PK = :ID AND F.NAJEM_UMOWY_PK IS NOT NULL ORDER BY F.FA_PK"));
    st.bind(QStringLiteral("ID"), wydpPk);
    st.execute();
    if (!st.next())
        return {};
    const QString number = isNumbered(st.value(1).toInt()) ? st.value(0).toString().trimmed()
                                                           : QStringLiteral("(w przygotowaniu)");
    return QStringLiteral("Pozycja jest zafakturowana na fakturze %1: zmienia się tylko przez tę fakturę.")
        .arg(number);
}

// ---- The save ------------------------------------------------------------------------------------------

InvoiceSaveOutcome saveInvoice(Transaction& tr, const InvoiceSaveRequest& rq)
{
    Header h = readHeader(tr, rq.faPk);
    const bool isNew = !h.numbered();
    const InvoiceType type =
        rq.mode == InvoiceMode::Correction ? InvoiceType::Correction : InvoiceType::Sales;
    if (h.type != type)
        throw InvoiceRefused(QStringLiteral("Faktura %1 nie jest fakturą tego rodzaju.").arg(h.faktura));
    if (!isNew)
        if (const QString lock = invoiceLockReason(tr, rq.faPk); !lock.isEmpty())
            throw InvoiceRefused(lock);
    if (rq.mode == InvoiceMode::Correction) {
        if (emptyKey(h.korektaPk))
            throw InvoiceRefused(text(inv::kNoCorrectedInvoiceRefusal));
        if (!inv::correctionKindOf(h.korektaRodzaj))
            throw InvoiceRefused(text(inv::kNoCorrectionKindRefusal));
        if (emptyKey(h.sposobZapPk))
            throw InvoiceRefused(text(inv::kNoPaymentRefusal));
    } else if (rq.mode == InvoiceMode::Rental && h.najemUmowyPk.isNull()) {
        throw InvoiceRefused(QStringLiteral("Faktura wynajmu musi wskazywać umowę najmu."));
    }
    if (!h.data.isValid())
        throw InvoiceRefused(text(inv::kNoDateRefusal));
    if (!isNew)
        if (const QString refusal = inv::dateChangeRefusal(h.faktura, h.rok, h.data); !refusal.isEmpty())
            throw InvoiceRefused(refusal);
    if (rq.mode == InvoiceMode::Correction) {
        // Goods cannot come back before they were sold, nor a correction enter an earlier register.
        const Header corrected = readHeader(tr, h.korektaPk.toInt());
        if (corrected.data.isValid() && h.data < corrected.data)
            throw InvoiceRefused(QStringLiteral("%1 (%2 z dnia %3).")
                                     .arg(text(inv::kCorrectionBeforeInvoiceRefusal),
                                          corrected.faktura.trimmed(),
                                          corrected.data.toString(QStringLiteral("yyyy.MM.dd"))));
    }

    Savepoint save(tr, QStringLiteral("ZAPIS_FAKTURY"));
    InvoiceSaveOutcome out;
    out.faPk = rq.faPk;
    out.newInvoice = isNew;
    if (isNew) {
        // A new invoice belongs to the current warehouse.
        Statement st(
            tr,
            QStringLiteral("UPDATE FA_FA SET MAG_PK = :MAG_PK, KOREKTA = :K, ROK = :ROK WHERE FA_PK = :ID"));
        st.bind(QStringLiteral("MAG_PK"), rq.magPk)
            .bind(QStringLiteral("K"),
                  type == InvoiceType::Correction ? QStringLiteral("T") : QStringLiteral("N"))
            .bind(QStringLiteral("ROK"), h.data.year())
            .bind(QStringLiteral("ID"), rq.faPk);
        st.execute();
        h.magPk = rq.magPk;
        h.rok = h.data.year();
    }

    QSet<int> removedTools;
    std::optional<int> wydPk = h.wydPk.isNull() ? std::nullopt : std::optional<int>(h.wydPk.toInt());
    if (rq.mode == InvoiceMode::Correction) {
        const CorrectionKind kind = *inv::correctionKindOf(h.korektaRodzaj);
        if (isNew) {
            const Header corrected = correctedInvoice(tr, h);
            lockInvoiceRow(tr, corrected.faPk);
            const QList<StoredLine> asTheyStand = linesAsTheyStand(tr, corrected.faPk);
            QList<TWartosc> now;
            for (const StoredLine& l : asTheyStand)
                now << inv::wartoscOf(kind, l.poPk, l.values);
            if (!sameRecords(rq.correction, now))
                throw InvoiceRefused(text(inv::kCorrectedInvoiceChanged));
            for (const TWartosc& w : rq.correction)
                if (const QString refusal = inv::newValueRefusal(kind, w.bylo, w.jest); !refusal.isEmpty())
                    throw InvoiceRefused(refusal);
            if (inv::reducedRecords(rq.correction).isEmpty())
                throw InvoiceRefused(text(inv::kEmptyCorrectionRefusal));
            // The correction is the buyer's of the corrected invoice.
            Statement buyer(tr, QStringLiteral("UPDATE FA_FA SET KONT_PK = :K WHERE FA_PK = :ID"));
            buyer.bind(QStringLiteral("K"), corrected.kontPk).bind(QStringLiteral("ID"), rq.faPk);
            buyer.execute();
            h.kontPk = corrected.kontPk;
            writeCorrectionLines(tr, rq.faPk, kind, rq.correction, asTheyStand);
            out.totals = inv::correctionTotals(kind, rq.correction);
            writeTotals(tr, rq.faPk, out.totals);
            wydPk = createMovementDocument(tr, h, rq.operatorPk);
            writeCorrectionMovement(tr, rq.faPk, *wydPk);
        } else {
            // Its lines and totals are fixed: only the header changes.
            if (wydPk)
                updateMovementDocument(tr, h, *wydPk);
            Statement st(tr, QStringLiteral("SELECT NETTO, VAT, BRUTTO FROM FA_FA WHERE FA_PK = :ID"));
            st.bind(QStringLiteral("ID"), rq.faPk);
            st.execute();
            if (st.next()) {
                out.totals.netto = dec(st.value(0));
                out.totals.vat = dec(st.value(1));
                out.totals.brutto = dec(st.value(2));
            }
        }
    } else {
        const QList<StoredLine> lines = checkedLines(tr, h, rq.mode);
        if (lines.isEmpty())
            throw InvoiceRefused(text(inv::kNoLinesRefusal));
        if (emptyKey(h.kontPk))
            throw InvoiceRefused(text(inv::kNoBuyerRefusal));
        if (emptyKey(h.sposobZapPk))
            throw InvoiceRefused(text(inv::kNoPaymentRefusal));
        QList<InvoiceLine> values;
        for (const StoredLine& l : lines)
            values << l.values;
        out.totals = inv::storedTotals(rq.mode == InvoiceMode::Rental ? inv::rentalTotals(values)
                                                                      : inv::salesTotals(values));
        writeTotals(tr, rq.faPk, out.totals);
        if (rq.mode == InvoiceMode::Rental)
            writeBackRentalInvoice(tr, rq.faPk, rq.belowStockAllowed, rq.valueRecords);
        if (rq.mode == InvoiceMode::Sales) {
            if (!wydPk)
                wydPk = createMovementDocument(tr, h, rq.operatorPk);
            else
                updateMovementDocument(tr, h, *wydPk);
            removedTools = syncSalesMovement(tr, *wydPk, lines);
            const auto* fv = stelmar::documents::findDocumentKind(QStringLiteral("FV"));
            if (const QString refusal = documents::checkDocumentLines(tr, *wydPk, *fv, h.magPk);
                !refusal.isEmpty())
                throw InvoiceRefused(refusal);
            if (!rq.belowStockAllowed) {
                try {
                    if (const QString refusal = documents::lockAndCheckStock(tr, *wydPk, rq.valueRecords);
                        !refusal.isEmpty())
                        throw InvoiceRefused(refusal);
                } catch (const DocumentRefused& e) {
                    throw InvoiceRefused(documentRefusalText(e));
                }
            }
        }
    }
    if (wydPk && rq.mode != InvoiceMode::Rental)
        documents::recountDocumentStock(tr, *wydPk, removedTools);

    if (isNew) {
        const NumberSeries series = rq.mode == InvoiceMode::Correction ? NumberSeries::Correction
                                    : rq.mode == InvoiceMode::Rental   ? NumberSeries::Rental
                                                                       : NumberSeries::Sales;
        const InvoiceNumbering n = numberInvoice(tr, rq.faPk, series, rq.form,
                                                 rq.mode == InvoiceMode::Rental ? std::nullopt : wydPk);
        out.number = n.number;
        out.year = n.year;
        out.faktura = n.text;
        out.conflicts = n.conflicts;
    } else {
        out.number = h.nr;
        out.year = h.rok;
        out.faktura = h.faktura;
    }
    out.wydPk = rq.mode == InvoiceMode::Rental ? 0 : wydPk.value_or(0);
    save.release();
    return out;
}

// ---- Deleting ------------------------------------------------------------------------------------------

void deleteInvoice(Transaction& tr, int faPk, bool belowStockAllowed, bool valueRecords)
{
    const Header h = readHeader(tr, faPk);
    if (h.numbered()) {
        if (const QString lock = invoiceLockReason(tr, faPk); !lock.isEmpty())
            throw InvoiceRefused(lock);
        Statement later(
            tr, QStringLiteral("SELECT FIRST 1 FAKTURA FROM FA_FA WHERE MAG_PK = :MAG AND FA_TYPDOK_PK = :T "
                               "AND ROK = :ROK AND NR > :NR ORDER BY NR"));
        later.bind(QStringLiteral("MAG"), h.magPk)
            .bind(QStringLiteral("T"), int(h.type))
            .bind(QStringLiteral("ROK"), h.rok)
            .bind(QStringLiteral("NR"), h.nr);
        later.execute();
        if (later.next())
            throw InvoiceRefused(
                QStringLiteral("Faktura %1 nie jest ostatnia w swojej serii (po niej wystawiono %2): "
                               "jej usunięcie zostawiłoby lukę w numeracji faktur. Błędną fakturę "
                               "popraw fakturą korygującą.")
                    .arg(h.faktura, later.value(0).toString().trimmed()));
    }
    Savepoint step(tr, QStringLiteral("USUNIECIE_FAKTURY"));
    std::optional<int> document;
    if (!h.wydPk.isNull() && h.najemUmowyPk.isNull()) {
        Statement kind(tr, QStringLiteral("SELECT TRIM(RODZAJ) FROM WYD WHERE WYD_PK = :ID"));
        kind.bind(QStringLiteral("ID"), h.wydPk);
        kind.execute();
        if (kind.next() && (kind.value(0).toString() == u"FV" || kind.value(0).toString() == u"FVK"))
            document = h.wydPk.toInt();
    }
    QSet<int> tools;
    if (document) {
        tools = documents::documentTools(tr, *document);
        if (h.type == InvoiceType::Correction && !belowStockAllowed) {
            // What the correction brought back leaves again: it must still be there.
            QMap<int, QList<std::pair<QVariant, Decimal>>>
                back; // by tool record, in key order: the locks' order
            Statement st(tr,
                         QStringLiteral("SELECT P.NARZ_PK, P.WYDP_PK_ZAKUP, SUM(P.PRZYCHOD - P.ROZCHOD), "
                                        "MAX(N.NAZWA) FROM WYDP P JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK WHERE "
                                        "P.WYD_PK = :ID GROUP BY 1, 2"));
            st.bind(QStringLiteral("ID"), *document);
            st.execute();
            QHash<int, QString> names;
            while (st.next()) {
                const int narz = st.value(0).toInt();
                back[narz].append({valueRecords ? st.value(1) : QVariant(), dec(st.value(2))});
                names.insert(narz, st.value(3).toString().trimmed());
            }
            Statement lock(tr, QStringLiteral("SELECT NARZ_PK FROM NARZ WHERE NARZ_PK = :N WITH LOCK"));
            for (auto it = back.cbegin(); it != back.cend(); ++it) {
                lock.bind(QStringLiteral("N"), it.key());
                lock.execute();
                while (lock.next()) {
                }
                Decimal total;
                for (const auto& [lot, quantity] : it.value()) {
                    total += quantity;
                    const bool byLot = valueRecords && !lot.isNull();
                    const Decimal stock = byLot ? documents::lotBalance(tr, it.key(), lot)
                                                : documents::toolBalance(tr, it.key());
                    if ((stock - (byLot ? quantity : total)).isNegative())
                        throw InvoiceRefused(
                            QStringLiteral("Nie można usunąć korekty %1: towar %2, który przyjęła "
                                           "ona z powrotem, został już wydany.")
                                .arg(h.faktura, names.value(it.key())));
                }
            }
        }
    }
    Statement contract(tr, QStringLiteral("UPDATE NAJEM_UMOWY SET FA_FA = NULL WHERE FA_FA = :ID"));
    contract.bind(QStringLiteral("ID"), faPk);
    contract.execute();
    Statement invoice(tr, QStringLiteral("DELETE FROM FA_FA WHERE FA_PK = :ID")); // its lines go with it
    invoice.bind(QStringLiteral("ID"), faPk);
    invoice.execute();
    if (document) {
        Statement doc(tr, QStringLiteral("DELETE FROM WYD WHERE WYD_PK = :ID")); // and the document's lines
        doc.bind(QStringLiteral("ID"), *document);
        doc.execute();
        documents::recountToolStock(tr, tools);
    }
    step.release();
}

} // namespace stelmar::db::invoicing
