#include "db/invoicing/invoicegenerator.h"

#include "core/decimal.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoices.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <random>
#include <vector>

namespace stelmar::db::invoicing {

namespace {

constexpr int kBuyers = 40;
const char* const kCities[] = {"Kraków", "Łódź",     "Wrocław", "Poznań",
                               "Gdańsk", "Katowice", "Lublin",  "Rzeszów"};
const char* const kTrades[] = {
    "ZAKŁAD MECHANICZNY", "NARZĘDZIOWNIA", "USŁUGI ŚLUSARSKIE", "HURTOWNIA TECHNICZNA", "SERWIS MASZYN",
    "ODLEWNIA",           "KUŹNIA",        "WARSZTAT"};

struct Lot
{
    int narzPk;
    QVariant lot;
    int remaining; // whole pieces still free for invoices
    Decimal price;
};

struct Saved
{
    int faPk;
    int mag;
    int year;
};

class InvoiceMaker
{
public:
    InvoiceMaker(Transaction& tr, const InvoiceGeneration& g, const std::function<void()>& tick)
        : m_tr(tr), m_g(g), m_tick(tick), m_rng(g.seed)
    {}

    InvoiceGenerationSummary run()
    {
        giveToolsRates();
        makeBuyers();
        readLots();
        const auto [from, to] = period();
        const qint64 span = std::max<qint64>(0, from.daysTo(to));
        for (int i = 0; i < m_g.invoices; ++i) {
            const QDate date = from.addDays(span * i / std::max(1, m_g.invoices));
            sale(date);
            if (m_g.correctionEvery > 0 && rnd(1, m_g.correctionEvery) == 1)
                correction(date);
            if (m_tick)
                m_tick();
        }
        return m_summary;
    }

private:
    int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    void giveToolsRates()
    {
        // 22 % mostly, 7 %, 3 % and the exempt rate on some.
        Statement(m_tr,
                  QStringLiteral("UPDATE NARZ SET STAWKI_VAT_PK = CASE MOD(NARZ_PK, 20) WHEN 0 THEN 1 WHEN 1 "
                                 "THEN 1 WHEN 2 THEN 5 WHEN 3 THEN 3 ELSE 2 END WHERE STAWKI_VAT_PK IS NULL"))
            .execute();
    }

    void makeBuyers()
    {
        Statement ins(
            m_tr, QStringLiteral("INSERT INTO KONT (KONT_PK, KONT, ID, NAZWA, MIASTO, KOD_POCZT, ULICA, NIP, "
                                 "AKTYWNY, FIRMY_ID) VALUES (:K, :K, :ID, :N, :M, :KOD, :U, :NIP, 'T', 1)"));
        for (int i = 0; i < kBuyers; ++i) {
            const int key = int(nextGeneratorValue(m_tr, QStringLiteral("GEN_KONT_PK")));
            ins.bind(QStringLiteral("K"), key)
                .bind(QStringLiteral("ID"), QStringLiteral("KH%1").arg(i + 1, 3, 10, QChar(u'0')))
                .bind(QStringLiteral("N"),
                      QStringLiteral("%1 %2").arg(QString::fromUtf8(kTrades[i % 8])).arg(i + 1))
                .bind(QStringLiteral("M"), QString::fromUtf8(kCities[(i / 8) % 8]))
                .bind(QStringLiteral("KOD"), QStringLiteral("%1-%2").arg(30 + i).arg(100 + i))
                .bind(QStringLiteral("U"), QStringLiteral("Przemysłowa %1").arg(i + 1))
                .bind(QStringLiteral("NIP"), QStringLiteral("677-%1-11-22").arg(100 + i));
            ins.execute();
            m_buyers.push_back(key);
        }
    }

    void readLots()
    {
        Statement st(
            m_tr,
            QStringLiteral("SELECT N.MAG_PK, N.NARZ_PK, S.WYDP_PK_ZAKUP, SUM(S.ILOSC), MAX(L.CENA_ZAKUPU) "
                           "FROM NARZ_PARTIE_STAN S JOIN NARZ N ON N.NARZ_PK = S.NARZ_PK LEFT JOIN WYDP L "
                           "ON L.WYDP_PK = S.WYDP_PK_ZAKUP WHERE N.SKLADANE IS DISTINCT FROM 'T' AND "
                           "S.WYDP_PK_ZAKUP IS NOT NULL GROUP BY 1, 2, 3 HAVING SUM(S.ILOSC) >= 1"));
        st.execute();
        while (st.next()) {
            const int mag = st.value(0).toInt();
            const Decimal stock = st.value(3).value<Decimal>();
            const Decimal price = st.isNull(4) ? Decimal::fromInt(10) : st.value(4).value<Decimal>();
            auto& lots = m_lots[mag];
            lots.push_back(Lot{st.value(1).toInt(), st.value(2), int(stock.rescaled(0).units()), price});
            if (std::find(m_mags.begin(), m_mags.end(), mag) == m_mags.end())
                m_mags.push_back(mag);
        }
        std::sort(m_mags.begin(), m_mags.end());
    }

    std::pair<QDate, QDate> period()
    {
        const QDate yesterday = QDate::currentDate().addDays(-1);
        if (m_g.year > 0) {
            const QDate first(m_g.year, 1, 1);
            const QDate last = std::min(QDate(m_g.year, 12, 31), yesterday);
            return {first, std::max(first, last)};
        }
        Statement st(m_tr, QStringLiteral("SELECT MIN(DATA), MAX(DATA) FROM WYD"));
        st.execute();
        if (st.next() && !st.isNull(0))
            return {st.value(0).toDate(), st.value(1).toDate()};
        return {yesterday, yesterday};
    }

