#include "documentfixture.h"

#include "core/documents/documentkinds.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/statement.h"

namespace stelmar::test {

using db::Statement;

// The caller chooses the key here, unlike the methods that draw it from a generator. Without
// `follow` an empty QVariant is bound in its place.
void DocumentFixture::warehouse(int magPk, int nr, std::optional<int> follow)
{
    Statement st(
        m_tr,
        "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR, MAG_PRZENIESIENIE_PK) VALUES (:K, :N, 'T', :NR, :F)");
    st.bind("K", magPk)
        .bind("N", QString("MAGAZYN %1").arg(nr))
        .bind("NR", nr)
        .bind("F", follow ? QVariant(*follow) : QVariant());
    st.execute();
}

void DocumentFixture::setFollowOn(int magPk, std::optional<int> follow)
{
    Statement st(m_tr, "UPDATE MAG SET MAG_PRZENIESIENIE_PK = :F WHERE MAG_PK = :K");
    st.bind("K", magPk).bind("F", follow ? QVariant(*follow) : QVariant());
    st.execute();
}

int DocumentFixture::tool(int magPk, const QString& name, bool unique, const char* price,
                          std::optional<int> grupaPk)
{
    // The key also goes into INDEKS and BARCODE, which keeps both distinct between tools: key 7
    // gives IDX-7 and B7. STAN_AKT starts at 0 whatever the price.
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_NARZ_PK"));
    Statement st(m_tr,
                 "INSERT INTO NARZ (NARZ_PK, NAZWA, INDEKS, MAG_PK, UNIKATOWE, CENA, GRUPA_PK, STAN_AKT, "
                 "TERMIN_KONTR, BARCODE) VALUES (:K, :N, :I, :M, :U, :C, :G, 0, '2011-05-01', :B)");
    st.bind("K", key)
        .bind("N", name)
        .bind("I", QString("IDX-%1").arg(key))
        .bind("M", magPk)
        .bind("U", unique ? "T" : "N")
        .bind("C", QVariant::fromValue(d(price)))
        .bind("G", grupaPk ? QVariant(*grupaPk) : QVariant())
        .bind("B", QString("B%1").arg(key));
    st.execute();
    return key;
}

int DocumentFixture::group(bool fixedAsset)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_GRUPA_PK"));
    Statement st(m_tr, "INSERT INTO GRUPA (GRUPA_PK, NAZWA, SRODEK_TRWALY) VALUES (:K, :N, :S)");
    st.bind("K", key).bind("N", QString("GRUPA %1").arg(key)).bind("S", fixedAsset ? "T" : "N");
    st.execute();
    return key;
}

int DocumentFixture::person(const QString& name)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_KONT_PK"));
    // :K stands twice in the statement, so one bind fills both KONT_PK and KONT.
    Statement st(m_tr,
                 "INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES (:K, :K, :N, 'T', 1)");
    st.bind("K", key).bind("N", name);
    st.execute();
    return key;
}

int DocumentFixture::place(const QString& name)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_MIEJSCE_PK"));
    Statement st(m_tr, "INSERT INTO MIEJSCE (MIEJSCE_PK, NAZWA, AKTYWNE) VALUES (:K, :N, 'T')");
    st.bind("K", key).bind("N", name);
    st.execute();
    return key;
}

void DocumentFixture::valueRecords(bool on)
{
    // There is no WHERE, so the setting changes in each row of FIRMY.
    Statement st(m_tr, "UPDATE FIRMY SET EWIDENCAJA_WARTOSCIOWA = :V");
    st.bind("V", on ? "T" : "N");
    st.execute();
}

void DocumentFixture::component(int assembledPk, int componentPk, const char* quantity)
{
    // Marks the parent as assembled with each component added; repeating it for the second and
    // later ones changes nothing.
    Statement(m_tr, QString("UPDATE NARZ SET SKLADANE = 'T' WHERE NARZ_PK = %1").arg(assembledPk)).execute();
    Statement st(m_tr, "INSERT INTO NARZ_SKL (NARZ_PK, SKLADOWE_PK, ILOSC) VALUES (:A, :C, :Q)");
    st.bind("A", assembledPk).bind("C", componentPk).bind("Q", QVariant::fromValue(d(quantity)));
    st.execute();
}

// Creates the header, sets its party and inserts it, in that order, because insertHeader takes the
// finished HeaderDraft. The place is written by an UPDATE afterwards, which needs the WYD row to
// be there already.
int DocumentFixture::draft(const char* kindName, int magPk, int kontPk, const QDate& date,
                           std::optional<int> miejscePk)
{
    const auto* kind = documents::findDocumentKind(QString::fromLatin1(kindName));
    // A misspelled kind name ends the whole test program instead of failing one test.
    if (!kind)
        qFatal("unknown kind %s", kindName);
    db::documents::HeaderDraft h = db::documents::createHeader(m_tr, *kind, QVariant(), date);
    h.kontPk = kontPk;
    db::documents::insertHeader(m_tr, h, magPk);
    if (miejscePk) {
        Statement st(m_tr, "UPDATE WYD SET MIEJSCE_PK = :P WHERE WYD_PK = :ID");
        st.bind("P", *miejscePk).bind("ID", h.wydPk);
        st.execute();
    }
    return h.wydPk;
}

