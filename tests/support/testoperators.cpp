/*
 * Inserts operators, rights and warehouses for the tests and reads back a stored password. New
 * keys come from generators and are returned, so an operator is added first and rights are then
 * granted to that key. It all runs in the caller's transaction without a commit; another
 * connection sees the rows only after the caller commits.
 */
#include "testoperators.h"

#include "core/app/passworddigest.h"
#include "db/firebird/statement.h"

namespace stelmar::test {

int addOperator(db::Transaction& tr, const TestOperator& op)
{
    const int pk = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_OPER_PK")));
    db::Statement st(
        tr, QStringLiteral("insert into oper (oper_pk, login, haslo, nazwisko, imie, aktywny, poziom) "
                           "values (:pk, :login, :haslo, :nazwisko, :imie, :aktywny, :poziom)"));
    // The active flag is stored as the letter T or N, and HASLO holds the digest unless
    // plainPassword asks for the typed text.
    st.bind(QStringLiteral("pk"), pk)
        .bind(QStringLiteral("login"), op.login)
        .bind(QStringLiteral("haslo"), op.plainPassword ? op.password : passwordDigest(op.password))
        .bind(QStringLiteral("nazwisko"), op.nazwisko)
        .bind(QStringLiteral("imie"), op.imie)
        .bind(QStringLiteral("aktywny"), op.active ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("poziom"), op.level);
    st.execute();
    return pk;
}

void grantRights(db::Transaction& tr, int operKey, const QList<int>& rights)
{
    // One insert for each entry; an empty list grants nothing.
    for (int right : rights) {
        db::Statement st(
            tr, QStringLiteral("insert into operdostep (oper_pk, operdefdostep_pk) values (:o, :r)"));
        st.bind(QStringLiteral("o"), operKey).bind(QStringLiteral("r"), right);
        st.execute();
    }
}

int addWarehouse(db::Transaction& tr, const QString& name, int nr)
{
    const int pk = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_MAG_PK")));
    db::Statement st(
        tr, QStringLiteral("insert into mag (mag_pk, nazwa, aktywny, nr) values (:pk, :n, 'T', :nr)"));
    st.bind(QStringLiteral("pk"), pk).bind(QStringLiteral("n"), name).bind(QStringLiteral("nr"), nr);
    st.execute();
    return pk;
}

QString storedPassword(db::Transaction& tr, int operKey)
{
    db::Statement st(tr, QStringLiteral("select haslo from oper where oper_pk = :pk"));
    st.bind(QStringLiteral("pk"), operKey);
    st.execute();
    // An unknown key gives a null string.
    return st.next() ? st.value(0).toString() : QString();
}

} // namespace stelmar::test
