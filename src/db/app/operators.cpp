/*
 * Creates the first administrator and reads and rewrites what an operator may use: rights in
 * OPERDOSTEP, warehouses in OPERMAGAZYNY. The list queries share readEntries, which turns rows
 * into ListEntry values by column position. The store functions replace an operator's whole set by
 * deleting it and inserting the given one. The functions work in the transaction passed in and
 * leave the commit to the caller, so a delete and its inserts take effect together.
 */
#include "db/app/operators.h"

#include "core/app/passworddigest.h"
#include "core/app/passwordrule.h"
#include "db/app/rights.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"

#include <stdexcept>

namespace stelmar::db {

bool hasActiveAdministrator(Transaction& tr)
{
    Statement st(tr, QStringLiteral("select count(*) from oper where poziom = 0 and aktywny = 'T'"));
    st.execute();
    // count(*) returns a row even when no operator matches, so the number decides and not the
    // presence of a row.
    return st.next() && st.value(0).toLongLong() > 0;
}

int createAdministrator(Transaction& tr, const NewOperator& op)
{
    // The login is trimmed before it is measured, so surrounding blanks do not count towards the
    // limit: "  jan " is stored as "JAN", and a login of blanks only is refused as empty.
    const QString login = op.login.trimmed().toUpper();
    if (login.isEmpty() || login.size() > 10)
        throw std::invalid_argument("login must have 1 to 10 characters");
    if (!passwordRuleError(op.password).isEmpty())
        throw std::invalid_argument("password breaks the password rule");
    // Both checks come before this call, so refused input neither uses up a generator value nor
    // writes a row. The key is fetched ahead of the insert because the rights and warehouse rows
    // below need it too.
    const int pk = int(nextGeneratorValue(tr, QStringLiteral("GEN_OPER_PK")));
    Statement ins(tr,
                  QStringLiteral("insert into oper (oper_pk, login, haslo, nazwisko, imie, aktywny, poziom) "
                                 "values (:pk, :login, :haslo, :nazwisko, :imie, 'T', 0)"));
    ins.bind(QStringLiteral("pk"), pk)
        .bind(QStringLiteral("login"), login)
        .bind(QStringLiteral("haslo"), passwordDigest(op.password))
        .bind(QStringLiteral("nazwisko"), op.nazwisko.toUpper())
        .bind(QStringLiteral("imie"), op.imie.toUpper());
    ins.execute();
    // Every right that permits something; a restricting right (18 makes the tool card read-only) is
    // never granted by itself.
    Statement rights(tr, QStringLiteral("insert into operdostep (oper_pk, operdefdostep_pk) "
                                        "select :pk, operdefdostep_pk from operdefdostep "
                                        "where operdefdostep_pk <> :restricting"));
    rights.bind(QStringLiteral("pk"), pk).bind(QStringLiteral("restricting"), Right::TylkoStanyMinMax);
    rights.execute();
    // One row for each warehouse in MAG, inactive ones included, as the select has no filter. Only
    // MAG_PK 1 gets 'T'; if there is no such warehouse, the operator ends up with no default mark.
    Statement mag(tr, QStringLiteral("insert into opermagazyny (opermagazyny_pk, oper_pk, mag_pk, domyslny) "
                                     "select gen_id(gen_opermagazyny_id, 1), :pk, mag_pk, "
                                     "iif(mag_pk = 1, 'T', 'N') from mag"));
    mag.bind(QStringLiteral("pk"), pk);
    mag.execute();
    return pk;
}

// Only configures the data set and returns it; opening it is left to the caller. The column names
// given to the setters must match those in the select, so a renamed or dropped column has to be
// changed in both places.
Dataset* createOperatorDataset(Transaction& tr, QObject* parent)
{
    auto* qrOper = new Dataset(tr, parent);
    qrOper->setObjectName(QStringLiteral("qrOper"));
    qrOper->setSelectSql(QStringLiteral("SELECT OPER_PK, LOGIN, NAZWISKO, IMIE, AKTYWNY, POZIOM, KARTA_MAGN, "
                                        "nr_uprawnien FROM OPER where poziom<999 for update"));
    qrOper->setKeyColumn(QStringLiteral("OPER_PK"));
    qrOper->setGenerator(QStringLiteral("GEN_OPER_PK"));
    qrOper->setDefault(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
    qrOper->setDefault(QStringLiteral("POZIOM"), 1);
    qrOper->setUpperCaseColumns({QStringLiteral("LOGIN")});
    qrOper->setInsertOnlyColumns({QStringLiteral("LOGIN")});
    qrOper->setRequired(QStringLiteral("LOGIN"), QStringLiteral("Login"));
    qrOper->setRequired(QStringLiteral("NAZWISKO"), QStringLiteral("Nazwisko"));
    qrOper->setPreventDelete(true);
    qrOper->addOrdering(QStringLiteral("NAZWISKO"));
    qrOper->addOrdering(QStringLiteral("LOGIN"));
    return qrOper;
}

namespace {

// Expects a statement that is already bound but not yet executed, with the key in column 0, the
// name in column 1 and, optionally, the default mark in column 2. A new query must keep this
// order, since the columns are read by position.
QList<ListEntry> readEntries(Statement& st)
{
    QList<ListEntry> list;
    st.execute();
    while (st.next()) {
        ListEntry e;
        e.key = st.value(0).toInt();
        // The name can be null, for instance when the subselect of grantedRights or
        // grantedWarehouses finds no matching row; the entry is still listed, with an empty name.
        e.name = st.isNull(1) ? QString() : st.value(1).toString();
        // Queries with two columns, such as those for rights, leave isDefault false. The mark is
        // trimmed first, so a value padded with blanks still compares equal to "T".
        if (st.columnCount() > 2)
            e.isDefault = st.value(2).toString().trimmed() == QLatin1String("T");
        list.append(e);
    }
    return list;
}

} // namespace

QList<ListEntry> allRights(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT OPERDEFDOSTEP_PK, NAZWA FROM OPERDEFDOSTEP"));
    return readEntries(st);
}

QList<ListEntry> grantedRights(Transaction& tr, int operKey)
{
    // qrOperdostep
    Statement st(tr, QStringLiteral(
                         "select d.operdefdostep_pk, "
                         "(select nazwa from operdefdostep o where o.operdefdostep_pk = d.operdefdostep_pk) "
                         "from operdostep d where d.oper_pk = :oper_pk"));
    st.bind(QStringLiteral("oper_pk"), operKey);
    return readEntries(st);
}

void storeRights(Transaction& tr, int operKey, const QList<int>& rights)
{
    // The delete has to come first, as it removes every right of the operator, including any just
    // inserted. With an empty list nothing follows it, and the operator is left without rights.
    Statement del(tr, QStringLiteral("Delete from OperDostep where oper_pk=:id"));
    del.bind(QStringLiteral("id"), operKey);
    del.execute();
    Statement ins(
        tr, QStringLiteral(
                "Insert into OperDostep (OperDefDostep_PK,Oper_Pk) Values (:OperDefDostep_PK,:Oper_Pk)"));
    for (int right : rights) {
        // One prepared statement serves the whole list; both parameters are bound again on each
        // pass before it runs.
        ins.bind(QStringLiteral("OperDefDostep_PK"), right).bind(QStringLiteral("Oper_Pk"), operKey);
        ins.execute();
    }
}

QList<ListEntry> activeWarehouses(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT MAG_PK,NAZWA FROM MAG WHERE AKTYWNY=:AKTYWNY"));
    st.bind(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
    return readEntries(st);
}

QList<ListEntry> grantedWarehouses(Transaction& tr, int operKey)
{
    Statement st(tr,
                 QStringLiteral("select om.mag_pk, (select mag.nazwa from mag where mag.mag_pk = om.mag_pk), "
                                "om.domyslny from opermagazyny om where om.oper_pk = :oper_pk"));
    st.bind(QStringLiteral("oper_pk"), operKey);
    return readEntries(st);
}

// Works like storeRights, with the default mark added. For warehouses {1, 3} and default 3 the
// rows get 'N' and 'T'. A default that is not in the list marks nothing, because the mark is only
// set on rows being inserted.
void storeWarehouses(Transaction& tr, int operKey, const QList<int>& warehouses, int defaultWarehouse)
{
    Statement del(tr, QStringLiteral("Delete from opermagazyny where oper_pk=:id"));
    del.bind(QStringLiteral("id"), operKey);
    del.execute();
    Statement ins(
        tr, QStringLiteral(
                "Insert into opermagazyny (OPER_PK,MAG_PK,DOMYSLNY) Values (:OPER_PK,:MAG_PK,:DOMYSLNY)"));
    for (int mag : warehouses) {
        ins.bind(QStringLiteral("OPER_PK"), operKey)
            .bind(QStringLiteral("MAG_PK"), mag)
            .bind(QStringLiteral("DOMYSLNY"),
                  mag == defaultWarehouse ? QStringLiteral("T") : QStringLiteral("N"));
        ins.execute();
    }
}

bool operatorExists(Transaction& tr, int operKey)
{
    // Selects a constant, as only the presence of a row matters.
    Statement st(tr, QStringLiteral("select 1 from oper where oper_pk = :oper_pk"));
    st.bind(QStringLiteral("oper_pk"), operKey);
    st.execute();
    const bool found = st.next();
    st.close();
    return found;
}

// Takes the plain password and computes the digest itself, so a caller must not pass a digest. A
// key without a row in OPER matches nothing and changes nothing.
void setOperatorPassword(Transaction& tr, int operKey, const QString& password)
{
    Statement up(tr, QStringLiteral("update oper set haslo = :haslo where oper_pk = :oper_pk"));
    up.bind(QStringLiteral("haslo"), passwordDigest(password)).bind(QStringLiteral("oper_pk"), operKey);
    up.execute();
}

} // namespace stelmar::db