    // A warehouse with stock, the first one seven times in ten as for the issues.
    int warehouse()
    {
        if (m_mags.empty())
            return 0;
        return rnd(0, 9) < 7 ? m_mags.front() : m_mags[size_t(rnd(0, int(m_mags.size()) - 1))];
    }

    void sale(const QDate& date)
    {
        const int mag = warehouse();
        auto& lots = m_lots[mag];
        if (lots.empty())
            return;
        InvoiceHeaderValues h;
        h.draft = createInvoiceDraft(m_tr, InvoiceType::Sales, mag, 1, date);
        h.date = date;
        h.kontPk = m_buyers[size_t(rnd(0, kBuyers - 1))];
        h.sposobZapPk = rnd(0, 3) == 0 ? 2 : 1;
        h.termin = date.addDays(14);
        insertInvoiceHeader(m_tr, h);
        const int count = rnd(1, 8);
        int added = 0;
        for (int i = 0; i < count; ++i) {
            Lot& lot = lots[size_t(rnd(0, int(lots.size()) - 1))];
            if (lot.remaining < 1)
                continue;
            const int quantity = rnd(1, std::min(5, lot.remaining));
            lot.remaining -= quantity;
            InvoiceLineValues l;
            l.faPk = h.draft.faPk;
            l.narzPk = lot.narzPk;
            l.quantity = Decimal::fromInt(quantity);
            // A margin of 20 to 60 % over the lot's price, to the grosz.
            l.price = (lot.price * Decimal(rnd(120, 160), 2)).rescaled(2);
            const int d = rnd(0, 9);
            l.discount = Decimal::fromInt(d < 7 ? 0 : d == 7 ? 5 : d == 8 ? 10 : 15);
            l.cenaEwid = lot.price;
            l.lot = lot.lot;
            insertInvoiceLine(m_tr, l);
            ++added;
        }
        if (added == 0) {
            Statement del(m_tr, QStringLiteral("DELETE FROM FA_FA WHERE FA_PK = :ID"));
            del.bind(QStringLiteral("ID"), h.draft.faPk);
            del.execute();
            return;
        }
        InvoiceSaveRequest rq;
        rq.mode = InvoiceMode::Sales;
        rq.faPk = h.draft.faPk;
        rq.magPk = mag;
        rq.belowStockAllowed = true; // the lots above hold the stock: no lock is needed
        rq.valueRecords = true;
        saveInvoice(m_tr, rq);
        m_saved.push_back(Saved{h.draft.faPk, mag, date.year()});
        ++m_summary.invoices;
        m_summary.lines += added;
    }

    void correction(const QDate& date)
    {
        // An earlier invoice of the year (its corrections number in that year's series).
        std::vector<const Saved*> candidates;
        for (const Saved& s : m_saved)
            if (s.year == date.year())
                candidates.push_back(&s);
        if (candidates.empty())
            return;
        const Saved& target = *candidates[size_t(rnd(0, int(candidates.size()) - 1))];
        const bool quantity = rnd(0, 9) < 7;
        const CorrectionKind kind = quantity ? CorrectionKind::Quantity : CorrectionKind::Price;
        QList<TWartosc> records = correctionRecords(m_tr, target.faPk, kind);
        bool changed = false;
        for (TWartosc& w : records) {
            if (!(w.bylo > Decimal()) || rnd(0, 1) == 0)
                continue;
            if (quantity)
                w.jest = Decimal::fromInt(rnd(0, int(w.bylo.rescaled(0).units()) - 1));
            else
                w.jest = (w.bylo * Decimal(rnd(80, 95), 2)).rescaled(2);
            changed = changed || w.jest < w.bylo;
        }
        if (!changed)
            return;
        InvoiceHeaderValues h;
        h.draft = createInvoiceDraft(m_tr, InvoiceType::Correction, target.mag, 1, date);
        h.date = date;
        h.korektaPk = target.faPk;
        h.korektaRodzaj = quantity ? QStringLiteral("I") : QStringLiteral("C");
        Statement s(m_tr, QStringLiteral("SELECT KONT_PK, SPOSOB_ZAP_PK FROM FA_FA WHERE FA_PK = :ID"));
        s.bind(QStringLiteral("ID"), target.faPk);
        s.execute();
        s.next();
        h.kontPk = s.value(0);
        h.sposobZapPk = s.value(1);
        insertInvoiceHeader(m_tr, h);
        InvoiceSaveRequest rq;
        rq.mode = InvoiceMode::Correction;
        rq.faPk = h.draft.faPk;
        rq.magPk = target.mag;
        rq.belowStockAllowed = true;
        rq.valueRecords = true;
        rq.correction = records;
        saveInvoice(m_tr, rq);
        ++m_summary.corrections;
    }

    Transaction& m_tr;
    const InvoiceGeneration& m_g;
    const std::function<void()>& m_tick;
    std::mt19937_64 m_rng;
    std::vector<int> m_buyers;
    std::vector<int> m_mags;
    QHash<int, std::vector<Lot>> m_lots;
    std::vector<Saved> m_saved;
    InvoiceGenerationSummary m_summary;
};

} // namespace

InvoiceGenerationSummary generateInvoices(Transaction& tr, const InvoiceGeneration& generation,
                                          const std::function<void()>& tick)
{
    return InvoiceMaker(tr, generation, tick).run();
}

} // namespace stelmar::db::invoicing