int DocumentFixture::document(const char* kindName, int magPk, int kontPk, const QDate& date,
                              std::optional<int> miejscePk)
{
    const int id = draft(kindName, magPk, kontPk, date, miejscePk);
    // The lookup can be dereferenced without a check, as draft() has already stopped on an unknown
    // kind.
    db::documents::numberDocument(m_tr, id, *documents::findDocumentKind(QString::fromLatin1(kindName)));
    return id;
}

// Quantities and price come as text and pass through d(), so they must be valid decimal numbers
// such as "2.5".
int DocumentFixture::line(int wydPk, int narzPk, const char* przychod, const char* rozchod, const char* price,
                          std::optional<int> lot)
{
    db::documents::NewLine l;
    l.wydPk = wydPk;
    l.narzPk = narzPk;
    l.przychod = d(przychod);
    l.rozchod = d(rozchod);
    l.cenaZakupu = d(price);
    l.lot = lot;
    return db::documents::insertLine(m_tr, l);
}

// A document of kind PRZYJECIE with kontPk fixed at 1. The quantity goes in as przychod with
// rozchod 0, and the line has to exist before it can be made its own lot.
int DocumentFixture::receipt(int magPk, int narzPk, const char* qty, const char* price, const QDate& date)
{
    const int id = document("PRZYJECIE", magPk, 1, date);
    const int key = line(id, narzPk, qty, "0", price);
    db::documents::makeReceiptLineItsOwnLot(m_tr, key);
    return key;
}

int DocumentFixture::rentalUnit(const QString& name)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_NAJEM_JEDN_PK"));
    // The key column is spelled NAJEM_JADN_PK in this table, but NAJEM_JEDN_PK in NAJEM_CENY.
    Statement st(m_tr, "INSERT INTO NAJEM_JEDN (NAJEM_JADN_PK, NAZWA) VALUES (:K, :N)");
    st.bind("K", key).bind("N", name);
    st.execute();
    return key;
}

int DocumentFixture::priceList(const QString& name, int unitPk)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_NAJEM_CENY_PK"));
    Statement st(m_tr, "INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, KOD_STAWKI, "
                       "STAWKA_VAT_PK) VALUES (:K, :J, :N, 22, 'A', 2)");
    st.bind("K", key).bind("J", unitPk).bind("N", name);
    st.execute();
    return key;
}

void DocumentFixture::rentalPrice(int listPk, int narzPk, const char* price)
{
    Statement st(m_tr, "INSERT INTO NAJEM_CENNIK (NARZ_PK, NAJEM_CENY_PK, CENA) VALUES (:N, :L, :C)");
    st.bind("N", narzPk).bind("L", listPk).bind("C", QVariant::fromValue(d(price)));
    st.execute();
}

void DocumentFixture::setPartyPriceList(int kontPk, int listPk)
{
    Statement st(m_tr, "UPDATE KONT SET NAJEM_CENY_PK = :L WHERE KONT_PK = :K");
    st.bind("L", listPk).bind("K", kontPk);
    st.execute();
}

// Number and date are copied from the WYD row by the SELECT, so wydPk must exist: without it no
// row is inserted, yet a key is still returned. Leaving out `deposit` stores 0, while std::nullopt
// binds an empty value.
int DocumentFixture::contract(int wydPk, std::optional<const char*> deposit)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_NAJEM_UMOWY_PK"));
    Statement st(m_tr, "INSERT INTO NAJEM_UMOWY (NAJEM_UMOWY_PK, WYD_PK, NUMER_UMOWY, KAUCJA, TERMIN_ZAP) "
                       "SELECT :K, WYD_PK, DOKUMENT, :D, DATA FROM WYD WHERE WYD_PK = :W");
    st.bind("K", key).bind("W", wydPk).bind("D", deposit ? QVariant::fromValue(d(*deposit)) : QVariant());
    st.execute();
    return key;
}

int DocumentFixture::rentalInvoice(int wydPk, int kontPk, int narzPk, bool numbered)
{
    const int key = int(db::nextGeneratorValue(m_tr, "GEN_FA_FA_PK"));
    Statement st(m_tr,
                 "INSERT INTO FA_FA (FA_PK, FA_TYPDOK_PK, NR, FAKTURA, KONT_PK, WYD_PK, ZAKSIEGOWANE, "
                 "MAG_PK, ROK, DATA_FAKTURY) VALUES (:K, 1, :NR, :F, :P, :W, 'N', 1, :R, CURRENT_DATE)");
    st.bind("K", key)
        .bind("NR", numbered ? key : -key)
        .bind("F", QString("FV %1").arg(key))
        .bind("P", kontPk)
        .bind("W", wydPk)
        .bind("R", QDate::currentDate().year());
    st.execute();
    Statement line(m_tr, "INSERT INTO FA_PO (FA_PK, NARZ_PK, STAWKI_VAT_PK) VALUES (:K, :N, 2)");
    line.bind("K", key).bind("N", narzPk);
    line.execute();
    return key;
}

// A query without rows gives an empty QVariant, the same as isNull() sees for a NULL column.
QVariant DocumentFixture::value(const QString& sql)
{
    Statement st(m_tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

Decimal DocumentFixture::decimal(const QString& sql)
{
    const QVariant v = value(sql);
    // NULL and no row both become zero, so a SUM over no lines can be compared directly.
    return v.isNull() ? Decimal::fromInt(0) : v.value<Decimal>();
}

int DocumentFixture::count(const QString& sql)
{
    // An empty result also counts as 0, because toInt() gives 0 for it.
    return value(sql).toInt();
}

} // namespace stelmar::test
