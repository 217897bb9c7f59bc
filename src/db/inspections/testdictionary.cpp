#include "db/inspections/testdictionary.h"

#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/inspections.h"

namespace stelmar::db::inspections {

namespace {

QString textOf(Transaction& tr, const QString& sql, int key)
{
    Statement st(tr, sql);
    st.bind(QStringLiteral("K"), key);
    st.execute();
    const QString text = st.next() ? st.value(0).toString().trimmed() : QString();
    st.close();
    return text;
}

// Inspections holding a result of the items the condition selects (bound :K).
int inspectionsWithResults(Transaction& tr, const QString& itemCondition, int key)
{
    Statement st(tr, QStringLiteral("SELECT COUNT(DISTINCT P.PRZE_BADANIA_PK) FROM PRZE_BADANIAP P "
                                    "WHERE P.PRZE_GRUPYP_PK IN (SELECT G.PRZE_GRUPYP_PK FROM PRZE_GRUPYP G "
                                    "WHERE %1)")
                         .arg(itemCondition));
    st.bind(QStringLiteral("K"), key);
    st.execute();
    const int n = st.next() ? st.value(0).toInt() : 0;
    st.close();
    return n;
}

void deleteWhen(Transaction& tr, const QString& refusal, const QString& sql, int key)
{
    if (!refusal.isEmpty())
        throw InspectionRefused(refusal);
    Statement del(tr, sql);
    del.bind(QStringLiteral("K"), key);
    del.execute();
}

} // namespace

QString testGroupDeleteRefusal(Transaction& tr, int groupPk)
{
    const QString name =
        textOf(tr, QStringLiteral("SELECT NAZWA FROM PRZE_GRUPY WHERE PRZE_GRUPY_PK = :K"), groupPk);
    Statement tools(
        tr, QStringLiteral("SELECT COUNT(*), MIN(TRIM(COALESCE(INDEKS, '') || ' ' || COALESCE(NAZWA, ''))) "
                           "FROM NARZ WHERE PRZE_GRUPY_PK = :K"));
    tools.bind(QStringLiteral("K"), groupPk);
    tools.execute();
    tools.next();
    const int toolCount = tools.value(0).toInt();
    const QString example = tools.value(1).toString();
    tools.close();
    if (toolCount > 0)
        return QStringLiteral("Grupy badań „%1” nie można usunąć: jest wybrana w kartotece narzędzi "
                              "(liczba narzędzi: %2, np. %3).")
            .arg(name)
            .arg(toolCount)
            .arg(example);
    if (const int n = inspectionsWithResults(tr, QStringLiteral("G.PRZE_GRUPY_PK = :K"), groupPk); n > 0)
        return QStringLiteral("Grupy badań „%1” nie można usunąć: jej pozycje mają wyniki zapisane w "
                              "przeglądach (liczba przeglądów: %2).")
            .arg(name)
            .arg(n);
    return {};
}

QString testItemDeleteRefusal(Transaction& tr, int itemPk)
{
    if (const int n = inspectionsWithResults(tr, QStringLiteral("G.PRZE_GRUPYP_PK = :K"), itemPk); n > 0)
        return QStringLiteral("Pozycji „%1” nie można usunąć: ma wyniki zapisane w przeglądach "
                              "(liczba przeglądów: %2).")
            .arg(textOf(tr, QStringLiteral("SELECT CO_ROBIONE FROM PRZE_GRUPYP WHERE PRZE_GRUPYP_PK = :K"),
                        itemPk))
            .arg(n);
    return {};
}

TestDictionaryDatasets createTestDictionaryDatasets(Transaction& tr, QObject* parent)
{
    TestDictionaryDatasets r;
    auto* groups = new Dataset(tr, parent);
    groups->setObjectName(QStringLiteral("qrPrze_Grupy"));
    groups->setSelectSql(
        QStringLiteral("SELECT PRZE_GRUPY_PK, NAZWA FROM PRZE_GRUPY ORDER BY NAZWA FOR UPDATE"));
    groups->setKeyColumn(QStringLiteral("PRZE_GRUPY_PK"));
    groups->setGenerator(QStringLiteral("GEN_PRZE_GRUPY_PK"));
    groups->setOrderingItems({QStringLiteral("Nazwa=NAZWA;NAZWA DESC")});
    groups->setOrderingLinks({QStringLiteral("NAZWA=ITEM=1")});
    groups->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    groups->setColumnTitle(QStringLiteral("PRZE_GRUPY_PK"), {}, -1);
    groups->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 360);
    groups->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const int key = row.value(QStringLiteral("PRZE_GRUPY_PK")).toInt();
        deleteWhen(t, testGroupDeleteRefusal(t, key),
                   QStringLiteral("DELETE FROM PRZE_GRUPY WHERE PRZE_GRUPY_PK = :K"), key);
    });
    r.qrPrze_Grupy = groups;

    auto* items = new Dataset(tr, parent);
    items->setObjectName(QStringLiteral("qrPrze_GrupyP"));
    items->setSelectSql(QStringLiteral("SELECT PRZE_GRUPYP_PK, PRZE_GRUPY_PK, CO_ROBIONE, BLEDY_WSKAZAN "
                                       "FROM PRZE_GRUPYP WHERE PRZE_GRUPY_PK = :PRZE_GRUPY_PK "
                                       "ORDER BY PRZE_GRUPYP_PK FOR UPDATE"));
    items->setKeyColumn(QStringLiteral("PRZE_GRUPYP_PK"));
    items->setGenerator(QStringLiteral("GEN_PRZE_GRUPYP_PK"));
    items->setParam(QStringLiteral("PRZE_GRUPY_PK"), 0);
    items->setMaster(groups, {QStringLiteral("PRZE_GRUPY_PK=PRZE_GRUPY_PK")});
    items->setOrderingItems({QStringLiteral("Co robiono=CO_ROBIONE;CO_ROBIONE DESC"),
                             QStringLiteral("Błędy wskazań=BLEDY_WSKAZAN;BLEDY_WSKAZAN DESC")});
    items->setOrderingLinks({QStringLiteral("CO_ROBIONE=ITEM=1"), QStringLiteral("BLEDY_WSKAZAN=ITEM=2")});
    items->setRequired(QStringLiteral("CO_ROBIONE"), QStringLiteral("Co zrobione"));
    items->setReadOnlyColumns({QStringLiteral("PRZE_GRUPY_PK")});
    items->setColumnTitle(QStringLiteral("PRZE_GRUPYP_PK"), {}, -1);
    items->setColumnTitle(QStringLiteral("PRZE_GRUPY_PK"), {}, -1);
    items->setColumnTitle(QStringLiteral("CO_ROBIONE"), QStringLiteral("Co robiono"), 360);
    items->setColumnTitle(QStringLiteral("BLEDY_WSKAZAN"), QStringLiteral("Błędy wskazań"), 220);
    items->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const int key = row.value(QStringLiteral("PRZE_GRUPYP_PK")).toInt();
        deleteWhen(t, testItemDeleteRefusal(t, key),
                   QStringLiteral("DELETE FROM PRZE_GRUPYP WHERE PRZE_GRUPYP_PK = :K"), key);
    });
    r.qrPrze_GrupyP = items;
    return r;
}

} // namespace stelmar::db::inspections
