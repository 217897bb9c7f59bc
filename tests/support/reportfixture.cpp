#include "support/reportfixture.h"

#include "core/documents/documentkinds.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentsave.h"
#include "db/documents/exchangecards.h"
#include "db/documents/returns.h"
#include "db/firebird/statement.h"

namespace stelmar::test {

using db::Statement;

int ReportFixture::kind(const QString& name)
{
    const int key = int(db::nextGeneratorValue(transaction(), "GEN_RODZAJ_PK"));
    Statement st(transaction(), "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (:K, :N)");
    st.bind("K", key).bind("N", name);
    st.execute();
    return key;
}

int ReportFixture::group(const QString& name)
{
    const int key = int(db::nextGeneratorValue(transaction(), "GEN_GRUPA_PK"));
    Statement st(transaction(), "INSERT INTO GRUPA (GRUPA_PK, NAZWA, SRODEK_TRWALY) VALUES (:K, :N, 'N')");
    st.bind("K", key).bind("N", name);
    st.execute();
    return key;
}

int ReportFixture::card(const QString& name, const QString& index, std::optional<int> rodzajPk,
                        std::optional<int> grupaPk, bool unique, const char* price)
{
    const int key = tool(magPk, name, unique, price, grupaPk);
    Statement st(transaction(),
                 "UPDATE NARZ SET INDEKS = :I, RODZAJ_PK = :R, OPIS = :O, JM = 'SZT', TERMIN_KONTR = "
                 "NULL WHERE NARZ_PK = :K");
    st.bind("I", index)
        .bind("R", rodzajPk ? QVariant(*rodzajPk) : QVariant())
        .bind("O", QString("FI %1").arg(key % 50))
        .bind("K", key);
    st.execute();
    return key;
}

void ReportFixture::save(int wydPk, const char* kindName, bool isNew)
{
    db::documents::SaveRequest r;
    r.kind = documents::findDocumentKind(QString::fromLatin1(kindName));
    r.wydPk = wydPk;
    r.newDocument = isNew;
    r.magPk = magPk;
    r.workingYear = 2024;
    r.valueRecords = true;
    db::documents::saveDocument(transaction(), r);
}

int ReportFixture::receive(int narzPk, const char* qty, const char* price, const QDate& date)
{
    const int wyd = draft("PRZYJECIE", magPk, 1, date);
    const int key = line(wyd, narzPk, qty, "0", price);
    db::documents::makeReceiptLineItsOwnLot(transaction(), key);
    save(wyd, "PRZYJECIE");
    lastLot = key;
    return wyd;
}

int ReportFixture::issue(const char* kindName, int kontPk, std::optional<int> miejscePk, int narzPk,
                         const char* qty, const QDate& date, std::optional<QDate> deadline)
{
    const int wyd = draft(kindName, magPk, kontPk, date, miejscePk);
    if (deadline) {
        Statement st(transaction(), "UPDATE WYD SET TERMIN = :T WHERE WYD_PK = :W");
        st.bind("T", *deadline).bind("W", wyd);
        st.execute();
    }
    const auto allocated = db::documents::allocateIssueLines(transaction(), wyd, narzPk, magPk, true, d(qty));
    if (!allocated.ok)
        qFatal("issue of %s: too little stock", qty);
    save(wyd, kindName);
    return wyd;
}

int ReportFixture::giveBack(int kontPk, std::optional<int> miejscePk, int narzPk, const char* qty,
                            const QDate& date)
{
    const int wyd = draft("ZWROT", magPk, kontPk, date, miejscePk);
    db::documents::loadOutstandingLoans(transaction(), wyd, kontPk, magPk, miejscePk);
    if (!db::documents::distributeReturnQuantity(transaction(), wyd, narzPk, d(qty)))
        qFatal("return of %s: not so much out", qty);
    save(wyd, "ZWROT");
    return wyd;
}

int ReportFixture::exchangeCard(int kontPk, int narzPk, int lot, const char* qty, const QDate& date,
                                const char* damage, const QString& cardNumber)
{
    auto& tr = transaction();
    const int card = int(db::nextGeneratorValue(tr, "GEN_WYD_PK"));
    Statement head(
        tr, "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, KONT_PK, DATA, TERMIN, MAG_PK, ROK, "
            "RODZAJ_DOK_PK, RODZAJ_ZNISZCZENIA, NR_PRZYCHODU) VALUES (:ID, 'T', 'KZ', :NR, :K, :D, :D, :M, "
            ":ROK, :RD, :Z, :NRK)");
    head.bind("ID", card)
        .bind("NR", db::documents::exchangeCardNumber(tr, magPk, date, true, QVariant(), QVariant()))
        .bind("K", kontPk)
        .bind("D", date)
        .bind("M", magPk)
        .bind("ROK", date.year())
        .bind("RD", db::documents::exchangeCardKindRow(tr))
        .bind("Z", QString::fromLatin1(damage))
        .bind("NRK", cardNumber.isEmpty() ? QVariant() : QVariant(cardNumber));
    head.execute();
    db::documents::ExchangeCardLine line;
    line.wydPk = card;
    line.narzPk = narzPk;
    line.quantity = d(qty);
    line.lot = lot;
    Statement price(tr, "SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = :L");
    price.bind("L", lot);
    price.execute();
    line.price = price.next() ? price.value(0).value<Decimal>() : Decimal();
    db::documents::saveExchangeCard(tr, line);
    return card;
}

void ReportFixture::setHeader(int wydPk, const QString& assignments)
{
    Statement st(transaction(), QString("UPDATE WYD SET %1 WHERE WYD_PK = %2").arg(assignments).arg(wydPk));
    st.execute();
}

void ReportFixture::setCard(int narzPk, const QString& assignments)
{
    Statement st(transaction(),
                 QString("UPDATE NARZ SET %1 WHERE NARZ_PK = %2").arg(assignments).arg(narzPk));
    st.execute();
}

db::reports::ReportContext ReportFixture::context(const QDate& today) const
{
    db::reports::ReportContext c;
    c.warehouseKey = magPk;
    c.warehouseName = QStringLiteral("MAGAZYN GŁÓWNY");
    c.valueRecords = true;
    c.today = today;
    return c;
}

} // namespace stelmar::test
