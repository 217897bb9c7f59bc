#include "invoicefixture.h"

#include "db/firebird/statement.h"

namespace stelmar::test {

using db::Statement;
namespace inv = db::invoicing;

int InvoiceFixture::tool(int magPk, const QString& name, int stawkiVatPk)
{
    const int key = m_docs.tool(magPk, name);
    Statement st(m_tr, "UPDATE NARZ SET STAWKI_VAT_PK = :S, JM = 'szt' WHERE NARZ_PK = :K");
    st.bind("S", stawkiVatPk).bind("K", key);
    st.execute();
    return key;
}

int InvoiceFixture::buyer(const QString& name)
{
    const int key = m_docs.person(name);
    Statement st(m_tr, "UPDATE KONT SET ID = :I, MIASTO = 'Kraków', KOD_POCZT = '30-001', ULICA = 'Długa 5', "
                       "NIP = '677-000-11-22' WHERE KONT_PK = :K");
    st.bind("I", QString("K%1").arg(key)).bind("K", key);
    st.execute();
    return key;
}

int InvoiceFixture::stock(int magPk, int narzPk, const char* qty, const char* price, const QDate& date)
{
    const int lot = m_docs.receipt(magPk, narzPk, qty, price, date);
    Statement st(m_tr,
                 "UPDATE NARZ SET STAN_AKT = (SELECT SUM(PRZYCHOD - ROZCHOD) FROM WYDP WHERE WYDP.NARZ_PK = "
                 "NARZ.NARZ_PK) WHERE NARZ_PK = :K");
    st.bind("K", narzPk);
    st.execute();
    return lot;
}

int InvoiceFixture::salesDraft(int magPk, int kontPk, const QDate& date, const QList<Line>& lines,
                               std::optional<int> sposobZapPk)
{
    inv::InvoiceHeaderValues h;
    h.draft = inv::createInvoiceDraft(m_tr, inv::InvoiceType::Sales, magPk, 1, date);
    h.date = date;
    h.kontPk = kontPk ? QVariant(kontPk) : QVariant();
    h.sposobZapPk = sposobZapPk ? QVariant(*sposobZapPk) : QVariant();
    inv::insertInvoiceHeader(m_tr, h);
    for (const Line& l : lines) {
        inv::InvoiceLineValues v;
        v.faPk = h.draft.faPk;
        v.narzPk = l.narzPk;
        v.quantity = d(l.quantity);
        v.price = d(l.price);
        v.discount = d(l.discount);
        v.cenaEwid = d("4");
        v.lot = l.lot ? QVariant(*l.lot) : QVariant();
        inv::insertInvoiceLine(m_tr, v);
    }
    return h.draft.faPk;
}

inv::InvoiceSaveOutcome InvoiceFixture::saveSales(int faPk, int magPk, int form)
{
    inv::InvoiceSaveRequest rq;
    rq.mode = inv::InvoiceMode::Sales;
    rq.faPk = faPk;
    rq.magPk = magPk;
    rq.form = inv::NumberForm(form);
    rq.valueRecords = true;
    return inv::saveInvoice(m_tr, rq);
}

inv::InvoiceSaveOutcome InvoiceFixture::sales(int magPk, int kontPk, const QDate& date,
                                              const QList<Line>& lines)
{
    return saveSales(salesDraft(magPk, kontPk, date, lines), magPk);
}

int InvoiceFixture::correctionDraft(int salesFaPk, const char* kind, const QDate& date)
{
    Statement s(m_tr, "SELECT MAG_PK, KONT_PK, SPOSOB_ZAP_PK FROM FA_FA WHERE FA_PK = :ID");
    s.bind("ID", salesFaPk);
    s.execute();
    s.next();
    inv::InvoiceHeaderValues h;
    h.draft = inv::createInvoiceDraft(m_tr, inv::InvoiceType::Correction, s.value(0).toInt(), 1, date);
    h.date = date;
    h.kontPk = s.value(1);
    h.sposobZapPk = s.value(2);
    h.korektaPk = salesFaPk;
    h.korektaRodzaj = QString::fromLatin1(kind);
    inv::insertInvoiceHeader(m_tr, h);
    return h.draft.faPk;
}

inv::InvoiceSaveOutcome InvoiceFixture::saveCorrection(int faPk, int salesFaPk, const char* kind,
                                                       const QList<const char*>& newValues, int magPk)
{
    const auto k = *stelmar::invoicing::correctionKindOf(QString::fromLatin1(kind));
    QList<stelmar::invoicing::TWartosc> records = inv::correctionRecords(m_tr, salesFaPk, k);
    for (int i = 0; i < records.size() && i < newValues.size(); ++i)
        if (newValues[i])
            records[i].jest = d(newValues[i]);
    inv::InvoiceSaveRequest rq;
    rq.mode = inv::InvoiceMode::Correction;
    rq.faPk = faPk;
    rq.magPk = magPk;
    rq.valueRecords = true;
    rq.correction = records;
    return inv::saveInvoice(m_tr, rq);
}

inv::InvoiceSaveOutcome InvoiceFixture::correct(int salesFaPk, const char* kind,
                                                const QList<const char*>& newValues, const QDate& date)
{
    Statement s(m_tr, "SELECT MAG_PK, DATA_FAKTURY FROM FA_FA WHERE FA_PK = :ID");
    s.bind("ID", salesFaPk);
    s.execute();
    s.next();
    const int magPk = s.value(0).toInt();
    const int faPk = correctionDraft(salesFaPk, kind, date.isValid() ? date : s.value(1).toDate());
    return saveCorrection(faPk, salesFaPk, kind, newValues, magPk);
}

int InvoiceFixture::rentalDraft(int magPk, int kontPk, const QDate& date, int wydPk, int contractPk)
{
    inv::InvoiceHeaderValues h;
    h.draft = inv::createInvoiceDraft(m_tr, inv::InvoiceType::Sales, magPk, 1, date);
    h.date = date;
    h.kontPk = kontPk;
    h.sposobZapPk = 1;
    h.najemUmowyPk = contractPk;
    h.wydPk = wydPk;
    inv::insertInvoiceHeader(m_tr, h);
    return h.draft.faPk;
}

} // namespace stelmar::test
