#include "inspectionfixture.h"

#include "db/firebird/statement.h"
#include "db/inspections/inspections.h"
#include "testoperators.h"

namespace stelmar::test {

using db::Statement;

namespace {

Statement bound(db::Transaction& tr, const QString& sql, const QVariantList& values)
{
    Statement st(tr, sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i, values[i]);
    return st;
}

} // namespace

InspectionFixture::InspectionFixture(db::Transaction& tr) : m_tr(tr)
{
    // The inspector of a database the fixture filled before (another process's view of it).
    m_inspector = value(QStringLiteral("SELECT OPER_PK FROM OPER WHERE LOGIN = 'KONTROLER'")).toInt();
    if (m_inspector != 0)
        return;
    TestOperator op;
    op.login = QStringLiteral("KONTROLER");
    op.password = QStringLiteral("sekret1");
    op.nazwisko = QStringLiteral("WIŚNIEWSKA");
    op.imie = QStringLiteral("ANNA");
    m_inspector = addOperator(tr, op);
    exec(QStringLiteral("UPDATE OPER SET NR_UPRAWNIEN = 'UPR/7/2024' WHERE OPER_PK = ?"), {m_inspector});
}

int InspectionFixture::group(const QString& name, const QList<std::pair<QString, QString>>& items,
                             QList<int>* itemKeys)
{
    const int key = int(db::nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_GRUPY_PK")));
    exec(QStringLiteral("INSERT INTO PRZE_GRUPY (PRZE_GRUPY_PK, NAZWA) VALUES (?, ?)"), {key, name});
    for (const auto& [what, errors] : items) {
        const int item = int(db::nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_GRUPYP_PK")));
        exec(QStringLiteral(
                 "INSERT INTO PRZE_GRUPYP (PRZE_GRUPYP_PK, PRZE_GRUPY_PK, CO_ROBIONE, BLEDY_WSKAZAN) "
                 "VALUES (?, ?, ?, ?)"),
             {item, key, what, errors});
        if (itemKeys)
            itemKeys->append(item);
    }
    return key;
}

int InspectionFixture::tool(int magPk, const QString& indeks, const QString& nazwa, std::optional<int> group,
                            QVariant months, const QDate& controlDate, const QString& opis)
{
    const int key = int(db::nextGeneratorValue(m_tr, QStringLiteral("GEN_NARZ_PK")));
    exec(QStringLiteral(
             "INSERT INTO NARZ (NARZ_PK, INDEKS, NAZWA, OPIS, MAG_PK, PRZE_GRUPY_PK, CZASOOKRES_KONTROLI, "
             "TERMIN_KONTR, JM, STAN_AKT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'szt', 0)"),
         {key, indeks, nazwa, opis.isEmpty() ? QVariant() : QVariant(opis), magPk,
          group ? QVariant(*group) : QVariant(), months,
          controlDate.isValid() ? QVariant(controlDate) : QVariant()});
    return key;
}

int InspectionFixture::inspect(int narzPk, const QDate& date, const QDate& next, const char* cost, int magPk)
{
    db::inspections::Inspection in;
    in.key = int(db::nextGeneratorValue(m_tr, QStringLiteral("GEN_PRZE_BADANIA_PK")));
    in.narzPk = narzPk;
    in.date = date;
    in.nextDate = next;
    in.inspectorPk = m_inspector;
    in.qualification = QStringLiteral("UPR/7/2024");
    in.gradePk = 1;
    in.cost = *Decimal::fromString(QString::fromLatin1(cost));
    db::inspections::saveInspection(m_tr, in, true, magPk);
    return in.key;
}

void InspectionFixture::edit(int key, const QDate& date, const QDate& next)
{
    Statement st(
        m_tr, QStringLiteral("SELECT NARZ_PK, KOSZT, OCENA_OGOLNA_PK, KTO_PRZEPROWADZAL_PK FROM PRZE_BADANIA "
                             "WHERE PRZE_BADANIA_PK = :K"));
    st.bind(QStringLiteral("K"), key);
    st.execute();
    st.next();
    db::inspections::Inspection in;
    in.key = key;
    in.narzPk = st.value(0).toInt();
    in.cost = st.value(1).value<Decimal>();
    in.gradePk = st.value(2);
    in.inspectorPk = st.value(3).toInt();
    st.close();
    in.date = date;
    in.nextDate = next;
    db::inspections::saveInspection(m_tr, in, false, 1);
}

void InspectionFixture::setOverdueCheck(bool on)
{
    exec(QStringLiteral("UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = ?"), {on ? "T" : "N"});
}

QDate InspectionFixture::controlDate(int narzPk)
{
    return value(QStringLiteral("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = ?"), {narzPk}).toDate();
}

QVariant InspectionFixture::value(const QString& sql, const QVariantList& values)
{
    Statement st = bound(m_tr, sql, values);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

int InspectionFixture::count(const QString& sql, const QVariantList& values)
{
    return value(sql, values).toInt();
}

void InspectionFixture::exec(const QString& sql, const QVariantList& values)
{
    bound(m_tr, sql, values).execute();
}

} // namespace stelmar::test
