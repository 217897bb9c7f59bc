/*
 * Fills a test's stock tables by plain inserts in the transaction the test passes in; nothing here
 * commits, so the caller decides whether the rows stay. Warehouses and tools get the keys the test
 * picks, while headers and lines draw theirs from generators and return them. Those keys tie the
 * rows together: a header's key goes into its lines, and a line's key can serve as the lot or link
 * of a later one.
 */
#include "support/stockfixture.h"

#include "db/firebird/statement.h"

namespace stelmar::test {

Decimal dec(const char* text)
{
    // The text must parse as a number, because the result is dereferenced directly.
    return *Decimal::fromString(QString::fromLatin1(text));
}

namespace {

void bindAll(db::Statement& st, const QVariantList& values)
{
    // Position 0 is the first question mark, so values must follow the order of the placeholders.
    for (int i = 0; i < values.size(); ++i)
        st.bind(i, values[i]);
}

} // namespace

void StockFixture::exec(const QString& sql, const QVariantList& values)
{
    db::Statement st(tr, sql);
    bindAll(st, values);
    st.execute();
}

QVariant StockFixture::scalar(const QString& sql, const QVariantList& values)
{
    db::Statement st(tr, sql);
    bindAll(st, values);
    st.execute();
    // A query without a row gives an invalid QVariant, whose toInt() is 0.
    return st.next() ? st.value(0) : QVariant();
}

void StockFixture::addWarehouse(int magPk, int nr)
{
    exec(QStringLiteral("INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (?, ?, 'T', ?)"),
         {magPk, QStringLiteral("MAGAZYN %1").arg(nr), nr});
}

void StockFixture::addTool(int narzPk, int magPk, const QString& name, const Decimal& price, int first)
{
    exec(QStringLiteral("INSERT INTO NARZ (NARZ_PK, INDEKS, NAZWA, CENA, MAG_PK, NARZPRZ_PK, STAN_AKT) "
                        "VALUES (?, ?, ?, ?, ?, ?, 0)"),
         {narzPk, QStringLiteral("I%1").arg(narzPk), name, QVariant::fromValue(price), magPk,
          first ? QVariant(first) : QVariant()});
}

int StockFixture::addHeader(const QString& rodzaj, int magPk, const QDate& date, const QVariant& link,
                               const QVariant& number)
{
    const int pk = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_WYD_PK")));
    // These kinds get ROZCHOD 'N' and other codes 'T', so MM+ is stored as N and MM- as T.
    const bool incoming = rodzaj == u"P" || rodzaj == u"Z" || rodzaj == u"MM+";
    exec(QStringLiteral(
             "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, KONT_PK, DATA, TERMIN, MAG_PK, ROK, WYD_LINK_PK, "
             "DOKUMENT) VALUES (?, ?, ?, -1, ?, ?, ?, ?, ?, ?)"),
         {pk, incoming ? QStringLiteral("N") : QStringLiteral("T"), rodzaj, date, date, magPk, date.year(),
          link, number});
    return pk;
}

int StockFixture::addLine(int wydPk, int narzPk, const Decimal& przychod, const Decimal& rozchod,
                             const QVariant& lot, const QVariant& link, const Decimal& price)
{
    const int pk = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_WYDP_PK")));
    exec(QStringLiteral(
             "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD, CENA_ZAKUPU, WYDP_PK_ZAKUP, "
             "WYDP_LINK_PK) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {pk, wydPk, narzPk, QVariant::fromValue(przychod), QVariant::fromValue(rozchod),
          QVariant::fromValue(price), lot, link});
    return pk;
}

int StockFixture::addReceiptLine(int wydPk, int narzPk, const Decimal& qty, const Decimal& price)
{
    const int pk = addLine(wydPk, narzPk, qty, Decimal(), {}, {}, price);
    // addLine() draws the key itself, so the line can name itself as its lot only after the
    // insert.
    exec(QStringLiteral("UPDATE WYDP SET WYDP_PK_ZAKUP = WYDP_PK WHERE WYDP_PK = ?"), {pk});
    return pk;
}

} // namespace stelmar::test
